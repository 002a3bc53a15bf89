// A real document window, headless, driven as a user drives it: documents are opened through
// the application's open queue (what File > Open and the command line use) and patterns are
// typed as key events through the window. For each case it prints the longest pass of the GUI
// thread's event loop (from the dispatcher's wake-up to its next wait), until the search is shown
// complete:
//   open10     a 10 MB document with \w+ opened
//   type10     a document with a 10 MB source and no pattern opened, then \w+ typed
//   line17     a document whose source is one line of 1.7 MB (\w+) opened, the text shown
//   pattern200 a document with a one-line pattern of 200,000 characters opened
//   open50     a 50 MB document with \w+ opened
//   edit10     a document with a 10 MB source and no pattern opened, then in its source field by
//              keys: Select All and Cut, Undo, Redo, Undo, (after Select All and Cut again) Paste of
//              the 10 MB the clipboard holds, Select All and a letter typed over it, Undo; each
//              until the field shows its text
//   load60     a document with a short source opened, then by keys: the caret put at its end,
//              Load Source of a 60 MB file (the file dialog answered), Undo, Redo
//   huge       (only when named) a 100 MB document on one line opened, once
//   replaced200 a document in replace mode whose replaced text is one line of 200,000 characters
//              opened, then Page Up pressed from its end to its start in the replaced text,
//              Page Down back, and 300 presses of Up from the end and of Down from the start
//   hex1m      a document whose source is one line of 1 MiB of hex digits opened; then the first
//              click into the line, and each a step: a letter, a capital letter, Backspace, Control
//              alone, Delete, Shift alone, a letter, Alt alone, a letter, Ctrl+Z, Ctrl+Shift+Z, a
//              double click on a word, Delete five times over it, Shift+Left, a letter over its
//              selection, Page Down, Ctrl+V of a word (every key alone right after an edit), a
//              double click on another word and Ctrl+X, a double click on a third and Edit > Delete
//              through the menu bar (Alt+E, D), the Menu key and Escape of its context menu; the
//              line is one word, so its double click takes all of it and the steps after the
//              five Deletes are left out
//   x3         a source of three lines of 100K `x` opened; then a click and a key in a line
//   min17, marks1m one line of 1.7 MB of minified code (\w+), of 1 MiB of words with combining
//              marks: opened, then the same steps as hex1m
//   min10, min50 one line of 10 MB, of 50 MB of minified code (\w+): the same steps
//   gestures   (only when named) min17, hex1m and marks1m opened and clicked into, then Page Down,
//              Shift+End, a selection by mouse, a click further down and Up, each until idle
//   line17click the one-line 1.7 MB document opened; the first click into its source, then the
//              Replace mode button clicked
//   select10   a document with a 10 MB source opened, then in its source field by keys: Ctrl+Home,
//              Down three times, Ctrl+Shift+End (the X11 primary selection gets 10 MB: run it on
//              a display with one, QT_QPA_PLATFORM=xcb; offscreen has none)
//   delete10   the same document: Select All and Ctrl+Backspace, Undo, Select All and Ctrl+Delete
//   drag10     the same document: Select All, then the selection dragged with the mouse and
//              dropped within the field (offscreen only: on a display the drag waits for the
//              display's own mouse); the drag's start and the drop, each until the window is idle
//   copy10     a document with a 10 MB source opened, then in its source field by keys: Select All
//              and Ctrl+C, until the clipboard holds the 10 MB
//   paste10    the same document: Select All and Ctrl+C, Ctrl+End, then Ctrl+V of the 10 MB at the
//              end of the 10 MB, until the field holds the 20 MB
//   middle10   the same document: Ctrl+Home, Ctrl+Shift+End (the X11 primary selection gets the 10 MB),
//              Ctrl+End,
//              then a middle click after the end of the text, until the field holds the 20 MB (on
//              a display with a primary selection only, QT_QPA_PLATFORM=xcb)
//   x50m, nul256 (only when named) one line of 50 MiB of `x`, 256 MiB of NULs: the window closed
//              3 s after the open starts, while the line goes in (how long until that is served),
//              then opened again, the longest pass once its text is in, and a click into the line
// Every key goes as a keyboard sends it: each modifier pressed and released as a key of its own
// around it, each event in a pass of its own, 50 ms apart (BENCH_KEY_GAP=ms: another gap).
// Arguments: the runs per case (5 by default) and the cases (all but huge by default). Prints the
// median of every figure over the runs, and one "RUN case longest" line per run, which a script
// can gather across builds.
#include "BenchLongLines.h"
#include "BenchText.h"
#include "BenchWindow.h"
#include "PassMeter.h"
#include "documents/DocumentOpenQueue.h"
#include "documents/DocumentWriter.h"
#include "documents/M_Documents.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/SlicedTextFill.h"
#include "mainwindow/Wnd_Main.h"
#include "platform/DialogSeams.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <vector>

// Delivers a key event through the window system's queue handling, as the platform plug-in does
// for a key from the display (QtGui exports it for QTest): shortcut override first, then the key
// to the window's focus widget.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString &text = QString(),
                                    bool autorep = false, ushort count = 1);
// The same for a mouse event (as QTest delivers one).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace
{

using BenchLongLines::markedWordsLine;
using BenchLongLines::minifiedLine;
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

// Keys as a keyboard sends them: each modifier pressed as a key of its own before the key and
// released after it (the modifiers held before each event as its state, as X11 reports them), each
// event delivered through the window system's path in a pass of its own, keyGapMs() after the
// last: 50 ms by default, a keystroke every 100 ms as in fast typing (BENCH_KEY_GAP=ms sets
// another). gKeyEventsPending counts the events still to come.
struct KeyboardEvent {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

int gKeyEventsPending = 0;

int keyGapMs()
{
    static const int gap =
        qEnvironmentVariableIsSet("BENCH_KEY_GAP") ? qEnvironmentVariableIntValue("BENCH_KEY_GAP") : 50;
    return gap;
}

const std::pair<Qt::KeyboardModifier, int> kModifierKeys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                              {Qt::ControlModifier, Qt::Key_Control},
                                                              {Qt::AltModifier, Qt::Key_Alt},
                                                              {Qt::MetaModifier, Qt::Key_Meta}};

// A key's events with its modifiers around it; a modifier key alone is its press and release.
std::vector<KeyboardEvent> keyStroke(int key, Qt::KeyboardModifiers modifiers,
                                     const QString &text = QString())
{
    std::vector<KeyboardEvent> events;
    Qt::KeyboardModifiers held;
    for (const auto &[flag, k] : kModifierKeys) {
        if (modifiers & flag) {
            events.push_back({QEvent::KeyPress, k, held, QString()});
            held |= flag;
        }
    }
    Qt::KeyboardModifiers own;
    for (const auto &[flag, k] : kModifierKeys)
        own |= k == key ? flag : Qt::KeyboardModifiers();
    events.push_back({QEvent::KeyPress, key, held, text});
    events.push_back({QEvent::KeyRelease, key, held | own, text});
    for (auto it = std::rbegin(kModifierKeys); it != std::rend(kModifierKeys); ++it) {
        if (modifiers & it->first) {
            events.push_back({QEvent::KeyRelease, it->second, held, QString()});
            held &= ~it->first;
        }
    }
    return events;
}

void sendKeyboardEvents(QWindow *window, const std::vector<KeyboardEvent> &events)
{
    gKeyEventsPending += int(events.size());
    const QPointer<QWindow> target = window;
    for (size_t i = 0; i < events.size(); ++i) {
        QTimer::singleShot(keyGapMs() * int(i), qApp, [target, e = events[i]] {
            --gKeyEventsPending;
            if (target)
                qt_handleKeyEvent(target, e.type, e.key, e.modifiers, e.text);
        });
    }
}

// The events of a typed character: Shift held for a capital letter and the shifted symbols of a
// US keyboard.
std::vector<KeyboardEvent> typedCharacter(QChar c)
{
    const bool shifted = c.isUpper() || QStringLiteral("~!@#$%^&*()_+{}|:\"<>?").contains(c);
    const int key = c == QLatin1Char('\\') ? int(Qt::Key_Backslash) : int(c.toUpper().unicode());
    return keyStroke(key, shifted ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
}

// The window's search is shown complete: results taken, list filled, colours applied. With no
// pattern, the window is idle with an empty list.
bool searchComplete(const Wnd_Main *w, bool expectMatches = true)
{
    const bool idle = w->Dispatch() == Wnd_Main::DispatchMode::Idle && !w->tmrDispatch->isActive() &&
                      !w->tmrPopulateListBox->isActive() && !w->PopulatingRows() &&
                      !w->tmrUpdateSourceHighlighting->isActive() && !w->SourceIsLoading();
    if (!expectMatches)
        return idle;
    return idle && w->lbMatchList->ListCount() == int(w->MatchList().size()) && w->MatchList().size() > 0;
}

void closeWindow(Wnd_Main *window)
{
    const QPointer<Wnd_Main> w = window;
    if (!w)
        return;
    w->SetIsDirty(false);
    w->close(); // deletes itself
    BenchWindow::RunUntil([&] { return !w; }, 5000);
}

QSet<Wnd_Main *> openWindows()
{
    QSet<Wnd_Main *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<Wnd_Main *>(widget))
            windows.insert(w);
    return windows;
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
    std::fflush(stdout);
}

double peakMiB(long rssBefore)
{
    return (statusKiB("VmHWM:") - rssBefore) / 1024.0;
}

// Pixels of another colour than the viewport's background: whether the field shows its text.
int inkedPixels(QWidget *viewport)
{
    const QImage image = viewport->grab().toImage();
    // BENCH_SHOT=folder keeps a picture of the field.
    if (qEnvironmentVariableIsSet("BENCH_SHOT"))
        image.save(qEnvironmentVariable("BENCH_SHOT") +
                   QStringLiteral("/source-%1.png").arg(qint64(nowMs())));
    const QRgb base = image.pixel(image.width() - 1, image.height() - 1);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != base;
    return inked;
}

void noteLongest(Figures &f, PassMeter &meter, const char *name)
{
    f["longest"] = meter.LongestNow();
    // The longest passes of the search's start, of the source fill's slices (its end included),
    // of the list fill and of the source colouring.
    f["dispatch"] = meter.LongestWith(QStringLiteral("tmrDispatch/1"));
    f["fill"] = meter.LongestWith(QStringLiteral("sourceFill/1"));
    f["list"] = meter.LongestWith(QStringLiteral("tmrPopulateListBox/1"));
    f["colours"] = meter.LongestWith(QStringLiteral("tmrUpdateSourceHighlighting/1"));
    std::printf("RUN %s longest %.1f dispatch %.1f fill %.1f list %.1f colours %.1f\n", name, f["longest"],
                f["dispatch"], f["fill"], f["list"], f["colours"]);
    if (qEnvironmentVariableIsSet("BENCH_WHAT"))
        std::printf("  longest pass: %.1f ms: %s\n", f["longest"], qPrintable(meter.LongestWhat()));
    std::fflush(stdout);
}

// Opens the document file through the open queue, as File > Open does, and waits until its
// source is in and its search shown complete. The window stays open (nullptr on a failure).
Wnd_Main *openDocument(const char *name, PassMeter &meter, DocumentOpenQueue &queue, const QString &file,
                       const PattwickDocument &document, bool expectMatches, Figures &f)
{
    QString shown = *document.Source;
    shown.replace(QLatin1Char('\n'), QLatin1Char('\r')); // the field reports line breaks as CR
    const QSet<Wnd_Main *> before = openWindows();
    QPointer<Wnd_Main> w;
    resetPeakRss();
    const long rssBefore = statusKiB("VmRSS:");
    const double started = nowMs();
    meter.Start();
    queue.QueueDocumentForOpening(file);
    double textIn = 0;
    double longestLoading = 0;
    const bool done = BenchWindow::RunUntil([&] {
        if (!w) {
            const QSet<Wnd_Main *> now = openWindows() - before;
            if (now.isEmpty())
                return false;
            w = *now.begin();
            // Named, so the passes of its slices can be told apart.
            for (SlicedTextFill *fill : w->fldSource->findChildren<SlicedTextFill *>())
                fill->Timer()->setObjectName(QStringLiteral("sourceFill"));
        }
        if (textIn == 0 && !w->SourceIsLoading() && w->fldSource->TextView().size() == shown.size()) {
            textIn = nowMs();
            longestLoading = meter.LongestNow();
        }
        return textIn > 0 && searchComplete(w, expectMatches) && w->fldSearch->ColorizationIsFinished();
    });
    // Ended before the text is checked, which takes a pass-sized time of its own.
    noteLongest(f, meter, name);
    meter.Stop();
    if (!done || w->fldSource->Text() != shown || w->fldSearch->Text() != *document.Search) {
        std::printf("  the document did not open with its text\n");
        closeWindow(w);
        return nullptr;
    }
    f["longestLoading"] = longestLoading;
    f["textIn"] = textIn - started;
    f["complete"] = nowMs() - started;
    f["matches"] = double(w->MatchList().size());
    f["peak"] = peakMiB(rssBefore);
    f["inkedPixels"] = inkedPixels(w->fldSource->viewport());
    // What the window holds once what follows the open (a spare buffer made between events) is done.
    const double idle = nowMs();
    BenchWindow::RunUntil([&] { return nowMs() - idle > 500; });
    f["resident"] = (statusKiB("VmRSS:") - rssBefore) / 1024.0;
    return w;
}

// Types the keys as a keyboard sends them at the end of the search field; waits until the search
// they start is shown complete.
void typeIntoSearch(const char *name, PassMeter &meter, Wnd_Main *w, const QString &keys, Figures &f)
{
    w->activateWindow();
    w->fldSearch->setFocus();
    w->fldSearch->moveCursor(QTextCursor::End);
    BenchWindow::RunUntil([&] { return QApplication::focusWidget() == w->fldSearch; }, 5000);
    resetPeakRss();
    const long rssBefore = statusKiB("VmRSS:");
    const int searches = w->SearchesStarted();
    meter.Start();
    const double started = nowMs();
    std::vector<KeyboardEvent> events;
    for (const QChar c : keys) {
        const std::vector<KeyboardEvent> stroke = typedCharacter(c);
        events.insert(events.end(), stroke.begin(), stroke.end());
    }
    sendKeyboardEvents(w->windowHandle(), events);
    const bool done = BenchWindow::RunUntil(
        [&] { return gKeyEventsPending == 0 && w->SearchesStarted() > searches && searchComplete(w); });
    noteLongest(f, meter, name);
    meter.Stop();
    if (!done || !w->fldSearch->Text().endsWith(keys)) {
        std::printf("  the search did not complete\n");
        return;
    }
    f["complete"] = nowMs() - started;
    f["matches"] = double(w->MatchList().size());
    f["peak"] = peakMiB(rssBefore);
}

// Presses a key in the replaced text, each press in a pass of its own, until its caret stops
// moving (on the first or last line) or after `limit` presses; a caret that stops more than a
// line from the far end is counted as stuck.
void pressInReplaced(const char *name, PassMeter &meter, Wnd_Main *w, int key, bool down, int limit,
                     Figures &f)
{
    EF_OwnerTextView *field = w->fldReplaced;
    QWindow *window = w->windowHandle();
    const auto keyClick = [window](int k) {
        qt_handleKeyEvent(window, QEvent::KeyPress, k, Qt::NoModifier);
        qt_handleKeyEvent(window, QEvent::KeyRelease, k, Qt::NoModifier);
    };
    w->activateWindow();
    field->setFocus();
    BenchWindow::RunUntil([&] { return QApplication::focusWidget() == field; }, 5000);
    sendKeyboardEvents(window, keyStroke(down ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier));
    BenchWindow::RunUntil([&] { return gKeyEventsPending == 0; });
    const int far = down ? field->TextLength() : 0;
    int presses = 0;
    bool over = false;
    meter.Start();
    std::function<void()> press = [&] {
        const int before = field->SelStart();
        keyClick(key);
        ++presses;
        over = field->SelStart() == before || presses >= limit;
        if (!over)
            QTimer::singleShot(1, qApp, press);
    };
    QTimer::singleShot(1, qApp, press);
    BenchWindow::RunUntil([&] { return over; });
    f["longest"] = meter.LongestNow();
    meter.Stop();
    const bool stuck = presses < limit && std::abs(field->SelStart() - far) > 200;
    f["presses"] = presses;
    f["stuck"] = stuck;
    std::printf("RUN %s presses %d longest %.1f%s\n", name, presses, f["longest"], stuck ? " stuck" : "");
    std::fflush(stdout);
}

// The time of the mouse events sent, in ms: one clock, so that two presses make a double click
// only where they are sent as one.
int gMouseTime = 1000;

// Clicks the widget at point as the window system delivers a click: press and release in a pass
// each.
void clickAt(QWidget *widget, QPoint point, Qt::MouseButton button = Qt::LeftButton)
{
    QWindow *window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), point);
    const QPointF global = widget->mapToGlobal(point);
    qt_handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress, Qt::NoModifier,
                        gMouseTime += 1000);
    QTimer::singleShot(30, qApp, [=] {
        qt_handleMouseEvent(window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease,
                            Qt::NoModifier, gMouseTime += 30);
    });
}

// A double click at point: two presses and releases, each in a pass of its own 30 ms apart.
void doubleClickAt(QWidget *widget, QPoint point)
{
    QWindow *window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), point);
    const QPointF global = widget->mapToGlobal(point);
    gMouseTime += 1000;
    for (int k = 0; k < 4; ++k) {
        QTimer::singleShot(30 * k, qApp, [=] {
            const bool pressed = k % 2 == 0;
            qt_handleMouseEvent(window, local, global, pressed ? Qt::LeftButton : Qt::NoButton,
                                Qt::LeftButton,
                                pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                Qt::NoModifier, gMouseTime += 30);
        });
    }
}

// Runs fn as a user's step (a click, a key) and measures the passes from it on until its key
// events are all delivered and done() holds, and then for 500 ms more, whatever follows from the
// step.
void measureStep(const char *name, PassMeter &meter, const std::function<void()> &fn,
                 const std::function<bool()> &done, Figures &f)
{
    meter.Start();
    const double started = nowMs();
    fn();
    const bool reached = BenchWindow::RunUntil([&] { return gKeyEventsPending == 0 && done(); }, 120000);
    const double settled = nowMs();
    BenchWindow::RunUntil([&] { return nowMs() - settled > 500; });
    noteLongest(f, meter, name);
    meter.Stop();
    if (!reached)
        std::printf("  %s did not complete\n", name);
    f["complete"] = settled - started;
}

// Clicks into the source field, on its second visual line halfway across, and measures it as a
// step that ends when the field has the focus and the window is idle again.
void clickIntoSource(const char *name, PassMeter &meter, Wnd_Main *w, bool expectMatches, Figures &f)
{
    EF_Searchable *field = w->fldSource;
    const QPoint inLine(field->viewport()->width() / 2, field->fontMetrics().height() * 3 / 2);
    measureStep(
        name, meter, [&] { clickAt(field->viewport(), inLine); },
        [&] { return field->HasFocus() && searchComplete(w, expectMatches); }, f);
}

// Types one character into the window's focus widget, as from the keyboard.
void typeKey(QWidget *w, QChar c)
{
    sendKeyboardEvents(w->window()->windowHandle(), typedCharacter(c));
}

// A line of n hex digits.
QString hexLine(qsizetype n)
{
    QRandomGenerator random(16);
    QString line(n, Qt::Uninitialized);
    for (QChar &c : line)
        c = QLatin1Char("0123456789abcdef"[random.bounded(16)]);
    return line;
}

PattwickDocument documentWith(const QString &search, const QString &source)
{
    PattwickDocument document;
    document.Search = search;
    document.Options[2] = true; // Greedy, as a new window has it
    document.Replace = QString();
    document.Source = source;
    return document;
}

// A one-line pattern of about n characters: an alternation of words.
QString longPattern(qsizetype n)
{
    QRandomGenerator random(40);
    QString pattern;
    pattern.reserve(n + 16);
    while (pattern.size() < n) {
        if (!pattern.isEmpty())
            pattern += QLatin1Char('|');
        const int length = 3 + random.bounded(8);
        for (int i = 0; i < length; ++i)
            pattern += QChar(u'a' + random.bounded(26));
    }
    return pattern;
}

// A key with modifiers as a keyboard gives it: a letter's text a control character with Ctrl, else
// the letter itself (a capital one with Shift).
std::vector<KeyboardEvent> keyWith(int key, Qt::KeyboardModifiers modifiers)
{
    QString text;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        text = modifiers & Qt::ControlModifier ? QString(QChar(key - Qt::Key_A + 1))
               : modifiers & Qt::ShiftModifier ? QString(QChar(key))
                                               : QString(QChar(key - Qt::Key_A + 'a'));
    return keyStroke(key, modifiers, text);
}

// Presses a key with modifiers in the window, as a keyboard does (above).
void pressKey(Wnd_Main *w, int key, Qt::KeyboardModifiers modifiers)
{
    sendKeyboardEvents(w->windowHandle(), keyWith(key, modifiers));
}

// An edit by keys, and the size of the source's text once it has ended.
struct Edit {
    const char *name;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    qsizetype size;
};

// Presses the keys as a keyboard does, and waits until the source field holds a text of the
// expected size and the window is idle; the figure is the longest pass.
bool editByKeys(const char *name, PassMeter &meter, Wnd_Main *w,
                const std::vector<std::pair<int, Qt::KeyboardModifiers>> &keys, qsizetype expectedSize,
                Figures &f)
{
    meter.Start();
    std::vector<KeyboardEvent> events;
    for (const auto &[key, modifiers] : keys) {
        const std::vector<KeyboardEvent> stroke = keyWith(key, modifiers);
        events.insert(events.end(), stroke.begin(), stroke.end());
    }
    sendKeyboardEvents(w->windowHandle(), events);
    const bool done = BenchWindow::RunUntil(
        [&] {
            return gKeyEventsPending == 0 && w->fldSource->TextView().size() == expectedSize &&
                   searchComplete(w, false);
        },
        120000);
    f[name] = meter.LongestNow();
    std::printf("RUN %s longest %.1f\n", name, f[name]);
    if (qEnvironmentVariableIsSet("BENCH_WHAT"))
        std::printf("  longest pass: %.1f ms: %s\n", f[name], qPrintable(meter.LongestWhat()));
    std::fflush(stdout);
    meter.Stop();
    if (!done)
        std::printf("  %s did not end with a text of %lld characters\n", name, qlonglong(expectedSize));
    return done;
}

// A mouse event at point of the widget, as the window system delivers one.
void mouseAt(QWidget *widget, QPoint point, QEvent::Type type, Qt::MouseButtons state)
{
    qt_handleMouseEvent(widget->window()->windowHandle(), widget->mapTo(widget->window(), point),
                        widget->mapToGlobal(point), state, Qt::LeftButton, type, Qt::NoModifier,
                        gMouseTime += 100);
}

// Keeps a drag's object (and so its data) past the end of the drag, which posts its deletion: the
// drop is delivered in passes of its own afterwards.
class KeepDrag : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::DeferredDelete; }
};

// Select All in the source field, then a press inside the selection and a move that starts the
// drag (the offscreen platform ends a drag at once), then the drag's data delivered back onto the
// field as the window system delivers a drop: enter, move and drop, each in a pass of its own.
void dragWithinSource(PassMeter &meter, Wnd_Main *w, qsizetype size, Figures &f)
{
    EF_Searchable *field = w->fldSource;
    QWidget *viewport = field->viewport();
    pressKey(w, Qt::Key_A, Qt::ControlModifier);
    BenchWindow::RunUntil(
        [&] {
            return gKeyEventsPending == 0 && field->TextView().size() == size && searchComplete(w, false);
        },
        120000);
    QTextCursor at = field->textCursor();
    at.setPosition(10);
    const QPoint from = field->cursorRect(at).center();
    const QPoint to = from + QPoint(60, 20);
    QPointer<QDrag> drag;
    KeepDrag keep;
    measureStep(
        "drag10-start", meter,
        [&] {
            mouseAt(viewport, from, QEvent::MouseButtonPress, Qt::LeftButton);
            QTimer::singleShot(30, qApp, [&] {
                mouseAt(viewport, to, QEvent::MouseMove, Qt::LeftButton);
                drag = field->findChild<QDrag *>();
                // The drag takes the release of the button.
                if (drag)
                    drag->installEventFilter(&keep);
            });
        },
        [&] { return drag && searchComplete(w, false); }, f);
    f["dragStart"] = f["longest"];
    if (!drag || !drag->mimeData()) {
        std::printf("  no drag started\n");
        return;
    }
    QMimeData *data = drag->mimeData();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    int step = 0;
    measureStep(
        "drag10-drop", meter,
        [&] {
            QTimer::singleShot(0, qApp, [&] {
                QDragEnterEvent enter(to, actions, data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &enter);
                QTimer::singleShot(20, qApp, [&] {
                    QDragMoveEvent move(to, actions, data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(viewport, &move);
                    QTimer::singleShot(20, qApp, [&] {
                        QDropEvent dropped(QPointF(to), actions, data, Qt::LeftButton, Qt::NoModifier);
                        QApplication::sendEvent(viewport, &dropped);
                        step = 1;
                    });
                });
            });
        },
        [&] { return step == 1 && field->TextView().size() == size && searchComplete(w, false); }, f);
    f["drop"] = f["longest"];
    delete drag.data();
}

// The cases of large selections in the source field (the names above); false for another name.
bool selectionCase(const QString &name, int runs, PassMeter &meter, DocumentOpenQueue &queue,
                   const std::function<QString(const PattwickDocument &, const char *)> &save,
                   const std::function<std::vector<Figures>(const char *, const PattwickDocument &,
                                                            const std::vector<Edit> &)> &editCase)
{
    if (name != QLatin1String("select10") && name != QLatin1String("delete10") &&
        name != QLatin1String("drag10"))
        return false;
    const PattwickDocument document = documentWith(QString(), generateText(10 * 1024 * 1024 + 1, 0));
    const qsizetype size = document.Source->size();
    const auto ctrl = Qt::ControlModifier;
    if (name == QLatin1String("select10")) {
        const std::vector<Edit> edits = {{"select",
                                          {{Qt::Key_Home, ctrl},
                                           {Qt::Key_Down, Qt::NoModifier},
                                           {Qt::Key_Down, Qt::NoModifier},
                                           {Qt::Key_Down, Qt::NoModifier},
                                           {Qt::Key_End, ctrl | Qt::ShiftModifier}},
                                          size}};
        printMedians(
            qPrintable(QStringLiteral("Selecting 10 MB by keys (%1)").arg(QGuiApplication::platformName())),
            editCase("select10", document, edits),
            {{"select", "Ctrl+Home, Down x3, Ctrl+Shift+End: longest pass, ms (goal <= 50)"}});
    } else if (name == QLatin1String("delete10")) {
        const std::vector<Edit> edits = {{"ctrlBackspace", {{Qt::Key_A, ctrl}, {Qt::Key_Backspace, ctrl}}, 0},
                                         {"undoDelete", {{Qt::Key_Z, ctrl}}, size},
                                         {"ctrlDelete", {{Qt::Key_A, ctrl}, {Qt::Key_Delete, ctrl}}, 0}};
        printMedians("Deleting 10 MB selected by Select All with a word's deletion key",
                     editCase("delete10", document, edits),
                     {{"ctrlBackspace", "Select All, Ctrl+Backspace: longest pass, ms (goal <= 50)"},
                      {"ctrlDelete", "Select All, Ctrl+Delete: longest pass, ms (goal <= 50)"}});
    } else {
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            std::printf("drag10 runs on the offscreen platform only\n");
            return true;
        }
        const QString file = save(document, "drag10");
        std::vector<Figures> results;
        for (int i = 0; i < runs; ++i) {
            Figures opened, f;
            Wnd_Main *w = openDocument("drag10-open", meter, queue, file, document, false, opened);
            if (!w)
                continue;
            w->activateWindow();
            w->fldSource->setFocus();
            BenchWindow::RunUntil([&] { return QApplication::focusWidget() == w->fldSource; }, 5000);
            dragWithinSource(meter, w, size, f);
            closeWindow(w);
            results.push_back(f);
        }
        printMedians("Dragging 10 MB selected in the source and dropping it within the field", results,
                     {{"dragStart", "the drag's start: longest pass, ms (goal <= 100)"},
                      {"drop", "the drop: longest pass, ms (goal <= 100)"}});
    }
    return true;
}

// The cases of copying and pasting 10 MB in the source field (the names above); false for another
// name.
bool copyPasteCase(const QString &name, int runs, PassMeter &meter, DocumentOpenQueue &queue,
                   const std::function<QString(const PattwickDocument &, const char *)> &save)
{
    if (name != QLatin1String("copy10") && name != QLatin1String("paste10") &&
        name != QLatin1String("middle10"))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (name == QLatin1String("middle10") && !clipboard->supportsSelection()) {
        std::printf("middle10 runs on a display with a primary selection only (QT_QPA_PLATFORM=xcb)\n");
        return true;
    }
    const PattwickDocument document = documentWith(QString(), generateText(10 * 1024 * 1024 + 1, 0));
    const qsizetype size = document.Source->size();
    const QString file = save(document, qPrintable(name));
    const auto ctrl = Qt::ControlModifier;
    std::vector<Figures> results;
    for (int i = 0; i < runs; ++i) {
        Figures opened, f;
        Wnd_Main *w = openDocument(qPrintable(name + QStringLiteral("-open")), meter, queue, file, document,
                                   false, opened);
        if (!w)
            continue;
        w->activateWindow();
        w->fldSource->setFocus();
        BenchWindow::RunUntil([&] { return QApplication::focusWidget() == w->fldSource; }, 5000);
        clipboard->clear();
        if (name == QLatin1String("copy10")) {
            editByKeys("copy", meter, w, {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}}, size, f);
            if (clipboard->text().size() != size)
                std::printf("  the clipboard holds %lld characters\n", qlonglong(clipboard->text().size()));
        } else if (name == QLatin1String("paste10")) {
            if (editByKeys("selectCopy", meter, w, {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}}, size, f) &&
                editByKeys("toEnd", meter, w, {{Qt::Key_End, ctrl}}, size, f))
                editByKeys("paste", meter, w, {{Qt::Key_V, ctrl}}, 2 * size, f);
        } else if (editByKeys("select", meter, w,
                              {{Qt::Key_Home, ctrl}, {Qt::Key_End, ctrl | Qt::ShiftModifier}}, size, f) &&
                   editByKeys("toEnd", meter, w, {{Qt::Key_End, ctrl}}, size, f)) {
            EF_Searchable *field = w->fldSource;
            QTextCursor end = field->textCursor();
            end.movePosition(QTextCursor::End);
            const QPoint after = field->cursorRect(end).center() + QPoint(20, 0);
            measureStep(
                "middle", meter, [&] { clickAt(field->viewport(), after, Qt::MiddleButton); },
                [&] { return field->TextView().size() == 2 * size && searchComplete(w, false); }, f);
            f["middle"] = f["longest"];
            if (field->TextView().size() != 2 * size) {
                const QMimeData *primary = clipboard->mimeData(QClipboard::Selection);
                std::printf("  the field holds %lld characters, the primary selection %lld\n",
                            qlonglong(field->TextView().size()),
                            qlonglong(primary ? primary->text().size() : -1));
            }
        }
        closeWindow(w);
        results.push_back(f);
    }
    printMedians(qPrintable(QStringLiteral("Copying and pasting 10 MB in the source (%1)")
                                .arg(QGuiApplication::platformName())),
                 results,
                 {{"copy", "Select All, Ctrl+C: longest pass, ms (goal <= 50)"},
                  {"paste", "Ctrl+V of 10 MB at the end of 10 MB: longest pass, ms (goal <= 50)"},
                  {"middle", "middle click pasting 10 MB at the end: longest pass, ms (goal <= 50)"}});
    return true;
}

const std::vector<std::pair<std::string, std::string>> kOpenLines = {
    {"longest", "longest event-loop pass, ms (goal <= 100)"},
    {"dispatch", "  longest pass starting the search, ms"},
    {"fill", "  longest pass of the source fill, ms"},
    {"list", "  longest pass of the list fill, ms"},
    {"colours", "  longest pass colouring the source, ms"},
    {"longestLoading", "of which until the source is in, ms"},
    {"textIn", "source in its field after, ms"},
    {"complete", "search shown complete after, ms"},
    {"matches", "matches"},
    {"inkedPixels", "pixels of text in the source field"},
    {"peak", "peak memory over the start, MB"},
    {"resident", "resident memory over the start, idle after the open, MB"}};

// A document whose source is one long line, opened through the open queue; then the first click
// into the line and the keys and gestures a user makes there, each a step of its own until the
// window is idle, every key as a keyboard sends it. Each key alone (Shift of a capital letter,
// Control of Ctrl+Z, a bare modifier) comes right after an edit, where the layout of the line
// changed: a letter, a capital letter, Backspace, Control alone, Delete, Shift alone, a letter,
// Alt alone, a letter, Ctrl+Z, Ctrl+Shift+Z, a double click on a word and Delete five times over
// it, Shift+Left and a letter over its selection, Page Down, Ctrl+V of a word, a double click on
// another word and Ctrl+X, a double click on a third and Edit > Delete through the menu bar, and
// the Menu key with Escape of the context menu it opens.
void openClickAndType(const char *name, const char *title, PassMeter &meter, DocumentOpenQueue &queue,
                      const QString &file, const PattwickDocument &document, bool expectMatches, int runs,
                      int goal)
{
    const std::string base(name);
    std::vector<Figures> opens, clicks;
    std::map<std::string, std::vector<Figures>> steps;
    for (int i = 0; i < runs; ++i) {
        Figures opened, clicked;
        Wnd_Main *w =
            openDocument((base + "-open").c_str(), meter, queue, file, document, expectMatches, opened);
        if (!w)
            continue;
        opens.push_back(opened);
        const long rssOpened = statusKiB("VmRSS:");
        clickIntoSource((base + "-click").c_str(), meter, w, expectMatches, clicked);
        // The field has the focus: a long text's spare buffer for the next edit is made meanwhile.
        clicked["resident"] = opened["resident"] + (statusKiB("VmRSS:") - rssOpened) / 1024.0;
        clicks.push_back(clicked);
        EF_Searchable *field = w->fldSource;
        QWidget *viewport = field->viewport();
        const int line = field->fontMetrics().height();
        const auto step = [&](const std::string &what, const std::function<void()> &fn,
                              const std::function<bool()> &done) {
            Figures f;
            measureStep((base + "-" + what).c_str(), meter, fn,
                        [&] { return done() && searchComplete(w, expectMatches); }, f);
            steps[what].push_back(f);
        };
        const auto size = [&] { return field->TextView().size(); };
        const auto sized = [&](qsizetype n) { return [&, n] { return size() == n; }; };
        const auto shorter = [&] { return [&, n = size()] { return size() < n; }; };
        const auto changed = [&] {
            return [&, r = field->TextRevision()] { return field->TextRevision() != r; };
        };
        const auto always = [] { return true; };
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            return [&, key, modifiers] { pressKey(w, key, modifiers); };
        };
        const qsizetype n = size();
        step(
            "key", [&] { typeKey(field, QLatin1Char('a')); }, sized(n + 1));
        step(
            "capital", [&] { typeKey(field, QLatin1Char('B')); }, sized(n + 2));
        step("backspace", press(Qt::Key_Backspace), sized(n + 1));
        step("ctrl", press(Qt::Key_Control), always);
        step("delete", press(Qt::Key_Delete), shorter());
        step("shift", press(Qt::Key_Shift), always);
        step(
            "key2", [&] { typeKey(field, QLatin1Char('c')); }, changed());
        step("alt", press(Qt::Key_Alt), always);
        // Alt alone may leave the menu bar in keyboard mode: Escape gives the field the keys back.
        if (QApplication::focusWidget() != field) {
            pressKey(w, Qt::Key_Escape, Qt::NoModifier);
            BenchWindow::RunUntil([&] { return gKeyEventsPending == 0 && QApplication::focusWidget() == field; }, 5000);
        }
        step(
            "key3", [&] { typeKey(field, QLatin1Char('d')); }, changed());
        step("undo", press(Qt::Key_Z, Qt::ControlModifier), changed());
        step("redo", press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), changed());
        step(
            "dblclick", [&] { doubleClickAt(viewport, QPoint(viewport->width() / 2 + 7, line * 9 / 2)); },
            [&] { return field->SelLength() > 0; });
        step(
            "delete5",
            [&] {
                std::vector<KeyboardEvent> events;
                for (int k = 0; k < 5; ++k) {
                    const std::vector<KeyboardEvent> stroke = keyStroke(Qt::Key_Delete, Qt::NoModifier);
                    events.insert(events.end(), stroke.begin(), stroke.end());
                }
                sendKeyboardEvents(w->windowHandle(), events);
            },
            shorter());
        if (size() == 0) {
            // A line of one word (hex digits): the double click took all of it, and the steps over
            // a selection have nothing left to select.
            std::printf("  %s: the double click selected the whole line; the steps after it are left out\n",
                        base.c_str());
            closeWindow(w);
            continue;
        }
        step("shiftleft", press(Qt::Key_Left, Qt::ShiftModifier), [&] { return field->SelLength() == 1; });
        step(
            "typeover", [&] { typeKey(field, QLatin1Char('e')); }, changed());
        step("pagedown", press(Qt::Key_PageDown), always);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        step("paste", press(Qt::Key_V, Qt::ControlModifier), sized(size() + 6));
        const auto selected = [&] { return field->SelLength() > 0; };
        step(
            "dblclick2", [&] { doubleClickAt(viewport, QPoint(viewport->width() / 3 + 5, line * 11 / 2)); },
            selected);
        step("cut", press(Qt::Key_X, Qt::ControlModifier), shorter());
        step(
            "dblclick3",
            [&] { doubleClickAt(viewport, QPoint(viewport->width() * 2 / 3 + 3, line * 7 / 2)); }, selected);
        // Edit > Delete through the menu bar: Alt+E opens the Edit menu, D chooses its Delete.
        step(
            "menudelete",
            [&] {
                std::vector<KeyboardEvent> events = keyWith(Qt::Key_E, Qt::AltModifier);
                const std::vector<KeyboardEvent> d = keyWith(Qt::Key_D, Qt::NoModifier);
                events.insert(events.end(), d.begin(), d.end());
                sendKeyboardEvents(w->windowHandle(), events);
            },
            shorter());
        // The Menu key as the display sends it (the window asked for a context menu from the
        // keyboard, then the key), the menu shown, then Escape; until the field has the focus back.
        bool menuShown = false;
        QTimer seen;
        seen.setInterval(5);
        QObject::connect(&seen, &QTimer::timeout, [&] {
            menuShown = menuShown || qobject_cast<QMenu *>(QApplication::activePopupWidget());
        });
        seen.start();
        step(
            "menukey",
            [&] {
                QWindow *window = w->windowHandle();
                QTimer::singleShot(0, qApp, [window] {
                    const QPoint global = QCursor::pos();
                    QContextMenuEvent event(QContextMenuEvent::Keyboard, window->mapFromGlobal(global),
                                            global);
                    QCoreApplication::sendEvent(window, &event);
                });
                std::vector<KeyboardEvent> events = keyWith(Qt::Key_Menu, Qt::NoModifier);
                const std::vector<KeyboardEvent> escape = keyWith(Qt::Key_Escape, Qt::NoModifier);
                events.insert(events.end(), escape.begin(), escape.end());
                sendKeyboardEvents(window, events);
            },
            [&] {
                return menuShown && !QApplication::activePopupWidget() &&
                       QApplication::focusWidget() == field;
            });
        if (!menuShown)
            std::printf("  %s-menukey: no context menu shown\n", base.c_str());
        closeWindow(w);
    }
    printMedians(title, opens, kOpenLines);
    const std::string limit = " (goal <= " + std::to_string(goal) + ")";
    printMedians("  the first click into the line", clicks,
                 {{"longest", "longest pass from the click on, ms" + limit},
                  {"resident", "resident memory over the start after it, MB"}});
    const std::pair<const char *, const char *> labels[] = {
        {"key", "a letter typed inside the line"},
        {"capital", "a capital letter (Shift pressed after the edit)"},
        {"backspace", "Backspace"},
        {"ctrl", "Control alone after the edit"},
        {"delete", "Delete"},
        {"shift", "Shift alone after the edit"},
        {"key2", "a letter"},
        {"alt", "Alt alone after the edit"},
        {"key3", "a letter"},
        {"undo", "Ctrl+Z after the letter"},
        {"redo", "Ctrl+Shift+Z"},
        {"dblclick", "a double click on a word"},
        {"delete5", "Delete five times over the double-clicked word"},
        {"shiftleft", "Shift+Left"},
        {"typeover", "a letter over its selection"},
        {"pagedown", "Page Down"},
        {"paste", "Ctrl+V of a word"},
        {"dblclick2", "a double click on another word"},
        {"cut", "Ctrl+X of the double-clicked word"},
        {"dblclick3", "a double click on a third word"},
        {"menudelete", "Edit > Delete of it through the menu bar (Alt+E, D)"},
        {"menukey", "the Menu key: the context menu opened at the caret, then Escape"},
    };
    for (const auto &[key, label] : labels)
        if (!steps[key].empty()) // left out where the line had nothing left to select
            printMedians((std::string("  ") + label).c_str(), steps[key],
                         {{"longest", "longest pass from it on, ms" + limit}});
}

// A document whose source is one long line, opened, clicked into; then, each a step until the
// window is idle: Page Down, Shift+End, a selection by mouse (press, three moves, release), a
// click further down and Up.
void gesturesInLongLine(const char *name, const char *title, PassMeter &meter, DocumentOpenQueue &queue,
                        const QString &file, const PattwickDocument &document, bool expectMatches, int runs)
{
    const std::string base(name);
    std::map<std::string, std::vector<Figures>> steps;
    const std::vector<std::string> order = {"pagedown", "shiftend", "mouse", "click", "up"};
    for (int i = 0; i < runs; ++i) {
        Figures opened, clicked;
        Wnd_Main *w =
            openDocument((base + "-open").c_str(), meter, queue, file, document, expectMatches, opened);
        if (!w)
            continue;
        clickIntoSource((base + "-click").c_str(), meter, w, expectMatches, clicked);
        EF_Searchable *field = w->fldSource;
        QWidget *viewport = field->viewport();
        const int line = field->fontMetrics().height();
        const auto idle = [&] { return searchComplete(w, expectMatches); };
        const auto step = [&](const std::string &what, const std::function<void()> &fn) {
            Figures f;
            measureStep((base + "-" + what).c_str(), meter, fn, idle, f);
            steps[what].push_back(f);
        };
        step("pagedown", [&] { pressKey(w, Qt::Key_PageDown, Qt::NoModifier); });
        step("shiftend", [&] { pressKey(w, Qt::Key_End, Qt::ShiftModifier); });
        step("mouse", [&] {
            const QPoint from(20, line * 2);
            mouseAt(viewport, from, QEvent::MouseButtonPress, Qt::LeftButton);
            for (int k = 1; k <= 3; ++k) {
                QTimer::singleShot(40 * k, qApp, [=] {
                    mouseAt(viewport, from + QPoint(60 * k, line * 2 * k), QEvent::MouseMove, Qt::LeftButton);
                });
            }
            QTimer::singleShot(200, qApp, [=] {
                mouseAt(viewport, from + QPoint(180, line * 6), QEvent::MouseButtonRelease, Qt::NoButton);
            });
        });
        step("click", [&] { clickAt(viewport, QPoint(viewport->width() / 3, line * 9)); });
        step("up", [&] { pressKey(w, Qt::Key_Up, Qt::NoModifier); });
        closeWindow(w);
    }
    std::printf("%s\n", title);
    const std::map<std::string, const char *> labels = {{"pagedown", "  Page Down"},
                                                        {"shiftend", "  Shift+End"},
                                                        {"mouse", "  a selection by mouse"},
                                                        {"click", "  a click further down"},
                                                        {"up", "  Up"}};
    for (const std::string &what : order)
        printMedians(labels.at(what), steps[what],
                     {{"longest", "longest pass from it on, ms (goal <= 100)"}});
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchWindow::PrepareEnvironment(home);
    QApplication app(argc, argv);
    const BenchWindow::Surroundings surroundings;
    M_Documents::Init([] { return Wnd_Main::NewDocumentWindow(); });
    DocumentOpenQueue queue;
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QStringList cases;
    for (int i = 2; i < argc; ++i)
        cases << QString::fromLocal8Bit(argv[i]);
    if (cases.isEmpty())
        cases = {QStringLiteral("open10"),     QStringLiteral("type10"),      QStringLiteral("line17"),
                 QStringLiteral("pattern200"), QStringLiteral("open50"),      QStringLiteral("hex1m"),
                 QStringLiteral("x3"),         QStringLiteral("line17click"), QStringLiteral("edit10"),
                 QStringLiteral("select10"),   QStringLiteral("delete10"),    QStringLiteral("drag10"),
                 QStringLiteral("min17"),      QStringLiteral("marks1m"),     QStringLiteral("copy10"),
                 QStringLiteral("paste10"),    QStringLiteral("middle10"),    QStringLiteral("min10"),
                 QStringLiteral("min50")};
    PassMeter meter;

    // A document file of that content; the runs of one case open the same file.
    auto save = [&](const PattwickDocument &document, const char *name) {
        const QString file = home.filePath(QString::fromLatin1(name) + QStringLiteral(".pattwick"));
        DocumentWriter::Save(document, file);
        return file;
    };
    // Opens the document, puts the keyboard focus into its source field and makes the edits in
    // turn, each after the last has ended; the window is closed after each run.
    auto editCase = [&](const char *name, const PattwickDocument &document, const std::vector<Edit> &edits) {
        const QString file = save(document, name);
        const QString opening = QString::fromLatin1(name) + QStringLiteral("-open");
        std::vector<Figures> results;
        for (int i = 0; i < runs; ++i) {
            Figures opened;
            Figures f;
            Wnd_Main *w = openDocument(qPrintable(opening), meter, queue, file, document, false, opened);
            if (!w)
                continue;
            w->activateWindow();
            w->fldSource->setFocus();
            BenchWindow::RunUntil([&] { return QApplication::focusWidget() == w->fldSource; }, 5000);
            for (const Edit &edit : edits) {
                if (!editByKeys(edit.name, meter, w, edit.keys, edit.size, f))
                    break;
            }
            closeWindow(w);
            results.push_back(f);
        }
        return results;
    };
    auto openCase = [&](const char *name, const char *title, const PattwickDocument &document,
                        bool expectMatches = true) {
        const QString file = save(document, name);
        std::vector<Figures> results;
        for (int i = 0; i < runs; ++i) {
            Figures f;
            closeWindow(openDocument(name, meter, queue, file, document, expectMatches, f));
            results.push_back(f);
        }
        printMedians(title, results, kOpenLines);
    };

    for (const QString &name : cases) {
        if (name == QLatin1String("open10")) {
            openCase("open10", "Opening a 10 MB document (\\w+, 1.7M matches)",
                     documentWith(QStringLiteral("\\w+"), generateText(10 * 1024 * 1024 + 1, 0)));
        } else if (name == QLatin1String("type10")) {
            const PattwickDocument document = documentWith(QString(), generateText(10 * 1024 * 1024 + 1, 0));
            const QString file = save(document, "type10");
            std::vector<Figures> results;
            for (int i = 0; i < runs; ++i) {
                Figures opened;
                Figures f;
                Wnd_Main *w = openDocument("type10-open", meter, queue, file, document, false, opened);
                if (!w)
                    continue;
                typeIntoSearch("type10", meter, w, QStringLiteral("\\w+"), f);
                closeWindow(w);
                results.push_back(f);
            }
            printMedians("\\w+ typed into a document with a 10 MB source and no pattern", results,
                         {{"longest", "longest pass from the keys on, ms (goal <= 100)"},
                          {"dispatch", "  longest pass starting the search, ms"},
                          {"list", "  longest pass of the list fill, ms"},
                          {"colours", "  longest pass colouring the source, ms"},
                          {"complete", "search shown complete after, ms"},
                          {"matches", "matches"},
                          {"peak", "peak memory over the start, MB"}});
        } else if (name == QLatin1String("line17")) {
            QString source = generateText(1700 * 1024, 0);
            source.replace(QLatin1Char('\n'), QLatin1Char(' '));
            openCase("line17", "Opening a document whose source is one line of 1.7 MB (\\w+)",
                     documentWith(QStringLiteral("\\w+"), source));
        } else if (name == QLatin1String("pattern200")) {
            openCase("pattern200", "Opening a document with a one-line pattern of 200,000 characters",
                     documentWith(longPattern(200000), generateText(100 * 1024, 0)), false);
        } else if (name == QLatin1String("open50")) {
            openCase("open50", "Opening a 50 MB document (\\w+, 8.5M matches)",
                     documentWith(QStringLiteral("\\w+"), generateText(50 * 1024 * 1024 + 1, 0)));
        } else if (name == QLatin1String("hex1m")) {
            const PattwickDocument document = documentWith(QString(), hexLine(1024 * 1024));
            openClickAndType("hex1m", "Opening a document whose source is one line of 1 MiB of hex digits",
                             meter, queue, save(document, "hex1m"), document, false, runs, 30);
        } else if (name == QLatin1String("x3")) {
            const QString source = QString(100000, QLatin1Char('x')) + QLatin1Char('\n') +
                                   QString(100000, QLatin1Char('x')) + QLatin1Char('\n') +
                                   QString(100000, QLatin1Char('x'));
            const PattwickDocument document = documentWith(QString(), source);
            const QString file = save(document, "x3");
            std::vector<Figures> opens, clicks, keys;
            for (int i = 0; i < runs; ++i) {
                Figures opened, clicked, typed;
                Wnd_Main *w = openDocument("x3-open", meter, queue, file, document, false, opened);
                if (!w)
                    continue;
                opens.push_back(opened);
                clickIntoSource("x3-click", meter, w, false, clicked);
                clicks.push_back(clicked);
                EF_Searchable *field = w->fldSource;
                const qsizetype before = field->TextView().size();
                measureStep(
                    "x3-key", meter, [&] { typeKey(field, QLatin1Char('a')); },
                    [&] { return field->TextView().size() == before + 1 && searchComplete(w, false); },
                    typed);
                keys.push_back(typed);
                closeWindow(w);
            }
            printMedians("Opening a document whose source is three lines of 100K x", opens, kOpenLines);
            printMedians("  the first click into the line", clicks,
                         {{"longest", "longest pass from the click on, ms (goal <= 100)"}});
            printMedians("  a key typed inside the line", keys,
                         {{"longest", "longest pass from the key on, ms (goal <= 100)"}});
        } else if (name == QLatin1String("min10") || name == QLatin1String("min50")) {
            const bool ten = name == QLatin1String("min10");
            const PattwickDocument document =
                documentWith(QStringLiteral("\\w+"), minifiedLine((ten ? 10 : 50) * 1024 * 1024));
            openClickAndType(
                ten ? "min10" : "min50",
                ten ? "Opening a document whose source is one line of 10 MB of minified code (\\w+)"
                    : "Opening a document whose source is one line of 50 MB of minified code (\\w+)",
                meter, queue, save(document, ten ? "min10" : "min50"), document, true, runs, ten ? 50 : 100);
        } else if (name == QLatin1String("min17") || name == QLatin1String("marks1m")) {
            const bool code = name == QLatin1String("min17");
            const PattwickDocument document =
                code ? documentWith(QStringLiteral("\\w+"), minifiedLine(1700 * 1024))
                     : documentWith(QString(), markedWordsLine(1024 * 1024));
            openClickAndType(
                code ? "min17" : "marks1m",
                code ? "Opening a document whose source is one line of 1.7 MB of minified code (\\w+)"
                     : "Opening a document whose source is one line of 1 MiB of words with combining marks",
                meter, queue, save(document, code ? "min17" : "marks1m"), document, code, runs, 30);
        } else if (name == QLatin1String("gestures")) {
            // The moves and selections of the goals on each of the three long lines.
            const PattwickDocument min17 = documentWith(QStringLiteral("\\w+"), minifiedLine(1700 * 1024));
            gesturesInLongLine("min17", "Keys and the mouse in one line of 1.7 MB of minified code (\\w+)",
                               meter, queue, save(min17, "min17g"), min17, true, runs);
            const PattwickDocument hex = documentWith(QString(), hexLine(1024 * 1024));
            gesturesInLongLine("hex1m", "Keys and the mouse in one line of 1 MiB of hex digits", meter, queue,
                               save(hex, "hex1mg"), hex, false, runs);
            const PattwickDocument marks = documentWith(QString(), markedWordsLine(1024 * 1024));
            gesturesInLongLine("marks1m",
                               "Keys and the mouse in one line of 1 MiB of words with combining marks", meter,
                               queue, save(marks, "marks1mg"), marks, false, runs);
        } else if (name == QLatin1String("line17click")) {
            QString source = generateText(1700 * 1024, 0);
            source.replace(QLatin1Char('\n'), QLatin1Char(' '));
            PattwickDocument document = documentWith(QStringLiteral("\\w+"), source);
            document.Replace = QStringLiteral("<$0>");
            const QString file = save(document, "line17click");
            std::vector<Figures> opens, clicks, replaces;
            for (int i = 0; i < runs; ++i) {
                Figures opened, clicked, replaced;
                Wnd_Main *w = openDocument("line17click-open", meter, queue, file, document, true, opened);
                if (!w)
                    continue;
                opens.push_back(opened);
                clickIntoSource("line17-click", meter, w, true, clicked);
                clicks.push_back(clicked);
                QWidget *button = w->btnMode(1);
                measureStep(
                    "line17-replace", meter, [&] { clickAt(button, button->rect().center()); },
                    [&] {
                        // The replaced text in (each match gains two characters) and coloured.
                        const qsizetype full = source.size() + 2 * qsizetype(w->MatchList().size());
                        return w->IsReplaceMode() && searchComplete(w) &&
                               w->fldReplaced->TextView().size() == full &&
                               !w->tmrUpdateReplacedHighlighting->isActive();
                    },
                    replaced);
                replaces.push_back(replaced);
                closeWindow(w);
            }
            printMedians("Opening the one-line 1.7 MB document (\\w+, a replacement)", opens, kOpenLines);
            printMedians("  the first click into its source", clicks,
                         {{"longest", "longest pass from the click on, ms (goal <= 100)"}});
            printMedians("  Replace mode over it", replaces,
                         {{"longest", "longest pass from the button's click on, ms (goal <= 100)"}});
        } else if (name == QLatin1String("x50m") || name == QLatin1String("nul256")) {
            const bool x = name == QLatin1String("x50m");
            const QString source =
                QString(x ? 50 * 1024 * 1024 : 256 * 1024 * 1024 - 1, x ? QLatin1Char('x') : QChar(0));
            const PattwickDocument document = documentWith(QString(), source);
            const QString file = save(document, x ? "x50m" : "nul256");
            // A GUI thread held for good is reported from outside it.
            std::atomic<bool> served{false};
            std::thread watchdog([&] {
                for (int i = 0; i < 1200 && !served; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!served) {
                    std::printf("RUN %s close not served within 120 s\n", x ? "x50m" : "nul256");
                    std::fflush(stdout);
                    std::_Exit(3);
                }
            });
            const QSet<Wnd_Main *> windows = openWindows();
            const double started = nowMs();
            queue.QueueDocumentForOpening(file);
            QPointer<Wnd_Main> w;
            double asked = 0;
            QTimer::singleShot(3000, qApp, [&] {
                asked = nowMs();
                const QSet<Wnd_Main *> now = openWindows() - windows;
                if (!now.isEmpty()) {
                    w = *now.begin();
                    w->SetIsDirty(false);
                    w->close();
                }
            });
            BenchWindow::RunUntil([&] { return asked > 0 && !w; });
            served = true;
            watchdog.join();
            std::printf("RUN %s close asked %.0f ms after the open, served %.1f ms later\n",
                        x ? "x50m" : "nul256", asked - started, nowMs() - asked);
            std::fflush(stdout);
            Figures opened;
            if (Wnd_Main *shown = openDocument(x ? "x50m-open" : "nul256-open", meter, queue, file, document,
                                               false, opened)) {
                std::printf("  longest pass once the text is in: see longest vs longestLoading below\n");
                Figures after;
                measureStep(
                    x ? "x50m-shown" : "nul256-shown", meter, [] {}, [] { return true; }, after);
                Figures clicked;
                clickIntoSource(x ? "x50m-click" : "nul256-click", meter, shown, false, clicked);
                closeWindow(shown);
            }
            printMedians(x ? "One line of 50 MiB of x" : "256 MiB of NULs", {opened}, kOpenLines);
        } else if (selectionCase(name, runs, meter, queue, save, editCase)) {
        } else if (copyPasteCase(name, runs, meter, queue, save)) {
        } else if (name == QLatin1String("huge")) {
            QString source = generateText(100 * 1024 * 1024, 0);
            source.replace(QLatin1Char('\n'), QLatin1Char(' '));
            openCase("huge", "Opening a 100 MB document on one line (\\w+)",
                     documentWith(QStringLiteral("\\w+"), source));
        } else if (name == QLatin1String("replaced200")) {
            QString source = generateText(200000, 0);
            source.replace(QLatin1Char('\n'), QLatin1Char(' '));
            source.truncate(200000);
            PattwickDocument document = documentWith(QStringLiteral("[A-Z]+"), source);
            document.Replace = QStringLiteral("$0");
            document.DoReplace = true;
            const QString file = save(document, "replaced200");
            struct Walk {
                const char *name;
                const char *title;
                int key;
                bool down;
                int limit;
            };
            const Walk walks[] = {
                {"pageup", "Page Up from the end to the start", Qt::Key_PageUp, false, 100000},
                {"pagedown", "Page Down from the start to the end", Qt::Key_PageDown, true, 100000},
                {"up", "300 presses of Up from the end", Qt::Key_Up, false, 300},
                {"down", "300 presses of Down from the start", Qt::Key_Down, true, 300},
            };
            std::map<std::string, std::vector<Figures>> results;
            for (int i = 0; i < runs; ++i) {
                Figures opened;
                Wnd_Main *w = openDocument("replaced200-open", meter, queue, file, document, true, opened);
                if (!w)
                    continue;
                BenchWindow::RunUntil(
                    [&] { return w->fldReplaced->TextLength() == w->fldSource->TextLength(); });
                for (const Walk &walk : walks) {
                    Figures f;
                    pressInReplaced(walk.name, meter, w, walk.key, walk.down, walk.limit, f);
                    results[walk.name].push_back(f);
                }
                closeWindow(w);
            }
            for (const Walk &walk : walks)
                printMedians((std::string("A 200,000-character replaced line: ") + walk.title).c_str(),
                             results[walk.name],
                             {{"longest", "longest pass of a press, ms"},
                              {"presses", "presses (the last stops at the far line)"},
                              {"stuck", "runs stopped short of the far line"}});
        } else if (name == QLatin1String("edit10")) {
            const PattwickDocument document = documentWith(QString(), generateText(10 * 1024 * 1024 + 1, 0));
            const qsizetype size = document.Source->size();
            const auto ctrl = Qt::ControlModifier;
            const std::vector<Edit> edits = {
                {"cut", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, 0},
                {"undo", {{Qt::Key_Z, ctrl}}, size},
                {"redo", {{Qt::Key_Z, ctrl | Qt::ShiftModifier}}, 0},
                {"undo2", {{Qt::Key_Z, ctrl}}, size},
                {"cutAgain", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, 0},
                {"paste", {{Qt::Key_V, ctrl}}, size},
                {"typeOver", {{Qt::Key_A, ctrl}, {Qt::Key_Q, Qt::NoModifier}}, 1},
                {"undo3", {{Qt::Key_Z, ctrl}}, size}};
            printMedians("Editing a 10 MB source as a whole, by keys (no pattern)",
                         editCase("edit10", document, edits),
                         {{"cut", "Select All, Cut: longest pass, ms (goal <= 100)"},
                          {"undo", "Undo: longest pass, ms (goal <= 100)"},
                          {"redo", "Redo: longest pass, ms (goal <= 100)"},
                          {"undo2", "Undo again: longest pass, ms (goal <= 100)"},
                          {"paste", "Paste of 10 MB: longest pass, ms (goal <= 100)"},
                          {"typeOver", "Select All, a letter typed over it: longest pass, ms"},
                          {"undo3", "Undo of that: longest pass, ms"}});
        } else if (name == QLatin1String("load60")) {
            const QString large = generateText(60 * 1024 * 1024 + 1, 0);
            const QString sourceFile = home.filePath(QStringLiteral("load60.txt"));
            {
                QFile out(sourceFile);
                if (!out.open(QIODevice::WriteOnly) || out.write(large.toUtf8()) < 0)
                    return 3;
            }
            DialogSeams::SetFileDialogResponder(
                [&](const DialogSeams::FileDialogRequest &) { return sourceFile; });
            const auto ctrl = Qt::ControlModifier;
            const std::vector<Edit> edits = {
                {"load", {{Qt::Key_End, Qt::NoModifier}, {Qt::Key_L, ctrl}}, large.size()},
                {"undoLoad", {{Qt::Key_Z, ctrl}}, 5},
                {"redoLoad", {{Qt::Key_Z, ctrl | Qt::ShiftModifier}}, large.size()}};
            printMedians("Load Source of a 60 MB file by keys, then Undo and Redo (no pattern)",
                         editCase("load60", documentWith(QString(), QStringLiteral("short")), edits),
                         {{"load", "Load Source: longest pass, ms"},
                          {"undoLoad", "Undo: longest pass, ms"},
                          {"redoLoad", "Redo: longest pass, ms"}});
            DialogSeams::SetFileDialogResponder({});
        } else {
            std::printf("unknown case %s\n", qPrintable(name));
            return 2;
        }
    }
    return 0;
}
