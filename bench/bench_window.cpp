// A real document window, headless, driven through the real event loop: how long the longest pass
// of the GUI thread's event loop takes (from the dispatcher's wake-up to its next wait) while
//   - a 10 MB document opens (until its source is in and the first search is shown complete),
//   - \w+ is typed into the search field of a window holding a 10 MB source,
//   - one key is typed into the search pattern over a 1.7 MB source on a single line.
// Prints the median of every figure over the runs (5 by default, or the first argument) and the
// peak memory over the start of each case.
#include "BenchText.h"
#include "BenchWindow.h"
#include "PassMeter.h"
#include "documents/DocumentWriter.h"
#include "documents/M_Documents.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/Wnd_Main.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace
{

using BenchText::generateText;
using BenchText::resetPeakRss;
using BenchText::statusKiB;

double nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1e6;
}

// Runs the event loop itself (so every pass waits and wakes as in the program) until done()
// holds, checked every 5 ms; false after the time-out.
bool runUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    QEventLoop loop;
    bool reached = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return reached;
}

// Types the text as key presses and releases, as the window system delivers them.
void typeKeys(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        int key = Qt::Key_unknown;
        if (c.isLetter())
            key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        else if (c == QLatin1Char('\\'))
            key = Qt::Key_Backslash;
        else if (c == QLatin1Char('+'))
            key = Qt::Key_Plus;
        else if (c == QLatin1Char(' '))
            key = Qt::Key_Space;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Posts an action into the event loop, so the pass that runs it is measured.
void post(const std::function<void()> &action)
{
    QTimer::singleShot(0, qApp, action);
}

// The window's search is shown complete: results taken, list filled, colours applied.
bool searchComplete(const Wnd_Main *w)
{
    return w->Dispatch() == Wnd_Main::DispatchMode::Idle && !w->tmrDispatch->isActive() &&
           !w->tmrPopulateListBox->isActive() && !w->PopulatingRows() &&
           !w->tmrUpdateSourceHighlighting->isActive() &&
           w->lbMatchList->ListCount() == int(w->MatchList().size()) && w->MatchList().size() > 0;
}

void closeWindow(Wnd_Main *window)
{
    const QPointer<Wnd_Main> w = window;
    if (!w)
        return;
    w->SetIsDirty(false);
    w->close(); // deletes itself
    runUntil([&] { return !w; }, 5000);
}

Wnd_Main *newWindowWithSource(const QString &source)
{
    auto *w = new Wnd_Main;
    w->show();
    runUntil([&] { return w->isVisible(); });
    w->fldSource->SetText(source);
    runUntil([&] {
        return w->fldSource->Text().size() == source.size() &&
               w->Dispatch() == Wnd_Main::DispatchMode::Idle && !w->tmrDispatch->isActive();
    });
    return w;
}

// Figures of one run by name; the medians are printed at the end of a case.
using Figures = std::map<std::string, double>;

void printMedians(const char *title, const std::vector<Figures> &runs,
                  const std::vector<std::pair<std::string, std::string>> &lines)
{
    std::printf("\n%s (median of %zu runs)\n", title, runs.size());
    for (const auto &[key, label] : lines) {
        std::vector<double> values;
        for (const Figures &f : runs)
            if (auto it = f.find(key); it != f.end())
                values.push_back(it->second);
        if (values.empty())
            continue;
        std::sort(values.begin(), values.end());
        std::printf("  %-46s %9.1f   (min %.1f, max %.1f)\n", label.c_str(), values[values.size() / 2],
                    values.front(), values.back());
    }
}

double peakMiB(long rssBefore)
{
    return (statusKiB("VmHWM:") - rssBefore) / 1024.0;
}

// A 10 MB document opened through the program's own path (as File > Open does).
Figures openDocument(PassMeter &meter, const QString &file, const QString &source)
{
    QString shown = source;
    shown.replace(QLatin1Char('\n'), QLatin1Char('\r')); // the field reports line breaks as CR
    Figures f;
    QPointer<Wnd_Main> w;
    resetPeakRss();
    const long rssBefore = statusKiB("VmRSS:");
    meter.Start();
    const double started = nowMs();
    post([&] { w = dynamic_cast<Wnd_Main *>(M_Documents::OpenDocument(file, false)); });
    double textIn = 0;
    double longestLoading = 0;
    const bool done = runUntil([&] {
        if (!w)
            return false;
        // Read-only while the fill runs: the text (a copy made when asked) is read only after it.
        if (textIn == 0 && !w->fldSource->isReadOnly() && w->fldSource->Text().size() == source.size()) {
            textIn = nowMs();
            longestLoading = meter.LongestNow();
        }
        return textIn > 0 && searchComplete(w);
    });
    // Ended before the text is checked, which takes a pass-sized time of its own.
    f["longest"] = meter.LongestNow();
    if (!done || w->fldSource->Text() != shown) {
        std::printf("  the document did not open with its text\n");
        closeWindow(w);
        return f;
    }
    if (qEnvironmentVariableIsSet("BENCH_WHAT"))
        std::printf("  longest pass: %.1f ms: %s\n", f["longest"], qPrintable(meter.LongestWhat()));
    f["longestLoading"] = longestLoading;
    f["textIn"] = textIn - started;
    // Whether the field shows its text: pixels of another colour than its background.
    const QImage image = w->fldSource->viewport()->grab().toImage();
    const QRgb base = image.pixel(image.width() - 1, image.height() - 1);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != base;
    f["inkedPixels"] = inked;
    f["complete"] = nowMs() - started;
    f["matches"] = double(w->MatchList().size());
    f["peak"] = peakMiB(rssBefore);
    closeWindow(w);
    return f;
}

// Notes the first paint of a widget from when it is armed.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool armed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Types a pattern into the search field of a window that holds the source already, or one key
// at the end of the pattern it has.
Figures typeIntoSearch(PassMeter &meter, Wnd_Main *w, const QString &keys)
{
    Figures f;
    w->fldSearch->setFocus();
    w->fldSearch->moveCursor(QTextCursor::End);
    runUntil([] { return true; });
    resetPeakRss();
    const long rssBefore = statusKiB("VmRSS:");
    meter.Start();
    const double started = nowMs();
    double keysTaken = 0;
    // The keys are shown when the pass that paints the field after them ends.
    PaintWatch paints(w->fldSearch->viewport());
    double shown = 0;
    meter.onPassEnd = [&] {
        if (paints.painted && shown == 0)
            shown = nowMs() - started;
    };
    post([&] {
        paints.armed = true;
        typeKeys(w->fldSearch, keys);
        keysTaken = nowMs() - started;
    });
    // Complete once a new search has been taken and shown.
    const int searches = w->SearchesStarted();
    const bool done = runUntil([&] { return w->SearchesStarted() > searches && searchComplete(w); });
    if (!done) {
        std::printf("  the search did not complete\n");
        return f;
    }
    meter.onPassEnd = nullptr;
    f["keys"] = keysTaken;
    f["shown"] = shown;
    f["longest"] = meter.LongestNow();
    if (qEnvironmentVariableIsSet("BENCH_WHAT"))
        std::printf("  longest pass: %.1f ms: %s\n", f["longest"], qPrintable(meter.LongestWhat()));
    f["complete"] = nowMs() - started;
    f["matches"] = double(w->MatchList().size());
    f["peak"] = peakMiB(rssBefore);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchWindow::PrepareEnvironment(home);
    QApplication app(argc, argv);
    const BenchWindow::Surroundings surroundings;
    M_Documents::Init([] { return Wnd_Main::NewDocumentWindow(); });
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    PassMeter meter;

    // With "huge": a 100 MB document on a single line, once: whether its text shows.
    if (argc > 2 && qstrcmp(argv[2], "huge") == 0) {
        QString source = generateText(100 * 1024 * 1024, 0);
        source.replace(QLatin1Char('\n'), QLatin1Char(' '));
        PattwickDocument document;
        document.Search = QStringLiteral("\\w+");
        document.Options[2] = true;
        document.Source = source;
        const QString file = home.filePath(QStringLiteral("huge.pattwick"));
        DocumentWriter::Save(document, file);
        const Figures f = openDocument(meter, file, source);
        std::printf("\n100 MB document on one line\n");
        for (const auto &[key, value] : f)
            std::printf("  %-10s %9.1f\n", key.c_str(), value);
        return 0;
    }

    const bool keyOnly = argc > 2 && qstrcmp(argv[2], "key") == 0;
    // 1. Opening a 10 MB document with a search pattern.
    if (!keyOnly) {
        const QString source = generateText(10 * 1024 * 1024 + 1, 0);
        PattwickDocument document;
        document.Search = QStringLiteral("\\w+");
        document.Options[2] = true; // Greedy, as a new window has it
        document.Replace = QString();
        document.Source = source;
        const QString file = home.filePath(QStringLiteral("large.pattwick"));
        DocumentWriter::Save(document, file);
        std::vector<Figures> results;
        for (int i = 0; i < runs; ++i)
            results.push_back(openDocument(meter, file, source));
        printMedians("Opening a 10 MB document (\\w+, 1.7M matches)", results,
                     {{"longest", "longest event-loop pass, ms (goal <= 100)"},
                      {"longestLoading", "of which until the source is in, ms"},
                      {"textIn", "source in its field after, ms"},
                      {"complete", "search shown complete after, ms"},
                      {"matches", "matches"},
                      {"inkedPixels", "pixels of text in the source field"},
                      {"peak", "peak memory over the start, MB"}});
    }

    // 2. \w+ typed over a 10 MB source.
    if (!keyOnly) {
        const QString source = generateText(10 * 1024 * 1024 + 1, 0);
        std::vector<Figures> results;
        for (int i = 0; i < runs; ++i) {
            Wnd_Main *w = newWindowWithSource(source);
            results.push_back(typeIntoSearch(meter, w, QStringLiteral("\\w+")));
            closeWindow(w);
        }
        printMedians("\\w+ typed over a 10 MB source", results,
                     {{"longest", "longest pass from the keys on, ms (goal <= 100)"},
                      {"shown", "the keys shown after, ms"},
                      {"complete", "search shown complete after, ms"},
                      {"matches", "matches"},
                      {"peak", "peak memory over the start, MB"}});
    }

    // 3. One key typed over a 1.7 MB source on a single line.
    {
        QString source = generateText(1700 * 1024, 0);
        source.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::vector<Figures> results;
        for (int i = 0; i < runs; ++i) {
            Wnd_Main *w = newWindowWithSource(source);
            typeIntoSearch(meter, w, QStringLiteral("\\w+"));
            results.push_back(typeIntoSearch(meter, w, QStringLiteral(" ")));
            closeWindow(w);
        }
        printMedians("One key typed over a 1.7 MB one-line source (\\w+ then \\w+ and a space)", results,
                     {{"shown", "the key shown after, ms (goal: at once)"},
                      {"keys", "of which handling the key, ms"},
                      {"longest", "longest event-loop pass, ms (goal <= 100)"},
                      {"complete", "search shown complete after, ms"},
                      {"matches", "matches"},
                      {"peak", "peak memory over the start, MB"}});
    }

    return 0;
}
