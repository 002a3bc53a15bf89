// The whole pipeline of a search in a real document window, headless: with the source already in
// its field and the window in replace mode, the search pattern is set and the dispatch started;
// the matcher runs, the list fills, the source and the replaced text are coloured and the replaced
// text goes into its field. Prints the matcher's time, the time until all of it is complete, the
// longest time the event loop was blocked, and the peak memory next to the matcher's own.
//
// Cases: a 5 MB source with 100,000 matches, and the 10 MB text of the matcher benchmark with
// \w+ (about 1.7 million matches).
#include "BenchText.h"
#include "BenchWindow.h"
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

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace
{

using BenchText::generateText;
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
    peakKiB = statusKiB("VmHWM:") - before;
}

void runCase(TimedApplication &app, const Case &c)
{
    std::printf("\n%s: %.1f MB source, pattern %s, replacement %s\n", c.name,
                c.source.toUtf8().size() / 1048576.0, qPrintable(c.pattern), qPrintable(c.replacement));
    double aloneMs = 0;
    long aloneKiB = 0;
    size_t aloneMatches = 0;
    matcherAlone(c, aloneMs, aloneKiB, aloneMatches);
    std::printf("  matcher alone:       %8.1f ms, %zu matches, %.1f MB\n", aloneMs, aloneMatches,
                aloneKiB / 1024.0);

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
    double matcherStart = 0;
    double matcherEnd = 0;
    double completed = 0;
    app.StartMeasuring();
    const double started = nowMs();
    w->tmrDispatch_Action(); // what the dispatch timer does when it fires
    w->tmrDispatch->start(); // and goes on polling
    matcherStart = nowMs();
    if (const MainMatcher *search = w->MatcherThread(); search && search->Thread())
        QObject::connect(
            search->Thread(), &Thd_Matcher::Finished, search->Thread(),
            [&matcherEnd] { matcherEnd = nowMs(); }, Qt::DirectConnection);
    double taken = 0;
    double listed = 0, sourceColoured = 0, replacedIn = 0, replacedColoured = 0;
    QStringList memory;
    const auto mark = [&](double &at, bool reached) {
        if (at == 0 && reached) {
            at = nowMs();
            memory << QString::number((statusKiB("VmRSS:") - rssBefore) / 1024.0, 'f', 1);
        }
    };
    const bool done = settle([&] {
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
    app.StopMeasuring();
    const long peak = statusKiB("VmHWM:") - rssBefore;
    if (!done) {
        std::printf("  did not complete\n");
        return;
    }
    const double matcherMs = matcherEnd > 0 ? matcherEnd - matcherStart : 0;
    std::printf("  matches listed:      %zu\n", w->MatchList().size());
    std::printf("  matcher (thread):    %8.1f ms\n", matcherMs);
    std::printf("  results taken after: %8.1f ms\n", taken - started);
    std::printf("  complete after:      %8.1f ms (list, source and replaced colours, replaced text)\n",
                completed - started);
    std::printf("  of which after taking the results: %8.1f ms\n", completed - taken);
    std::printf(
        "  done after: list %.1f ms, source colours %.1f ms, replaced text %.1f ms, its colours %.1f ms\n",
        listed - started, sourceColoured - started, replacedIn - started, replacedColoured - started);
    std::printf("  memory over the start at those points (taken, list, source, replaced, colours): %s MB\n",
                qPrintable(memory.join(QStringLiteral(", "))));
    std::printf("  pipeline / matcher:  %8.2f\n", (completed - started) / std::max(1e-3, matcherMs));
    std::printf("  longest block:       %8.1f ms (%s)\n", app.Longest(), qPrintable(app.LongestWhat()));
    std::printf("  peak memory:         %8.1f MB over the start, matcher alone %.1f MB, ratio %.2f\n",
                peak / 1024.0, aloneKiB / 1024.0, double(peak) / std::max(1L, aloneKiB));
    QApplication::processEvents(); // the colours of the blocks on screen
    std::printf("  source blocks with formats: %d, replaced: %d\n",
                w->SourceHighlighter()->FormattedBlockCount(),
                w->ReplacedHighlighter()->FormattedBlockCount());
    w->SetIsDirty(false);
    w->close();
    QApplication::processEvents();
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
    for (const Case &c : cases)
        runCase(app, c);
    return 0;
}
