// Colours long search patterns through the real search-pattern field (offscreen) and prints, per
// pattern: the colourizer's own time (no widget), the field's total time from setting the text to
// the end of the run, the number of slices, the longest event-loop pass (one event delivered from
// the loop, timer or paint) and the total's ratio to the colourizer's own time. Then the CPU time
// of one key typed at the end of an 8,000- and a 63,000-character pattern, and the colourizer's
// time for the DEFINE pattern that once took quadratic time.
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/PatternColorizer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <time.h>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace
{

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double nowMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.nsecsElapsed() / 1e6;
}

// Measures every event that the event loop delivers (not the ones sent inside another event).
class BenchApp : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (mDepth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --mDepth;
            return handled;
        }
        const double start = nowMs();
        const bool handled = QApplication::notify(receiver, event);
        const double took = nowMs() - start;
        --mDepth;
        if (recording) {
            longestPass = std::max(longestPass, took);
            if (qEnvironmentVariableIsSet("BENCH_PASSES"))
                std::printf("   pass %6.1f ms  %d %s\n", took, int(event->type()),
                            receiver->metaObject()->className());
        }
        return handled;
    }
    bool recording = false;
    double longestPass = 0;

private:
    int mDepth = 0;
};

// A pattern of about `length` characters: groups, names, classes, quantifiers, escapes and
// comments, on one line or on lines of about 80 characters.
QString makePattern(qsizetype length, bool lines)
{
    const QString units[] = {
        QStringLiteral("(?<word>\\b\\w+\\b)\\s*"),
        QStringLiteral("[A-Z][a-z]{2,5}"),
        QStringLiteral("(?:foo|bar|baz)+?"),
        QStringLiteral("\\.\\d+(?#n)"),
        QStringLiteral("[^\\]\\-x]*"),
        QStringLiteral("|^a.b$"),
    };
    QString pattern;
    pattern.reserve(length + 100);
    qsizetype lineStart = 0;
    for (int k = 0; pattern.size() < length; ++k) {
        pattern += units[k % std::size(units)];
        if (lines && pattern.size() - lineStart >= 80) {
            pattern += QLatin1Char('\n');
            lineStart = pattern.size();
        }
    }
    pattern.truncate(length);
    return pattern;
}

double ownTimeMs(const QString &pattern)
{
    std::vector<double> times;
    for (int k = 0; k < 3; ++k) {
        const double start = nowMs();
        PatternColorizer::colorize(pattern);
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

// The field, noting when its colouring starts and how long its own start took.
class TimedField : public EF_RegEx_Search_Pattern
{
public:
    using EF_RegEx_Search_Pattern::EF_RegEx_Search_Pattern;
    void ColorizePattern() override
    {
        const double begin = nowMs();
        if (runStart == 0)
            runStart = begin;
        EF_RegEx_Search_Pattern::ColorizePattern();
        startTook += nowMs() - begin;
    }
    double runStart = 0;
    double startTook = 0;
};

struct Window {
    QWidget window;
    TimedField *field;
    Window()
    {
        field = new TimedField(&window);
        // As the main window sets its text areas up: a vertical scroll bar that stays, so a long
        // text is not laid out twice when the bar would appear.
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        window.resize(640, 320);
        window.show();
        QApplication::processEvents();
        field->setFocus();
    }
};

void waitForRun(EF_RegEx_Search_Pattern *field)
{
    while (!field->ColorizationIsFinished())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents(); // the last drawing
}

void throughTheField(BenchApp &app, qsizetype length, bool lines)
{
    const QString pattern = makePattern(length, lines);
    const double own = ownTimeMs(pattern);
    Window w;
    int slices = 0;
    QObject::connect(w.field->ColorizeTimer(), &QTimer::timeout, [&] { ++slices; });
    double setText = 0;
    bool started = false;
    QTimer::singleShot(0, [&] {
        const double begin = nowMs();
        w.field->SetText(pattern);
        setText = nowMs() - begin;
        started = true;
    });
    while (!started)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The field raises its text change once Qt has finished with the text; every pass from
    // then on is the colouring's (and the drawing's).
    app.longestPass = 0;
    app.recording = true;
    CALLGRIND_START_INSTRUMENTATION;
    waitForRun(w.field);
    CALLGRIND_STOP_INSTRUMENTATION;
    app.recording = false;
    const double total = nowMs() - w.field->runStart;
    std::printf(
        "%7lld chars %-9s own %6.1f ms | run %6.1f ms = %4.2fx own, %2d slices, longest pass %5.1f ms "
        "(first slice with its start %5.1f ms) | Qt's setting of the text %6.1f ms\n",
        static_cast<long long>(length), lines ? "80/line" : "one line", own, total, total / own, slices + 1,
        app.longestPass, w.field->startTook, setText);
}

void keystroke(qsizetype length, bool lines)
{
    const QString pattern = makePattern(length, lines);
    Window w;
    w.field->SetText(pattern);
    waitForRun(w.field);
    w.field->SetSelStart(w.field->TextLength());
    QApplication::processEvents();

    w.field->startTook = 0;
    const double cpu0 = threadCpuMs();
    const double wall0 = nowMs();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // Under callgrind (--instr-atstart=no) only the key and its drawing are profiled.
    CALLGRIND_START_INSTRUMENTATION;
    QApplication::sendEvent(w.field, &press);
    QApplication::sendEvent(w.field, &release);
    const double keyCpu = threadCpuMs() - cpu0;
    // Until the typed key is on the screen: the drawing that the key asked for.
    QApplication::processEvents();
    CALLGRIND_STOP_INSTRUMENTATION;
    const double shownCpu = threadCpuMs() - cpu0;
    const double shownWall = nowMs() - wall0;
    const bool finishedInKey = w.field->ColorizationIsFinished();
    waitForRun(w.field);
    const double runCpu = threadCpuMs() - cpu0;
    std::printf(
        "key at the end of %6lld chars %-9s: key event %5.1f ms CPU (restart and first slice of the "
        "colouring %5.1f ms), shown after %5.1f ms CPU (%5.1f ms wall), whole run again %5.1f ms CPU%s\n",
        static_cast<long long>(length), lines ? "80/line" : "one line", keyCpu, w.field->startTook, shownCpu,
        shownWall, runCpu, finishedInKey ? " (finished within the key)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApp app(argc, argv);

    // BENCH_KEY=n measures only a key at the end of an n-character one-line pattern, BENCH_FIELD=n
    // only the colouring of such a pattern (for profiling).
    if (qEnvironmentVariableIsSet("BENCH_FIELD")) {
        throughTheField(app, qEnvironmentVariableIntValue("BENCH_FIELD"), false);
        return 0;
    }
    if (qEnvironmentVariableIsSet("BENCH_KEY")) {
        keystroke(qEnvironmentVariableIntValue("BENCH_KEY"), false);
        return 0;
    }
    std::printf(
        "Colouring through the search-pattern field (goal: longest pass <= 50 ms, total <= 3x own)\n");
    for (const bool lines : {false, true})
        for (const qsizetype length : {10000, 50000, 200000})
            throughTheField(app, length, lines);

    std::printf("\nOne typed key (goal: shown after < 16 ms CPU)\n");
    for (const bool lines : {false, true})
        for (const qsizetype length : {8000, 63000})
            keystroke(length, lines);

    const int n = 20000;
    const QString define = QStringLiteral("(a)").repeated(n) + QStringLiteral("(?(DEFINE)").repeated(n);
    std::printf("\nColourizer alone, (a) x %d then (?(DEFINE) x %d: %.1f ms\n", n, n, ownTimeMs(define));
    return 0;
}
