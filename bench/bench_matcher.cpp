// Runs the matcher over a generated text of 10 MB and, in the same run, a plain loop of
// pcre_exec calls over the same UTF-8 text with the same options. For each case it prints the
// matcher/plain ratio as the median of five paired runs, the matcher thread's CPU time against the
// engine time the matcher measured, and the memory per record (the search's copy of the source
// included); first the size of a record and the cost of a clock read. Each run pair's matcher
// search reuses the memory of a fresh search made just before it, whose time is the "fresh" column. Then
// searches as document windows run them, each on memory of its own, and the memory the process holds once
// every window is closed; then the first search of a process, each in a process of its own paired
// with a plain loop right after it; last, where pcregrep is installed, whole processes over the
// text as a file: the program's search (Load Source's reading, then one search) and a plain loop,
// each against pcregrep -u -o --no-jit. The process (and so its children) keeps to one processor.
#include "BenchText.h"
#include "documents/M_SourceText.h"
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <pcre.h>
#include <sched.h>
#include <time.h>
#include <vector>

namespace
{

using BenchText::generateText;
using BenchText::median;
using BenchText::resetPeakRss;
using BenchText::statusKiB;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The plain loop: offsets only, stepping as the matcher does for non-empty matches.
struct LoopResult {
    double ms;
    double cpuMs;
    long matches;
};

LoopResult plainLoop(const QByteArray &utf8, const QString &pattern, int options)
{
    const char *error = nullptr;
    int errorOffset = 0;
    pcre *code = pcre_compile(pattern.toUtf8().constData(), options, &error, &errorOffset, nullptr);
    pcre_extra *extra = pcre_study(code, 0, &error);
    int ovector[300];
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = threadCpuMs();
    long matches = 0;
    int start = 0;
    const int length = static_cast<int>(utf8.size());
    while (true) {
        const int rc =
            pcre_exec(code, extra, utf8.constData(), length, start, PCRE_NO_UTF8_CHECK, ovector, 300);
        if (rc <= 0)
            break;
        ++matches;
        start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    const double cpuMs = threadCpuMs() - cpuBefore;
    pcre_free_study(extra);
    pcre_free(code);
    return {ms, cpuMs, matches};
}

struct MatcherResult {
    double ms;
    double cpuMs;    // the search thread's
    double engineMs; // the engine calls, as the matcher timed them
    size_t records;
    QString error;
};

// Runs the matcher's search and waits for its results: the milliseconds from Run to them.
double runToResults(Thd_Matcher &matcher)
{
    QEventLoop loop;
    QObject::connect(&matcher, &Thd_Matcher::Finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    matcher.Run();
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

MatcherResult runMatcher(const QString &text, const QString &pattern, const QString &replacement,
                         RegExMatchList &previous, RegExMatchList &beforePrevious)
{
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.SearchPattern = pattern;
    matcher.SourceText = text;
    matcher.DoReplace = !replacement.isEmpty();
    matcher.ReplacementPattern = replacement;
    matcher.RecycleMatchList(std::move(beforePrevious));
    const double ms = runToResults(matcher);
    MatcherResult result{ms, matcher.ThreadCpuMicroseconds() / 1000.0, matcher.TotalMicroseconds() / 1000.0,
                         matcher.MatchList().size(), matcher.ErrorMessage()};
    beforePrevious = std::move(previous);
    previous = std::move(matcher.MatchList());
    return result;
}

// Waits until the memory of the last list's end is back with the system: that runs on a thread of
// its own, which would otherwise share the processor with the next figure.
void settle()
{
    while (ChunkPool::GivingBack())
        QThread::msleep(1);
}

// Searches as document windows run them: each on a matcher of its own without memory handed to
// it, the window's list replaced when the search ends (the one before it freed then, on this
// thread). Prints the ratio to the plain loop (paired runs) of the first two and of the later
// searches, then closes every window and prints the memory the process still holds, before and
// after malloc_trim.
void asWindows(const QString &text, const QByteArray &utf8, int options, int searches, long rssStart)
{
    const QString pattern = QStringLiteral("\\w+");
    constexpr int kWindows = 2;
    std::vector<RegExMatchList> shown(kWindows);
    std::vector<double> firstRatios, laterRatios;
    settle();
    for (int i = 0; i < searches; ++i) {
        const LoopResult plain = plainLoop(utf8, pattern, options);
        RegExMatchList none, noneBefore;
        const MatcherResult matcher = runMatcher(text, pattern, QString(), none, noneBefore);
        (i < kWindows ? firstRatios : laterRatios).push_back(matcher.ms / plain.ms);
        shown[size_t(i % kWindows)] = std::move(none); // the window's list before goes
    }
    const long rssOpen = statusKiB("VmRSS:");
    QElapsedTimer closing;
    closing.start();
    shown.clear(); // every window closed
    const double closeMs = closing.nsecsElapsed() / 1e6;
    settle();
    const long rssClosed = statusKiB("VmRSS:");
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const long rssTrimmed = statusKiB("VmRSS:");
    std::printf("\nas %d windows search (\\w+, %d searches, each on memory of its own):\n", kWindows,
                searches);
    std::printf("  ratio of the first %d searches (median)           %7.2f\n", kWindows, median(firstRatios));
    std::printf("  ratio of the later searches (median)              %7.2f\n", median(laterRatios));
    std::printf("  process memory, MB: with its text %.1f; windows open %.1f, all closed %.1f, "
                "then malloc_trim %.1f\n",
                rssStart / 1024.0, rssOpen / 1024.0, rssClosed / 1024.0, rssTrimmed / 1024.0);
    std::printf("  the lists of both windows freed in %.1f ms (on the closing thread)\n", closeMs);
}

// The program's own search of a file, as a process of its own: the file read as Load Source reads
// it, then one search as a window runs it (the process's first), until its results are in.
// Prints the milliseconds the reading and the search took.
int searchFile(const QString &file, const QString &pattern)
{
    QElapsedTimer timer;
    timer.start();
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.SearchPattern = pattern;
    matcher.SourceText = M_SourceText::ReadSourceFile(file);
    const double readMs = timer.nsecsElapsed() / 1e6;
    const double searchMs = runToResults(matcher);
    std::printf("%.3f %.3f %zu\n", readMs, searchMs, matcher.MatchList().size());
    return matcher.ErrorMessage().isEmpty() ? 0 : 1;
}

// The first search of a process against a plain loop right after it, as a process of its own:
// the file read as Load Source reads it, one search as a window runs it, then the plain loop over
// the same text. On a shared machine a processor's speed changes from one second to the next (a
// neighbour on its other hyperthread), so each search is paired with the loop run next to it.
// Prints the search's milliseconds, its engine calls' and the plain loop's.
int firstSearch(const QString &file, const QString &pattern)
{
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.SearchPattern = pattern;
    matcher.SourceText = M_SourceText::ReadSourceFile(file);
    const double searchMs = runToResults(matcher);
    const QByteArray utf8 = matcher.SourceText.toUtf8(); // made after the search: its memory is not the search's
    const LoopResult plain = plainLoop(utf8, pattern, RegExMBS_HVN(300).CompileOptions());
    if (static_cast<long>(matcher.MatchList().size()) != plain.matches)
        return 1;
    std::printf("%.3f %.3f %.3f\n", searchMs, matcher.TotalMicroseconds() / 1000.0, plain.ms);
    return 0;
}

// A plain pcre_exec loop over a file's bytes, as a process of its own.
int plainFile(const QString &file, const QString &pattern)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const LoopResult plain = plainLoop(in.readAll(), pattern, RegExMBS_HVN(300).CompileOptions());
    std::printf("%ld\n", plain.matches);
    return 0;
}

// Milliseconds from a process's start to its end, -1 when it fails; its output, when asked for,
// else thrown away.
double processMs(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    if (output)
        *output = process.readAllStandardOutput();
    return ms;
}

// The text written to a file in dir, for processes of their own; empty where it cannot be.
QString writtenText(const QTemporaryDir &dir, const QByteArray &utf8)
{
    const QString file = dir.filePath(QStringLiteral("text.txt"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(utf8) != utf8.size())
        return QString();
    return file;
}

// The first search of a process, over the text as a file: each run a process of its own, its
// search against the plain loop run right after it. Prints the median ratio and times.
void firstSearches(const QByteArray &utf8, int runs)
{
    QTemporaryDir dir;
    const QString file = writtenText(dir, utf8);
    if (file.isEmpty())
        return;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> ratios, searchMs, engineMs, plainMs;
    for (int i = 0; i < runs; ++i) {
        QByteArray parts;
        if (processMs(self, {QStringLiteral("--first-search"), file, QStringLiteral("\\w+")}, &parts) <= 0) {
            std::printf("\nfirst searches of a process: a run failed\n");
            return;
        }
        const QList<QByteArray> split = parts.trimmed().split(' ');
        if (split.size() != 3)
            return;
        searchMs.push_back(split[0].toDouble());
        engineMs.push_back(split[1].toDouble());
        plainMs.push_back(split[2].toDouble());
        ratios.push_back(searchMs.back() / plainMs.back());
    }
    std::printf("\nfirst search of a process (\\w+ over the text as a file, %d processes, medians):\n", runs);
    std::printf("  search %.1f ms (engine calls %.1f), the plain loop right after it %.1f ms\n", median(searchMs),
                median(engineMs), median(plainMs));
    std::printf("  ratio of the search to its plain loop             %7.2f\n", median(ratios));
}

// The whole processes on the text as a file, on this processor: the program's search of it
// against pcregrep's (-u -o --no-jit: UTF-8, each match printed, no JIT), and a plain pcre_exec
// loop's against pcregrep's. Medians of interleaved runs.
void wholeProcesses(const QByteArray &utf8, int runs)
{
    const QString pcregrep = QStandardPaths::findExecutable(QStringLiteral("pcregrep"));
    if (pcregrep.isEmpty()) {
        std::printf("\nwhole processes: pcregrep not found (Debian package pcregrep), left out\n");
        return;
    }
    QTemporaryDir dir;
    const QString file = writtenText(dir, utf8);
    if (file.isEmpty())
        return;
    const QString self = QCoreApplication::applicationFilePath();
    const QString pattern = QStringLiteral("\\w+");
    std::vector<double> grep, search, reading, searching, plain, searchRatios, plainRatios;
    for (int i = 0; i < runs; ++i) {
        const double g = processMs(pcregrep, {QStringLiteral("-u"), QStringLiteral("-o"),
                                              QStringLiteral("--no-jit"), pattern, file});
        QByteArray parts;
        const double s = processMs(self, {QStringLiteral("--search-file"), file, pattern}, &parts);
        const double p = processMs(self, {QStringLiteral("--plain-file"), file, pattern});
        const QList<QByteArray> split = parts.trimmed().split(' ');
        if (g <= 0 || s <= 0 || p <= 0 || split.size() != 3) {
            std::printf("\nwhole processes: a run failed\n");
            return;
        }
        grep.push_back(g);
        search.push_back(s);
        reading.push_back(split[0].toDouble());
        searching.push_back(split[1].toDouble());
        plain.push_back(p);
        searchRatios.push_back(s / g);
        plainRatios.push_back(p / g);
    }
    std::printf("\nwhole processes over the text as a file (\\w+, medians of %d interleaved runs, ms):\n",
                runs);
    std::printf("  pcregrep -u -o --no-jit %.1f; a plain pcre_exec loop %.1f; the program's search %.1f\n",
                median(grep), median(plain), median(search));
    std::printf("  (of the program's: reading the file as Load Source does %.1f, the search %.1f)\n",
                median(reading), median(searching));
    std::printf("  the program's search / pcregrep                  %7.2f\n", median(searchRatios));
    std::printf("  a plain pcre_exec loop / pcregrep                %7.2f\n", median(plainRatios));
}

// Nanoseconds a read of the program's clock: the sliced loops read the ticks after every item.
template <class Read> double nanosecondsPerRead(Read read)
{
    constexpr int reads = 2000000;
    long long sum = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < reads; ++i)
        sum += static_cast<long long>(read());
    const double ns = static_cast<double>(timer.nsecsElapsed()) / reads;
    return sum == -1 ? 0 : ns; // the sum keeps the reads from being left out
}

} // namespace

int main(int argc, char **argv)
{
    // Both sides on one processor (the one this starts on): on a shared machine the threads would
    // otherwise land on cores with different neighbours, and the ratio would measure those.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), &one);

    QCoreApplication app(argc, argv);
    // As a child of the whole-process figures: one search of a file, by the program or a plain loop.
    if (argc == 4 && qstrcmp(argv[1], "--first-search") == 0)
        return firstSearch(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && (qstrcmp(argv[1], "--search-file") == 0 || qstrcmp(argv[1], "--plain-file") == 0)) {
        const QString file = QString::fromLocal8Bit(argv[2]);
        const QString pattern = QString::fromLocal8Bit(argv[3]);
        return qstrcmp(argv[1], "--search-file") == 0 ? searchFile(file, pattern) : plainFile(file, pattern);
    }
    // Below the bound of a replaced text (10,000,000 characters), so that replace mode runs through.
    const QString text = generateText(10000000);
    const QByteArray utf8 = text.toUtf8();
    const long rssStart = statusKiB("VmRSS:");
    std::printf("text: %.1f MB UTF-8, %lld UTF-16 units; sizeof record %zu bytes\n", utf8.size() / 1048576.0,
                static_cast<long long>(text.size()), sizeof(RegExMatch_MBS));

    std::printf("clock: Ticks() %.1f ns a read, Microseconds() %.1f ns a read\n",
                nanosecondsPerRead([] { return Clock::Ticks(); }),
                nanosecondsPerRead([] { return Clock::Microseconds(); }));

    struct Case {
        QString pattern;
        QString replacement; // replace mode when not empty
    };
    const Case cases[] = {{QStringLiteral("\\w+"), QString()},
                          {QStringLiteral("(\\w+)\\s+(\\w+)"), QString()},
                          {QStringLiteral("(\\w+)\\s+(\\w+)"), QStringLiteral("$2 $1")}};
    const int options = RegExMBS_HVN(300).CompileOptions();
    std::printf("\n%-28s %9s %9s %7s %7s %7s %9s %9s %9s %7s %8s\n", "case (median of 5)", "plain ms",
                "matcher", "ratio", "fresh", "first", "records", "thr CPU", "engine", "CPU/eng", "B/record");
    // BENCH_CASE=n runs only case n (from 0) and BENCH_RUNS=k pairs instead of five (for profiling).
    const int only =
        qEnvironmentVariableIsSet("BENCH_CASE") ? qEnvironmentVariableIntValue("BENCH_CASE") : -1;
    const int runs = qEnvironmentVariableIsSet("BENCH_RUNS") ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5;
    for (int n = 0; n < int(std::size(cases)); ++n) {
        if (only >= 0 && n != only)
            continue;
        const Case &c = cases[n];
        // One run first so that both sides start warm, and to measure memory on fresh lists. No
        // list lives between the runs, so every first search of a pair maps memory of its own.
        settle();
        resetPeakRss();
        const long rssBefore = peakRssKiB();
        MatcherResult first{};
        {
            RegExMatchList none, noneBefore;
            first = runMatcher(text, c.pattern, c.replacement, none, noneBefore);
        }
        const double perRecord = (peakRssKiB() - rssBefore) * 1024.0 / std::max<size_t>(1, first.records);
        // Right after it: the processor's speed changes from one second to the next here.
        const double firstRatio = first.ms / plainLoop(utf8, c.pattern, options).ms;

        std::vector<double> plainMs, matcherMs, ratios, freshRatios, cpuMs, engineMs, cpuPerEngine;
        size_t records = 0;
        long matches = 0;
        for (int i = 0; i < runs; ++i) {
            settle();
            // Alternated, so that the load of this shared machine falls on both alike.
            const LoopResult plain = plainLoop(utf8, c.pattern, options);
            // With no list left, as a window's search after every window has closed.
            RegExMatchList shown, none;
            const MatcherResult fresh = runMatcher(text, c.pattern, c.replacement, shown, none);
            // On the memory of the search before, handed to it.
            RegExMatchList previous;
            const MatcherResult matcher = runMatcher(text, c.pattern, c.replacement, previous, shown);
            if (!matcher.error.isEmpty())
                std::printf("error: %s\n", qPrintable(matcher.error));
            plainMs.push_back(plain.ms);
            matcherMs.push_back(matcher.ms);
            ratios.push_back(matcher.ms / plain.ms);
            freshRatios.push_back(fresh.ms / plain.ms);
            cpuMs.push_back(matcher.cpuMs);
            engineMs.push_back(matcher.engineMs);
            cpuPerEngine.push_back(matcher.cpuMs / matcher.engineMs);
            records = matcher.records;
            matches = plain.matches;
        }
        const QString name =
            c.replacement.isEmpty() ? c.pattern : c.pattern + QStringLiteral(" -> ") + c.replacement;
        std::printf("%-28s %9.1f %9.1f %7.2f %7.2f %7.2f %9zu %9.1f %9.1f %7.2f %8.0f\n", qPrintable(name),
                    median(plainMs), median(matcherMs), median(ratios), median(freshRatios),
                    firstRatio, records, median(cpuMs), median(engineMs),
                    median(cpuPerEngine), perRecord);
        if (static_cast<long>(records) != matches)
            std::printf("  mismatch: the plain loop found %ld matches\n", matches);
    }
    // BENCH_SEARCHES=n searches as windows do (12 by default; 0 leaves them out).
    const int searches =
        qEnvironmentVariableIsSet("BENCH_SEARCHES") ? qEnvironmentVariableIntValue("BENCH_SEARCHES") : 12;
    if (searches > 0 && only < 0)
        asWindows(text, utf8, options, searches, rssStart);
    if (only < 0) {
        firstSearches(utf8, qMax(runs, 9));
        wholeProcesses(utf8, runs);
    }
    std::printf(
        "\nratio: matcher wall time (Run to results, on its thread) / plain loop, per run pair.\n"
        "fresh: a search on memory of its own, with no list left from before (as a window's search\n"
        "  after every other window has closed), / the plain loop, per run pair.\n"
        "first: the case's first search (the process's first for the first case) / a plain loop run\n"
        "  right after it; one pair, so see the first searches of a process for a median.\n"
        "thr CPU: the search thread's CPU time; engine: the engine calls as the matcher timed them.\n"
        "B/record: peak memory growth of the first (fresh) search per record.\n");
    return 0;
}
