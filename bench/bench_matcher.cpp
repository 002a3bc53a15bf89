// Runs the matcher over a generated text of more than 10 MB and, in the same run, a plain loop of
// pcre_exec calls over the same UTF-8 text with the same options, and prints both times, their
// ratio, the number of matches and the peak memory per match record.
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <pcre.h>
#include <time.h>

namespace
{

QString generateText(qsizetype minBytes)
{
    // Words of Latin letters with now and then an accented letter or a character outside the BMP.
    QRandomGenerator random(20261217);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");
    QString text;
    text.reserve(minBytes);
    qsizetype bytes = 0;
    while (bytes < minBytes) {
        const int length = 1 + random.bounded(9);
        for (int i = 0; i < length; ++i)
            text += letters.at(random.bounded(letters.size()));
        bytes += length;
        const int kind = random.bounded(100);
        if (kind < 3) {
            text += QStringLiteral("\u00e9t\u00e9");
            bytes += 5;
        } else if (kind < 5) {
            text += QStringLiteral(" \U0001F600");
            bytes += 5;
        }
        text += random.bounded(12) == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        bytes += 1;
    }
    return text;
}

// Lets the high-water mark start again from the current use.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = generateText(10 * 1024 * 1024 + 1);
    const QByteArray utf8 = text.toUtf8();
    std::printf("text: %.1f MB UTF-8, %lld UTF-16 units\n", utf8.size() / 1048576.0,
                static_cast<long long>(text.size()));

    struct Case {
        QString pattern;
        QString replacement; // replace mode when not empty
    };
    const Case cases[] = {{QStringLiteral("\\w+"), QString()},
                          {QStringLiteral("(\\w+)\\s+(\\w+)"), QString()},
                          {QStringLiteral("(\\w+)\\s+(\\w+)"), QStringLiteral("$2 $1")}};
    for (const Case &c : cases) {
        const QString &pattern = c.pattern;
        // The machine is shared: runs alternate and the best of each kind counts.
        const int options = RegExMBS_HVN(300).CompileOptions();
        double plainBest = 1e300, plainCpuBest = 1e300;
        long plainMatches = 0;
        double matcherBest = 1e300, matcherCpuBest = 1e300;
        double engineMs = 0;
        size_t records = 0;
        double perRecord = 0;
        for (int i = 0; i < 7; ++i) {
            const LoopResult plain = plainLoop(utf8, pattern, options);
            plainBest = std::min(plainBest, plain.ms);
            plainCpuBest = std::min(plainCpuBest, plain.cpuMs);
            plainMatches = plain.matches;

            resetPeakRss();
            const long rssBefore = peakRssKiB();
            Thd_Matcher matcher;
            matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
            matcher.SearchPattern = pattern;
            matcher.SourceText = text;
            matcher.DoReplace = !c.replacement.isEmpty();
            matcher.ReplacementPattern = c.replacement;
            // The search thread's own CPU time, read on that thread as it ends.
            double cpuMs = 0;
            QObject::connect(
                &matcher, &QThread::finished, &matcher, [&cpuMs] { cpuMs = threadCpuMs(); },
                Qt::DirectConnection);
            QElapsedTimer timer;
            timer.start();
            matcher.Run();
            matcher.wait();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (ms < matcherBest)
                engineMs = matcher.TotalMicroseconds() / 1000.0;
            matcherBest = std::min(matcherBest, ms);
            matcherCpuBest = std::min(matcherCpuBest, cpuMs);
            records = matcher.MatchList().size();
            if (i == 0)
                perRecord = (peakRssKiB() - rssBefore) * 1024.0 / std::max<size_t>(1, records);
            if (!matcher.ErrorMessage().isEmpty())
                std::printf("error: %s\n", qPrintable(matcher.ErrorMessage()));
        }
        std::printf("\npattern %s%s%s\n", qPrintable(pattern),
                    c.replacement.isEmpty() ? "" : ", replace mode: ", qPrintable(c.replacement));
        std::printf("  plain pcre_exec loop: %9.1f ms, %ld matches\n", plainBest, plainMatches);
        std::printf("  matcher (records):    %9.1f ms, %zu matches\n", matcherBest, records);
        std::printf("  of which engine calls:%9.1f ms (the matcher's own timing)\n", engineMs);
        std::printf("  ratio matcher/plain:  %9.2f\n", matcherBest / plainBest);
        std::printf("  CPU time: plain %.1f ms, matcher thread %.1f ms, ratio %.2f\n", plainCpuBest,
                    matcherCpuBest, matcherCpuBest / plainCpuBest);
        std::printf("  peak memory per record: %.0f bytes (sizeof record %zu)\n", perRecord,
                    sizeof(RegExMatch_MBS));
    }
    return 0;
}
