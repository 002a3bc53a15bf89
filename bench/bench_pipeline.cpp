// The whole pipeline of a search in a real document window, headless: with the source already in
// its field and the window in replace mode, the search pattern is set and the dispatch started;
// the matcher runs, the list fills, the source and the replaced text are coloured and the replaced
// text goes into its field. Prints the matcher's time, the time until all of it is complete, the
// longest event and the longest pass of the event loop (PassMeter), and the peak memory next to
// the matcher's own; then the medians of the runs (5, or the first argument) against the goals.
//
// Cases: a 5 MB source with 100,000 matches, and the 10 MB text of the matcher benchmark with
// \w+ (about 1.7 million matches).
#include "BenchText.h"
#include "BenchWindow.h"
#include "PassMeter.h"
#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/MatchHighlighter.h"
#include "mainwindow/SlicedTextFill.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <vector>

namespace
{

using BenchText::generateText;
using BenchText::median;
using BenchText::resetPeakRss;
using BenchText::statusKiB;

// Times every event the loop hands out; the longest one is the longest block.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (mDepth++ > 0) {
            const bool result = QApplication::notify(receiver, event);
            --mDepth;
            return result;
        }
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        --mDepth;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (mMeasuring && ms > mLongest) {
            mLongest = ms;
            mLongestWhat = QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char('/') +
                           receiver->objectName() + QStringLiteral(" event ") +
                           QString::number(event->type());
        }
        return result;
    }
    void StartMeasuring()
    {
        mMeasuring = true;
        mLongest = 0;
        mLongestWhat.clear();
    }
    void StopMeasuring() { mMeasuring = false; }
    double Longest() const { return mLongest; }
    QString LongestWhat() const { return mLongestWhat; }

private:
    int mDepth = 0;
    bool mMeasuring = false;
    double mLongest = 0;
    QString mLongestWhat;
};

// What the allocator has handed out and not been given back. Memory freed by an earlier run and
// handed out again never shows in the resident size's high-water mark; this sees it.
size_t heldBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool settle(const std::function<bool()> &done, int ms = 600000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done())
            return true;
    }
    return false;
}

double nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1e6;
}

struct Case {
    const char *name;
    QString source;
    QString pattern;
    QString replacement;
};

// The matcher alone on the same inputs: its time and the memory its records take.
void matcherAlone(const Case &c, double &ms, long &peakKiB, size_t &matches)
{
    resetPeakRss();
    const long before = statusKiB("VmRSS:");
    const size_t heldBefore = heldBytes();
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.SearchPattern = c.pattern;
    matcher.SourceText = c.source;
    matcher.DoReplace = true;
    matcher.ReplacementPattern = c.replacement;
    QElapsedTimer timer;
    timer.start();
    matcher.Event_Run(); // the same search, on this thread
    ms = timer.nsecsElapsed() / 1e6;
    matches = matcher.MatchList().size();
    // Freed memory the allocator hands out again hides from the resident size: what the matcher
    // holds in the allocator counts as well.
    peakKiB = std::max(statusKiB("VmHWM:") - before, long((heldBytes() - heldBefore) / 1024));
}

struct Figures {
    double matcherAloneMs = 0;
    double matcherAloneMB = 0;
    double matcherMs = 0;
    double completeMs = 0;
    double afterTakenMs = 0;
    double longestEventMs = 0;
    double longestPassMs = 0;
    double peakMB = 0;
    QString longestPassWhat;
};

bool runCase(TimedApplication &app, PassMeter &passes, const Case &c, Figures &f)
{
    size_t aloneMatches = 0;
    long aloneKiB = 0;
    matcherAlone(c, f.matcherAloneMs, aloneKiB, aloneMatches);
    f.matcherAloneMB = aloneKiB / 1024.0;
    std::printf("  matcher alone:       %8.1f ms, %zu matches, %.1f MB\n", f.matcherAloneMs, aloneMatches,
                f.matcherAloneMB);

    auto *w = new Wnd_Main;
    w->show();
    settle([&] { return w->isVisible(); });
    // Replace mode, the replacement and the source in place; nothing searched yet.
    w->btnMode(1)->Action();
    settle([&] { return w->DoReplace(); });
    w->fldReplace->SetText(c.replacement);
    w->fldSource->SetText(c.source);
    settle([&] { return w->Dispatch() == Wnd_Main::DispatchMode::Idle && !w->tmrDispatch->isActive(); });

    w->fldSearch->SetText(c.pattern);
    // The search starts below, when the measurement does.
    w->tmrDispatch->stop();
    settle([&] { return w->fldSearch->ColorizationIsFinished(); });
    QApplication::processEvents();

    resetPeakRss();
    const long rssBefore = statusKiB("VmRSS:");
    const size_t heldBefore = heldBytes();
    size_t heldPeak = heldBefore;
    double matcherStart = 0;
    double matcherEnd = 0;
    double completed = 0;
    app.StartMeasuring();
    passes.Start();
    const double started = nowMs();
    // What the dispatch timer does when it fires, from the event loop as it would be.
    QTimer::singleShot(0, w, [&] {
        w->tmrDispatch_Action();
        w->tmrDispatch->start(); // and goes on polling
        matcherStart = nowMs();
        if (const MainMatcher *search = w->MatcherThread(); search && search->Thread())
            QObject::connect(
                search->Thread(), &Thd_Matcher::Finished, search->Thread(),
                [&matcherEnd] { matcherEnd = nowMs(); }, Qt::DirectConnection);
    });
    double taken = 0;
    double listed = 0, sourceColoured = 0, replacedIn = 0, replacedColoured = 0;
    QStringList memory;
    const auto mark = [&](double &at, bool reached) {
        if (at == 0 && reached) {
            at = nowMs();
            memory << QString::number(std::max(double(statusKiB("VmRSS:") - rssBefore),
                                               (double(heldBytes()) - double(heldBefore)) / 1024) /
                                          1024.0,
                                      'f', 1);
        }
    };
    const bool done = settle([&] {
        heldPeak = std::max(heldPeak, heldBytes());
        if (matcherStart == 0)
            return false;
        const bool idle = w->Dispatch() == Wnd_Main::DispatchMode::Idle;
        mark(taken, idle);
        mark(listed, idle && !w->tmrPopulateListBox->isActive() && !w->PopulatingRows());
        mark(sourceColoured, idle && !w->tmrUpdateSourceHighlighting->isActive());
        mark(replacedIn, idle && !w->ReplacedTextFill()->IsFilling() && !w->tmrBuildReplacedText->isActive());
        mark(replacedColoured, replacedIn > 0 && !w->tmrUpdateReplacedHighlighting->isActive());
        const bool complete =
            w->Dispatch() == Wnd_Main::DispatchMode::Idle && !w->tmrPopulateListBox->isActive() &&
            !w->PopulatingRows() && !w->tmrUpdateSourceHighlighting->isActive() &&
            !w->tmrUpdateReplacedHighlighting->isActive() && !w->ReplacedTextFill()->IsFilling() &&
            !w->tmrBuildReplacedText->isActive() &&
            w->lbMatchList->ListCount() == int(w->MatchList().size()) && w->MatchList().size() > 0;
        if (complete)
            completed = nowMs();
        return complete;
    });
    passes.Stop();
    app.StopMeasuring();
    // The larger of the resident high-water mark and the allocator's peak (sampled as the loop
    // runs) over the start.
    const long peak = std::max(statusKiB("VmHWM:") - rssBefore, long((heldPeak - heldBefore) / 1024));
    if (!done) {
        std::printf("  did not complete\n");
        return false;
    }
    f.matcherMs = matcherEnd > 0 ? matcherEnd - matcherStart : 0;
    f.completeMs = completed - started;
    f.afterTakenMs = completed - taken;
    f.longestEventMs = app.Longest();
    f.longestPassMs = passes.Longest();
    f.longestPassWhat = passes.LongestWhat();
    f.peakMB = peak / 1024.0;
    std::printf("  matches listed %zu; matcher (thread) %.1f ms; results taken after %.1f ms; complete after "
                "%.1f ms (%.1f ms after taking the results)\n",
                w->MatchList().size(), f.matcherMs, taken - started, f.completeMs, f.afterTakenMs);
    std::printf(
        "  done after: list %.1f ms, source colours %.1f ms, replaced text %.1f ms, its colours %.1f ms\n",
        listed - started, sourceColoured - started, replacedIn - started, replacedColoured - started);
    std::printf("  memory over the start at those points (taken, list, source, replaced, colours): %s MB\n",
                qPrintable(memory.join(QStringLiteral(", "))));
    std::printf("  longest event %.1f ms (%s); longest pass %.1f ms of %d (%s); peak memory %.1f MB\n",
                f.longestEventMs, qPrintable(app.LongestWhat()), f.longestPassMs, passes.Passes(),
                qPrintable(f.longestPassWhat), f.peakMB);
    QApplication::processEvents(); // the colours of the blocks on screen
    std::printf("  source blocks with formats: %d, replaced: %d\n",
                w->SourceHighlighter()->FormattedBlockCount(),
                w->ReplacedHighlighter()->FormattedBlockCount());
    w->SetIsDirty(false);
    w->close();
    QApplication::processEvents();
    return true;
}

// Medians of the runs, with the goals beside the figures they set.
void printMedians(const Case &c, const std::vector<Figures> &runs)
{
    const auto of = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures &f : runs)
            values.push_back(f.*field);
        return median(values);
    };
    std::vector<double> timeRatios, memoryRatios;
    for (const Figures &f : runs) {
        timeRatios.push_back(f.completeMs / std::max(1e-3, f.matcherAloneMs));
        memoryRatios.push_back(f.peakMB / std::max(1e-3, f.matcherAloneMB));
    }
    std::printf("\n%s, medians of %zu runs:\n", c.name, runs.size());
    std::printf("  matcher alone:         %8.1f ms, %.1f MB\n", of(&Figures::matcherAloneMs),
                of(&Figures::matcherAloneMB));
    std::printf("  everything complete:   %8.1f ms (matcher thread in the window %.1f ms)\n",
                of(&Figures::completeMs), of(&Figures::matcherMs));
    std::printf("  complete / matcher alone:   %6.2fx  (goal <= 5x)\n", median(timeRatios));
    std::printf("  peak memory over start:%8.1f MB\n", of(&Figures::peakMB));
    std::printf("  peak memory / matcher's own: %5.2fx  (goal <= 2x)\n", median(memoryRatios));
    std::printf("  longest event:         %8.1f ms\n", of(&Figures::longestEventMs));
    std::printf("  longest pass of the event loop: %6.1f ms  (goal <= 100 ms)\n",
                of(&Figures::longestPassMs));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchWindow::PrepareEnvironment(home);
    TimedApplication app(argc, argv);
    const BenchWindow::Surroundings surroundings;
    const Case cases[] = {
        {"numbers", generateText(5 * 1024 * 1024, 8), QStringLiteral("(\\d+)"), QStringLiteral("<$1>")},
        {"words", generateText(10 * 1024 * 1024 + 1, 0), QStringLiteral("\\w+"), QStringLiteral("x")},
    };
    // Runs of each case: the first argument, else 5.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    PassMeter passes;
    for (const Case &c : cases) {
        std::printf("\n%s: %.1f MB source, pattern %s, replacement %s\n", c.name,
                    c.source.toUtf8().size() / 1048576.0, qPrintable(c.pattern), qPrintable(c.replacement));
        std::vector<Figures> runs;
        for (int i = 0; i < repeats; ++i) {
            Figures f;
            if (runCase(app, passes, c, f))
                runs.push_back(f);
        }
        printMedians(c, runs);
    }
    return 0;
}
