// The replaced-text view against the ordinary read-only field it stands in for: the same keys and
// mouse gestures, run on both holding the same text at the same size and font, must leave the
// same caret, selection, first visible line and (on X11) primary selection.
#include "editors/EF_OwnerTextView.h"
#include "editors/LongLines.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct ViewProbe : EF_OwnerTextView {
    using EF_OwnerTextView::SelectionU16;
    using EF_OwnerTextView::SetSelectionU16;
};

struct FieldProbe : EF_Special_Styled {
    using EF_Special_Styled::SetSelectionU16;
    // The position where the topmost visual line on screen starts.
    qsizetype FirstVisiblePosition() const
    {
        const QTextBlock block = firstVisibleBlock();
        const qreal offset = -contentOffset().y();
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            if (layout->lineAt(i).y() >= offset - 0.5)
                return block.position() + layout->lineAt(i).textStart();
        }
        return block.position();
    }
};

// Where the caret, the selection's anchor and the top of the screen are, in the field's positions.
struct Place {
    qsizetype anchor = 0;
    qsizetype position = 0;
    qsizetype top = 0;
    bool operator==(const Place &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Place &p)
{
    return out << "{anchor " << p.anchor << ", caret " << p.position << ", top " << p.top << "}";
}

void setUp(EF_Special_Styled *field)
{
    field->setReadOnly(true);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field->setFont(QFont(QApplication::font().family(), 11));
    field->setFixedSize(340, 230);
}

// The two fields side by side in one window, holding the same text.
struct Pair {
    QWidget window;
    FieldProbe *field = new FieldProbe;
    ViewProbe *view = new ViewProbe;
    QString owned;
    std::vector<qsizetype> pairs; // index of the LF of every CR LF pair

    // With ownAbove, both are editable and hold the text in their documents, and the view lays
    // out, draws and moves through its own lines while one is longer than that.
    explicit Pair(const QString &text, qsizetype ownAbove = 0) : owned(text)
    {
        ensureMainMenuBar();
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(view);
        setUp(field);
        setUp(view);
        if (ownAbove > 0) {
            for (EF_Special_Styled *w :
                 {static_cast<EF_Special_Styled *>(field), static_cast<EF_Special_Styled *>(view)}) {
                w->setReadOnly(false);
                w->setTextInteractionFlags(Qt::TextEditorInteraction);
            }
            view->SetLaysOutLinesLongerThan(ownAbove);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        field->SetText(text);
        if (ownAbove > 0) {
            view->SetText(text);
            QApplication::processEvents();
            return;
        }
        view->SetOwnerText(owned);
        view->AppendOwnerText(owned.size());
        for (qsizetype i = 1; i < owned.size(); ++i) {
            if (owned.at(i) == QLatin1Char('\n') && owned.at(i - 1) == QLatin1Char('\r'))
                pairs.push_back(i);
        }
        QApplication::processEvents();
    }

    // A view position in the field's document, whose CR LF pairs are one break each.
    qsizetype toField(qsizetype position) const
    {
        return position - (std::lower_bound(pairs.begin(), pairs.end(), position) - pairs.begin());
    }
    // The view position of a field position (never between the CR and the LF of a pair).
    qsizetype toView(qsizetype position) const
    {
        qsizetype v = position;
        while (toField(v) < position)
            ++v;
        return std::binary_search(pairs.begin(), pairs.end(), v) ? v + 1 : v;
    }
    Place fieldPlace() const
    {
        const QTextCursor c = field->textCursor();
        return {c.anchor(), c.position(), field->FirstVisiblePosition()};
    }
    Place viewPlace() const
    {
        const auto s = view->SelectionU16();
        return {toField(s.anchor), toField(s.position), toField(view->FirstVisiblePosition16())};
    }
    // What each gesture made the X11 primary selection (where the platform has one) and the
    // clipboard.
    QString fieldPrimary;
    QString viewPrimary;
    QString fieldClipboard;
    QString viewClipboard;
    void both(const std::function<void(EF_Special_Styled *)> &gesture)
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        const QString untouched = QStringLiteral("(untouched)");
        for (EF_Special_Styled *w :
             {static_cast<EF_Special_Styled *>(field), static_cast<EF_Special_Styled *>(view)}) {
            w->setFocus();
            if (clipboard->supportsSelection())
                clipboard->setText(untouched, QClipboard::Selection);
            gesture(w);
            QApplication::processEvents();
            (w == field ? fieldPrimary : viewPrimary) = clipboard->text(QClipboard::Selection);
            (w == field ? fieldClipboard : viewClipboard) = clipboard->text();
        }
    }
    // The caret's and the anchor's rectangles, as an input method and a context menu opened by a
    // key ask for them, the same in both within a pixel (the view's glyphs may stand a fraction
    // apart, and its top line a pixel lower after some scrolls). Off the screen the ordinary field
    // gives a rough place only (a line far away by a guess): there the view's is off it too.
    void expectSameCaretRects(const std::string &what) const
    {
        for (const Qt::InputMethodQuery query : {Qt::ImCursorRectangle, Qt::ImAnchorRectangle}) {
            const QRectF v = view->inputMethodQuery(query).toRectF();
            const QRectF f = field->inputMethodQuery(query).toRectF();
            const char *which = query == Qt::ImCursorRectangle ? ": the caret's rectangle" : ": the anchor's";
            const qreal height = field->viewport()->height();
            if (f.y() < 0 || f.y() >= height) {
                EXPECT_TRUE(f.y() < 0 ? v.y() < 0 : v.y() >= height)
                    << what << which << ", off the screen at " << f.y() << ", the view's at " << v.y();
                continue;
            }
            EXPECT_TRUE(std::abs(v.x() - f.x()) <= 1 && std::abs(v.y() - f.y()) <= 1 && v.size() == f.size())
                << what << which << " " << v.x() << "," << v.y() << " " << v.width() << "x" << v.height()
                << ", the ordinary field's " << f.x() << "," << f.y() << " " << f.width() << "x"
                << f.height();
        }
    }
};

// One row of the table: a gesture made on both.
struct Gesture {
    const char *name;
    std::function<void(Pair &, EF_Special_Styled *)> run;
    // Drags the text away: on a real display the drag waits for the real mouse button.
    bool dragsText = false;
};

Gesture key(const char *name, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    return {name, [k, modifiers](Pair &, EF_Special_Styled *w) { QTest::keyClick(w, k, modifiers); }};
}

// An Edit menu command chosen from the menu bar.
Gesture menuCommand(const char *name, const char *item)
{
    return {name, [item](Pair &, EF_Special_Styled *) {
                MenuDispatch::EnableMenuItems();
                if (QAction *entry = MainMenuBar::Instance().Lookup(QString::fromLatin1(item)))
                    entry->trigger();
            }};
}

// A modifier, lock or function key pressed and released alone, as a keyboard sends it.
Gesture keyAlone(const char *name, Qt::Key k)
{
    return {name, [k](Pair &, EF_Special_Styled *w) {
                QTest::keyPress(w, k);
                QTest::keyRelease(w, k);
            }};
}

Gesture click(const char *name, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    return {name, [at, modifiers](Pair &, EF_Special_Styled *w) {
                QTest::mouseClick(w->viewport(), Qt::LeftButton, modifiers, at);
            }};
}

Gesture doubleClick(const char *name, QPoint at)
{
    return {name, [at](Pair &, EF_Special_Styled *w) {
                QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, at);
            }};
}

Gesture tripleClick(const char *name, QPoint at)
{
    return {name, [at](Pair &, EF_Special_Styled *w) {
                QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
            }};
}

void moveWithButton(QWidget *viewport, QPoint at)
{
    QCursor::setPos(viewport->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
}

// A double (or, with `third`, triple) click whose last press drags on to `to`.
Gesture clickAndDrag(const char *name, QPoint at, const std::function<QPoint(Pair &)> &to, bool third)
{
    return {name, [=](Pair &pair, EF_Special_Styled *w) {
                const QPoint end = to(pair);
                QWidget *vp = w->viewport();
                QTest::mouseClick(vp, Qt::LeftButton, {}, at);
                QTest::mousePress(vp, Qt::LeftButton, {}, at);
                QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton,
                                Qt::LeftButton, {});
                QApplication::sendEvent(vp, &dbl);
                if (third) {
                    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
                    QTest::mousePress(vp, Qt::LeftButton, {}, at);
                }
                moveWithButton(vp, end);
                QTest::mouseRelease(vp, Qt::LeftButton, {}, end);
            }};
}

Gesture clickAndDrag(const char *name, QPoint at, QPoint to, bool third)
{
    return clickAndDrag(
        name, at, [to](Pair &) { return to; }, third);
}

// A quarter into the first word of the visual line at height y, from the word's start (its right
// in a right-to-left line), as the ordinary field lays it out.
std::function<QPoint(Pair &)> intoFirstWordOfLineAt(int y)
{
    return [y](Pair &pair) {
        QTextCursor c = pair.field->cursorForPosition(QPoint(60, y));
        c.movePosition(QTextCursor::StartOfLine);
        const QRect start = pair.field->cursorRect(c);
        c.movePosition(QTextCursor::EndOfWord);
        const QRect end = pair.field->cursorRect(c);
        return QPoint(start.x() + (end.x() - start.x()) / 4, start.center().y());
    };
}

// Selects as the window selects a match (a fraction of the way into the text) and scrolls it
// into view.
Gesture selectAndShow(const char *name, double fraction)
{
    return {name, [fraction](Pair &pair, EF_Special_Styled *w) {
                const qsizetype from =
                    qsizetype(double(pair.field->document()->characterCount() - 1) * fraction);
                const qsizetype to =
                    std::min<qsizetype>(from + 5, pair.field->document()->characterCount() - 1);
                if (w == pair.view)
                    pair.view->SetSelectionU16(pair.toView(from), pair.toView(to));
                else
                    pair.field->SetSelectionU16(from, to);
                w->ScrollSelectionIntoView();
            }};
}

Gesture wheel(const char *name, int notches)
{
    return {name, [notches](Pair &, EF_Special_Styled *w) {
                const QPointF at(60, 60);
                QWheelEvent event(at, w->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(w->viewport(), &event);
            }};
}

// Presses in the selection and drags it (a drag of the text, which nothing takes) to `to`.
Gesture dragSelection(const char *name, QPoint from, QPoint to)
{
    return {name,
            [=](Pair &, EF_Special_Styled *w) {
                QTest::mousePress(w->viewport(), Qt::LeftButton, {}, from);
                moveWithButton(w->viewport(), to);
                QTest::mouseRelease(w->viewport(), Qt::LeftButton, {}, to);
            },
            true};
}

// Presses at `from`, drags past the top (up) or bottom edge until the view has scrolled to its
// end, comes back to `to` and lets go there.
Gesture dragPastEdge(const char *name, QPoint from, bool up, QPoint to)
{
    return {name, [=](Pair &, EF_Special_Styled *w) {
                QWidget *vp = w->viewport();
                QScrollBar *bar = w->verticalScrollBar();
                QTest::mousePress(vp, Qt::LeftButton, {}, from);
                moveWithButton(vp, QPoint(from.x(), up ? -150 : vp->height() + 150));
                QTRY_VERIFY_WITH_TIMEOUT(up ? bar->value() == bar->minimum() : bar->value() == bar->maximum(),
                                         10000);
                moveWithButton(vp, to);
                QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
            }};
}

// Every row of the table, in order, on one text.
std::vector<Gesture> table()
{
    using Q = Qt::KeyboardModifier;
    const auto shift = Qt::KeyboardModifiers(Q::ShiftModifier);
    const auto ctrl = Qt::KeyboardModifiers(Q::ControlModifier);
    const auto ctrlShift = ctrl | shift;
    return {
        click("click", {40, 12}),
        key("Right", Qt::Key_Right),
        key("Shift+Right", Qt::Key_Right, shift),
        key("Right collapses", Qt::Key_Right),
        key("Shift+Left", Qt::Key_Left, shift),
        key("Left collapses", Qt::Key_Left),
        key("Left", Qt::Key_Left),
        key("Ctrl+Right", Qt::Key_Right, ctrl),
        key("Ctrl+Right again", Qt::Key_Right, ctrl),
        key("Ctrl+Shift+Right", Qt::Key_Right, ctrlShift),
        key("Ctrl+Left", Qt::Key_Left, ctrl),
        key("Ctrl+Shift+Left", Qt::Key_Left, ctrlShift),
        key("Down", Qt::Key_Down),
        key("Down again", Qt::Key_Down),
        key("Shift+Down", Qt::Key_Down, shift),
        key("Up", Qt::Key_Up),
        key("Shift+Up", Qt::Key_Up, shift),
        key("Ctrl+Down scrolls", Qt::Key_Down, ctrl),
        key("Ctrl+Up scrolls", Qt::Key_Up, ctrl),
        key("End", Qt::Key_End),
        key("Shift+Home", Qt::Key_Home, shift),
        key("Home", Qt::Key_Home),
        key("Shift+End", Qt::Key_End, shift),
        key("PageDown", Qt::Key_PageDown),
        key("PageDown again", Qt::Key_PageDown),
        key("Shift+PageDown", Qt::Key_PageDown, shift),
        key("PageUp", Qt::Key_PageUp),
        key("Shift+PageUp", Qt::Key_PageUp, shift),
        key("Space scrolls a page", Qt::Key_Space),
        key("Space again", Qt::Key_Space),
        key("Shift+Space scrolls back", Qt::Key_Space, shift),
        key("Ctrl+End", Qt::Key_End, ctrl),
        key("Up at the end", Qt::Key_Up),
        key("Shift+Down to the end", Qt::Key_Down, shift),
        key("Shift+Down on the last line", Qt::Key_Down, shift),
        key("Ctrl+Home", Qt::Key_Home, ctrl),
        key("Shift+Up on the first line", Qt::Key_Up, shift),
        key("Ctrl+Shift+End", Qt::Key_End, ctrlShift),
        key("Ctrl+Home back", Qt::Key_Home, ctrl),
        selectAndShow("a match far down selected and shown", 0.8),
        selectAndShow("a match near it", 0.82),
        selectAndShow("a match further up", 0.3),
        selectAndShow("a match at the start", 0.0),
        click("click further down", {150, 100}),
        click("Shift+click", {90, 40}, shift),
        doubleClick("double click", {70, 60}),
        tripleClick("triple click", {70, 80}),
        clickAndDrag("double click and drag down", {70, 60}, {120, 100}, false),
        clickAndDrag("double click and drag back", {120, 60}, {20, 40}, false),
        clickAndDrag("double click and drag into a word further down", {70, 60}, intoFirstWordOfLineAt(100),
                     false),
        click("Shift+click after it", {150, 110}, shift),
        clickAndDrag("triple click and drag down", {70, 40}, {100, 130}, true),
        click("Shift+click after that", {30, 20}, shift),
        wheel("wheel down", 1),
        wheel("wheel down more", 2),
        click("click after the wheel", {200, 150}),
        wheel("wheel up", -1),
        tripleClick("triple click again", {70, 80}),
        dragSelection("drag the selection away", {70, 80}, {160, 120}),
        key("Ctrl+End before dragging down", Qt::Key_End, ctrl),
        wheel("wheel up from the end", -2),
        dragPastEdge("drag past the bottom edge", {30, 30}, false, {100, 120}),
        key("Ctrl+Home before dragging up", Qt::Key_Home, ctrl),
        wheel("wheel down from the start", 2),
        dragPastEdge("drag past the top edge", {120, 120}, true, {60, 20}),
    };
}

QString repeated(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct Text {
    const char *name;
    QString text;
};

std::vector<Text> texts()
{
    QString words;
    for (int i = 0; words.size() < 45000; ++i)
        words +=
            QStringLiteral("word%1 ").arg(i) + (i % 9 == 0 ? QStringLiteral("(alpha, beta) ") : QString());
    words.truncate(45000);
    QString shortLines;
    for (int i = 0; i < 60; ++i)
        shortLines += QStringLiteral("line %1 has%2 words\r").arg(i).arg(QString(i % 5, QLatin1Char('x')));
    QString wrapped;
    for (int i = 0; i < 12; ++i)
        wrapped += repeated(QStringLiteral("a wrapped paragraph with words of varying length, "), 4 + i % 9) +
                   "\r" + (i % 3 == 0 ? QStringLiteral("short\r\r") : QString());
    QString separators;
    for (int i = 0; i < 20; ++i)
        separators += QStringLiteral("before the separator %1").arg(i) + QChar(0x2028) +
                      QStringLiteral("after it on\u00a0the same paragraph ") + QChar(0x2028) + "\r";
    QString tabs;
    for (int i = 0; i < 40; ++i)
        tabs += QStringLiteral("a\tb\t\tc %1\r\tindented\tcolumns\there\r").arg(i);
    QString crlf;
    for (int i = 0; i < 40; ++i)
        crlf += QStringLiteral("windows line %1 ends in a pair\r\n").arg(i) + (i % 4 == 0 ? "\r\n" : "");
    QString clusters;
    for (int i = 0; i < 40; ++i)
        clusters += QStringLiteral("caf\u00e9 cafe\u0301 ") + QString::fromUcs4(U"\U0001F44D\U0001F3FD ") +
                    QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1F7 ") +
                    QStringLiteral("n\u0303o\u0308 %1 ").arg(i) + (i % 3 == 2 ? "\r" : "");
    QString rtl;
    for (int i = 0; i < 30; ++i)
        rtl +=
            QStringLiteral(
                "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd %1 \u05d6\u05d4 \u05d8\u05e7\u05e1\u05d8 ")
                .arg(i) +
            (i % 2 ? QStringLiteral(
                         "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 mixed "
                         "English words\r")
                   : QStringLiteral("\r"));
    return {
        {"short lines", shortLines},
        {"wrapped long lines", wrapped},
        {"a 45,000-character line", "before\r" + words + "\rafter"},
        {"U+2028", separators},
        {"tabs", tabs},
        {"CR LF", crlf},
        {"emoji and combining marks", clusters},
        {"right-to-left text", rtl},
        {"a few short lines", "ab" + QString::fromUcs4(U"\U0001F600") + "c\rdefgh\r\rlast"},
    };
}

// Ends the test program, naming what did not return in time: a hang of the GUI thread would
// otherwise hang the suite, and no check on that thread could report it.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit) : mLimit(limit), mThread([this] { Watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    // Runs `step` within the limit.
    void Within(const std::string &what, const std::function<void()> &step)
    {
        Arm(what);
        step();
        Arm({});
    }

private:
    void Arm(const std::string &what)
    {
        {
            std::lock_guard lock(mMutex);
            mWhat = what;
            ++mGeneration;
        }
        mChanged.notify_all();
    }
    void Watch()
    {
        std::unique_lock lock(mMutex);
        while (!mStop) {
            if (mWhat.empty()) {
                mChanged.wait(lock);
                continue;
            }
            const auto generation = mGeneration;
            if (!mChanged.wait_for(lock, mLimit, [&] { return mStop || mGeneration != generation; })) {
                std::fprintf(stderr, "did not return within %lld s: %s\n", (long long)mLimit.count(),
                             mWhat.c_str());
                std::abort();
            }
        }
    }

    const std::chrono::seconds mLimit;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mWhat;
    unsigned long mGeneration = 0;
    bool mStop = false;
    std::thread mThread;
};

// Long lines, each between two short ones: words, and digits with no break opportunity.
std::vector<Text> longLines()
{
    QString words;
    for (int i = 0; words.size() < 200000; ++i)
        words += QStringLiteral("word%1 ").arg(i % 1000);
    words.truncate(200000);
    QString digits;
    for (int i = 0; digits.size() < 200000; ++i)
        digits += QString::number(i % 16, 16);
    QString marks;
    for (int i = 0; marks.size() < 200000; ++i)
        marks += i % 7 == 6 ? QStringLiteral(" ") : QStringLiteral("e\u0301");
    marks.truncate(200000);
    return {
        {"a 200,000-character line of words", "before\r" + words + "\rafter"},
        {"a 200,000-character line of hex digits", "before\r" + digits + "\rafter"},
        {"a 200,000-character line of combining marks", "before\r" + marks + "\rafter"},
    };
}

// On a long line (the text's second) the same caret and selection as the ordinary field, and
// within the first three pieces (past them the pieces wrap their own way) the same first visible
// position and caret's rectangles where view is set; the same primary selection; and nothing laid
// the line out whole.
void expectSamePlaceInALongLine(const Pair &pair, const std::string &what, bool view)
{
    const Place viewPlace = pair.viewPlace();
    const Place fieldPlace = pair.fieldPlace();
    if (view && fieldPlace.position < 3 * LongLines::kViewPiece) {
        EXPECT_EQ(viewPlace, fieldPlace) << what;
        if (std::max(fieldPlace.anchor, fieldPlace.position) < 3 * LongLines::kViewPiece)
            pair.expectSameCaretRects(what);
    } else {
        EXPECT_EQ(std::make_pair(viewPlace.anchor, viewPlace.position),
                  std::make_pair(fieldPlace.anchor, fieldPlace.position))
            << what;
    }
    EXPECT_EQ(pair.viewPrimary, pair.fieldPrimary) << what;
    if (pair.view->LaysOutOwnText()) {
        EXPECT_EQ(pair.view->document()->findBlockByNumber(1).layout()->lineCount(), 0) << what;
    }
}

} // namespace

// A line over 64K is wrapped in pieces laid out alone. Every vertical key goes on from each piece
// to the next and back, and a click past the end of a piece's last line stays on that line.
TEST(EF_OwnerTextView_Differential, InLinesOver64KEveryVerticalMoveMovesAndReturns)
{
    QApplication::setCursorFlashTime(0);
    Watchdog watchdog(std::chrono::seconds(60));
    struct Row {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool down;
        bool whole; // through the whole line, else over its first or last three piece edges
    };
    const Row rows[] = {
        {"Down from the start", Qt::Key_Down, {}, true, false},
        {"Up from the end", Qt::Key_Up, {}, false, false},
        {"PageDown from the start", Qt::Key_PageDown, {}, true, true},
        {"PageUp from the end", Qt::Key_PageUp, {}, false, true},
        {"Shift+PageDown from the start", Qt::Key_PageDown, Qt::ShiftModifier, true, false},
        {"Shift+Up from the end", Qt::Key_Up, Qt::ShiftModifier, false, false},
        {"Shift+PageUp from the end", Qt::Key_PageUp, Qt::ShiftModifier, false, false},
    };
    for (const Text &t : longLines()) {
        QWidget window;
        auto *view = new ViewProbe;
        (new QHBoxLayout(&window))->addWidget(view);
        setUp(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString owned = t.text;
        view->SetOwnerText(owned);
        view->AppendOwnerText(owned.size());
        view->setFocus();
        QApplication::processEvents();
        const qsizetype lineStart = owned.indexOf(QLatin1Char('\r')) + 1;
        const qsizetype lineEnd = owned.lastIndexOf(QLatin1Char('\r'));
        const qreal lineHeight = QFontMetricsF(view->font()).height();
        const QWidget *viewport = view->viewport();
        // Puts the visual line holding `at` at the top and clicks past its end: from the end of
        // the text a key's step back to `at` brings its line in from above.
        const auto clickPastEndOfTopLine = [&](const std::string &name, qsizetype at) {
            watchdog.Within(name, [&] {
                QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
                view->SetSelectionU16(at + 1, at + 1);
                QTest::keyClick(view, Qt::Key_Left);
            });
            watchdog.Within(name, [&] {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  QPoint(viewport->width() - 2, int(lineHeight / 2)));
            });
        };
        for (const Row &row : rows) {
            const std::string name = std::string(t.name) + ": " + row.name;
            // From the right end of a line, where each piece's last line ends.
            clickPastEndOfTopLine(name, row.down ? lineStart : lineEnd - 200);
            int presses = 0;
            const qsizetype edges = 3 * 4096 + 200;
            const qsizetype last = row.whole ? (row.down ? lineEnd + 1 : lineStart - 1)
                                             : (row.down ? lineStart + edges : lineEnd - edges);
            for (qsizetype at = view->SelectionU16().position; row.down ? at < last : at > last; ++presses) {
                ASSERT_LT(presses, 10000) << name;
                watchdog.Within(name + ", press " + std::to_string(presses + 1), [&] {
                    QTest::keyClick(view, row.key, row.modifiers);
                    QApplication::processEvents();
                });
                const qsizetype next = view->SelectionU16().position;
                ASSERT_TRUE(row.down ? next > at : next < at)
                    << name << ", press " << presses + 1 << " at " << at;
                at = next;
            }
        }
        // Past the right end of each line near a piece's edge: before the start of the line below.
        for (const qsizetype edge : {1, 2, 24, 48}) {
            const std::string name =
                std::string(t.name) + ": clicks around piece edge " + std::to_string(edge);
            const qsizetype near = lineStart + edge * 4096 - 100;
            clickPastEndOfTopLine(name, near);
            const qsizetype top = view->FirstVisiblePosition16();
            qsizetype lastStart = -1;
            qsizetype lastEnd = -1;
            for (qreal y = 1; y < 8 * lineHeight; y += lineHeight / 3) {
                const auto clickAt = [&](int x) {
                    watchdog.Within(name, [&] {
                        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, int(y)));
                    });
                    return view->SelectionU16().position;
                };
                const qsizetype start = clickAt(1);
                const qsizetype end = clickAt(viewport->width() - 2);
                ASSERT_EQ(view->FirstVisiblePosition16(), top) << name;
                ASSERT_GE(end, start) << name << " at y " << y;
                if (start != lastStart && lastStart >= 0) {
                    EXPECT_LT(lastEnd, start) << name << " at y " << y;
                }
                lastStart = start;
                lastEnd = end;
            }
            EXPECT_GT(lastStart, lineStart + edge * 4096) << name; // the lines clicked go past the edge
        }
    }
}

TEST(EF_OwnerTextView_Differential, EveryGestureLeavesWhatTheOrdinaryFieldLeaves)
{
    QApplication::setCursorFlashTime(0);
    for (const Text &t : texts()) {
        Pair pair(t.text);
        pair.both([](EF_Special_Styled *w) { QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier); });
        ASSERT_EQ(pair.viewPlace(), pair.fieldPlace()) << t.name << ": at the start";
        for (const Gesture &g : table()) {
            if (g.dragsText && QGuiApplication::platformName() != QLatin1String("offscreen"))
                continue;
            pair.both([&](EF_Special_Styled *w) { g.run(pair, w); });
            EXPECT_EQ(pair.viewPlace(), pair.fieldPlace()) << t.name << ": " << g.name;
            pair.expectSameCaretRects(std::string(t.name) + ": " + g.name);
            // The view hands out its owner's CR LF pairs as they are; the document has one break.
            EXPECT_EQ(QString(pair.viewPrimary).replace("\r\n", "\n"), pair.fieldPrimary)
                << t.name << ": " << g.name;
        }
    }
}

namespace
{

// What only an editable field does: keys that edit, and Undo.
std::vector<Gesture> editingTable()
{
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto typed = [](const char *name, const char *text) {
        return Gesture{
            name, [text](Pair &, EF_Special_Styled *w) { QTest::keyClicks(w, QString::fromUtf8(text)); }};
    };
    return {
        click("click", {60, 30}),
        typed("a word typed", "typed"),
        key("Backspace", Qt::Key_Backspace),
        key("Left", Qt::Key_Left),
        key("Delete", Qt::Key_Delete),
        key("Ctrl+Backspace", Qt::Key_Backspace, ctrl),
        key("Ctrl+Delete", Qt::Key_Delete, ctrl),
        key("Return", Qt::Key_Return),
        typed("a line typed after it", "new line"),
        key("Shift+End", Qt::Key_End, Qt::ShiftModifier),
        typed("typed over the selection", "x"),
        key("Down", Qt::Key_Down),
        key("Tab", Qt::Key_Tab),
        key("Ctrl+Z", Qt::Key_Z, ctrl),
        key("Ctrl+Z again", Qt::Key_Z, ctrl),
        key("Ctrl+Shift+Z", Qt::Key_Z, ctrl | Qt::ShiftModifier),
        click("click further down", {150, 150}),
        key("End", Qt::Key_End),
        key("Delete at a line's end", Qt::Key_Delete),
        key("Ctrl+End", Qt::Key_End, ctrl),
        key("Delete at the end", Qt::Key_Delete),
        key("Backspace at the end", Qt::Key_Backspace),
        key("Ctrl+Home", Qt::Key_Home, ctrl),
        key("Backspace at the start", Qt::Key_Backspace),
        typed("typed at the start", "at the start "),
        Gesture{"the middle button (the primary selection pasted where the platform has one)",
                [](Pair &, EF_Special_Styled *w) {
                    QTest::mouseClick(w->viewport(), Qt::MiddleButton, {}, QPoint(90, 70));
                }},
        Gesture{"a text dropped from elsewhere",
                [](Pair &, EF_Special_Styled *w) {
                    QMimeData data;
                    data.setText(QStringLiteral("dropped here"));
                    const QPointF at(120, 90);
                    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
                    QApplication::sendEvent(w->viewport(), &enter);
                    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
                    QApplication::sendEvent(w->viewport(), &move);
                    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                    QApplication::sendEvent(w->viewport(), &drop);
                }},
        // What the text control does at its cursor, right after the caret moved.
        click("a click before a selection", {60, 30}),
        key("Shift+Right", Qt::Key_Right, Qt::ShiftModifier),
        key("Ctrl+X", Qt::Key_X, ctrl),
        click("a click before a paste", {100, 50}),
        key("Ctrl+V", Qt::Key_V, ctrl),
        click("a click before Edit > Delete", {80, 40}),
        click("Shift+click", {130, 60}, Qt::ShiftModifier),
        menuCommand("Edit > Delete", "EditClear"),
        click("a click before Shift+Return", {110, 70}),
        key("Shift+Return", Qt::Key_Return, Qt::ShiftModifier),
        // A key alone after an edit, the view scrolled away from the caret: nothing moves.
        typed("a letter typed before scrolling away", "q"),
        wheel("wheel down from the caret", 2),
        keyAlone("Shift alone", Qt::Key_Shift),
        keyAlone("Control alone", Qt::Key_Control),
        keyAlone("Alt alone", Qt::Key_Alt),
        keyAlone("Caps Lock alone", Qt::Key_CapsLock),
        keyAlone("F5 alone", Qt::Key_F5),
        keyAlone("Escape", Qt::Key_Escape),
        wheel("wheel back up", -2),
        // Edits over a selection, and their undo.
        doubleClick("a double click on a word", {70, 30}),
        key("Delete over the double-clicked word", Qt::Key_Delete),
        key("Delete after it", Qt::Key_Delete),
        doubleClick("a double click on another word", {110, 50}),
        key("Backspace over it", Qt::Key_Backspace),
        doubleClick("a double click once more", {60, 70}),
        typed("a letter over it", "W"),
        key("Shift+Left", Qt::Key_Left, Qt::ShiftModifier),
        key("Shift+Left again", Qt::Key_Left, Qt::ShiftModifier),
        typed("a letter over the two", "v"),
        key("Shift+Down", Qt::Key_Down, Qt::ShiftModifier),
        key("Return over the selection", Qt::Key_Return),
        key("Shift+Right", Qt::Key_Right, Qt::ShiftModifier),
        key("Shift+Right again", Qt::Key_Right, Qt::ShiftModifier),
        key("Ctrl+Delete over the selection", Qt::Key_Delete, ctrl),
        key("Shift+Up", Qt::Key_Up, Qt::ShiftModifier),
        key("Ctrl+Backspace over the selection", Qt::Key_Backspace, ctrl),
        key("Ctrl+Z after the edits over selections", Qt::Key_Z, ctrl),
        key("Ctrl+Z again after them", Qt::Key_Z, ctrl),
        key("Ctrl+Shift+Z after them", Qt::Key_Z, ctrl | Qt::ShiftModifier),
        key("Shift+End before a paste", Qt::Key_End, Qt::ShiftModifier),
        Gesture{"a paste over the selection",
                [](Pair &, EF_Special_Styled *w) {
                    QGuiApplication::clipboard()->setText(QStringLiteral("pasted over"));
                    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                }},
        key("Ctrl+Z after the paste", Qt::Key_Z, ctrl),
        key("Ctrl+Shift+Z after the paste", Qt::Key_Z, ctrl | Qt::ShiftModifier),
        key("Ctrl+Z once more", Qt::Key_Z, ctrl),
        key("Ctrl+Z and once more", Qt::Key_Z, ctrl),
        // Cut and Delete over a selection, their undo and redo; the clipboard they leave.
        doubleClick("a double click before Ctrl+X", {70, 30}),
        key("Ctrl+X over the double-clicked word", Qt::Key_X, ctrl),
        key("Ctrl+Z after Ctrl+X", Qt::Key_Z, ctrl),
        key("Ctrl+Shift+Z after Ctrl+X", Qt::Key_Z, ctrl | Qt::ShiftModifier),
        key("Ctrl+Z after the redo of Ctrl+X", Qt::Key_Z, ctrl),
        doubleClick("a double click before Edit > Cut", {110, 50}),
        menuCommand("Edit > Cut over the double-clicked word", "EditCut"),
        typed("a letter typed after Edit > Cut", "k"),
        key("Ctrl+Z after the letter", Qt::Key_Z, ctrl),
        key("Ctrl+Z after Edit > Cut", Qt::Key_Z, ctrl),
        doubleClick("a double click before Edit > Delete", {60, 70}),
        menuCommand("Edit > Delete over the double-clicked word", "EditClear"),
        key("Ctrl+Z after Edit > Delete", Qt::Key_Z, ctrl),
        key("Ctrl+Shift+Z after Edit > Delete", Qt::Key_Z, ctrl | Qt::ShiftModifier),
        key("Ctrl+V of the cut word", Qt::Key_V, ctrl),
        click("a click before a selection over a line's end", {90, 20}),
        key("Shift+End", Qt::Key_End, Qt::ShiftModifier),
        key("Shift+Right past the line's end", Qt::Key_Right, Qt::ShiftModifier),
        key("Shift+Right again", Qt::Key_Right, Qt::ShiftModifier),
        menuCommand("Edit > Cut of a selection over a line's end", "EditCut"),
        key("Ctrl+Z after that cut", Qt::Key_Z, ctrl),
        key("Shift+Up", Qt::Key_Up, Qt::ShiftModifier),
        menuCommand("Edit > Delete of it", "EditClear"),
        key("Ctrl+Z after that delete", Qt::Key_Z, ctrl),
    };
}

} // namespace

// A field that lays out its own long lines (as the source field does) against the ordinary
// editable field: the same gestures, keys that edit among them, leave the same text, caret,
// selection, first visible line and primary selection. Its limit is set low here, so that the
// lines it lays out are ones the ordinary field lays out whole too.
TEST(EF_OwnerTextView_Differential, AFieldLayingOutItsOwnLinesLeavesWhatTheOrdinaryFieldLeaves)
{
    QApplication::setCursorFlashTime(0);
    std::vector<Gesture> gestures = table();
    for (Gesture &g : editingTable())
        gestures.push_back(std::move(g));
    for (const Text &t : texts()) {
        Pair pair(t.text, 3);
        ASSERT_TRUE(pair.view->LaysOutOwnText()) << t.name;
        pair.both([](EF_Special_Styled *w) { QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier); });
        ASSERT_EQ(pair.viewPlace(), pair.fieldPlace()) << t.name << ": at the start";
        for (const Gesture &g : gestures) {
            if (g.dragsText && QGuiApplication::platformName() != QLatin1String("offscreen"))
                continue;
            pair.both([&](EF_Special_Styled *w) { g.run(pair, w); });
            ASSERT_TRUE(pair.view->Text() == pair.field->Text()) << t.name << ": " << g.name;
            EXPECT_EQ(pair.viewPlace(), pair.fieldPlace()) << t.name << ": " << g.name;
            EXPECT_EQ(pair.viewPrimary, pair.fieldPrimary) << t.name << ": " << g.name;
            EXPECT_EQ(pair.viewClipboard, pair.fieldClipboard) << t.name << ": " << g.name;
            pair.expectSameCaretRects(std::string(t.name) + ": " + g.name);
        }
    }
}

// On a line of 200,000 characters, which the field lays out in pieces and Qt never lays out, the
// gestures near its start (within its first piece, where both wrap alike) leave what they leave
// in the ordinary field, which lays the line out whole.
TEST(EF_OwnerTextView_Differential, OnALongLineTheFieldLeavesWhatTheOrdinaryFieldLeaves)
{
    QApplication::setCursorFlashTime(0);
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const std::vector<Gesture> gestures = {
        click("click", {40, 40}),
        key("Right", Qt::Key_Right),
        key("Shift+End", Qt::Key_End, shift),
        key("Down", Qt::Key_Down),
        key("PageDown", Qt::Key_PageDown),
        key("Shift+PageDown", Qt::Key_PageDown, shift),
        key("PageUp", Qt::Key_PageUp),
        key("Home", Qt::Key_Home),
        Gesture{"typed", [](Pair &, EF_Special_Styled *w) { QTest::keyClicks(w, QStringLiteral("abc ")); }},
        key("Backspace", Qt::Key_Backspace),
        key("Delete", Qt::Key_Delete),
        key("Ctrl+Delete", Qt::Key_Delete, ctrl),
        key("Shift+Left", Qt::Key_Left, shift),
        Gesture{"typed over it",
                [](Pair &, EF_Special_Styled *w) { QTest::keyClicks(w, QStringLiteral("K")); }},
        doubleClick("a double click elsewhere", {160, 20}),
        key("Delete over its word", Qt::Key_Delete),
        clickAndDrag("double click and drag down", {70, 60}, {120, 100}, false),
        click("click further down", {150, 100}),
        click("Shift+click", {90, 40}, shift),
        click("click again", {100, 20}),
        key("Ctrl+Z", Qt::Key_Z, ctrl),
        key("Ctrl+Right over the line's words", Qt::Key_Right, ctrl),
        key("Ctrl+Shift+Left", Qt::Key_Left, ctrl | shift),
    };
    for (const Text &t : longLines()) {
        Pair pair(t.text, LongLines::kViewLaidOutWhole);
        ASSERT_TRUE(pair.view->LaysOutOwnText()) << t.name;
        pair.both([](EF_Special_Styled *w) { QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier); });
        pair.both([](EF_Special_Styled *w) { QTest::keyClick(w, Qt::Key_Down); });
        for (const Gesture &g : gestures) {
            pair.both([&](EF_Special_Styled *w) { g.run(pair, w); });
            ASSERT_TRUE(pair.view->Text() == pair.field->Text()) << t.name << ": " << g.name;
            // A word move over a line of digits goes to its end, where the pieces wrap their own way.
            expectSamePlaceInALongLine(pair, std::string(t.name) + ": " + g.name, true);
        }
    }
}

// Deep in a line of 200,000 characters, where the pieces wrap their own way, the gestures that
// keep the view in the ordinary field keep it here too: the same text, caret and selection, and
// the first visible position moved by as much (by nothing, or by what went in before it).
TEST(EF_OwnerTextView_Differential, DeepInALongLineTheViewStaysWhereTheOrdinaryFieldKeepsIt)
{
    QApplication::setCursorFlashTime(0);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto typed = [](const char *name, const char *text) {
        return Gesture{
            name, [text](Pair &, EF_Special_Styled *w) { QTest::keyClicks(w, QString::fromUtf8(text)); }};
    };
    const auto repeat = [](const char *name, Qt::Key k, int times) {
        return Gesture{name, [k, times](Pair &, EF_Special_Styled *w) {
                           for (int i = 0; i < times; ++i)
                               QTest::keyClick(w, k);
                       }};
    };
    const auto convert = [](const char *name, const char *lineEnding) {
        return Gesture{name, [lineEnding](Pair &, EF_Special_Styled *w) {
                           w->ConvertLineEndingsTo(QString::fromLatin1(lineEnding));
                       }};
    };
    // The caret a few characters into the top line of both (whose lines break elsewhere).
    const auto onTopLine = [](const char *name, qsizetype into) {
        return Gesture{name, [into](Pair &pair, EF_Special_Styled *w) {
                           const qsizetype at = std::max(pair.viewPlace().top, pair.fieldPlace().top) + into;
                           if (w == pair.view)
                               pair.view->SetSelectionU16(at, at);
                           else
                               pair.field->SetSelectionU16(at, at);
                       }};
    };
    const std::vector<Gesture> gestures = {
        onTopLine("the caret on the top line", 0),
        typed("typed", "QQ"),
        key("Ctrl+Z", Qt::Key_Z, ctrl),
        key("Ctrl+Y", Qt::Key_Y, ctrl),
        key("Ctrl+Z again", Qt::Key_Z, ctrl),
        key("Ctrl+Shift+Z", Qt::Key_Z, ctrl | Qt::ShiftModifier),
        onTopLine("the caret on the top line again", 8),
        key("Return on the top line", Qt::Key_Return),
        key("Ctrl+Z after Return", Qt::Key_Z, ctrl),
        onTopLine("the caret on the top line once more", 3),
        key("Ctrl+Tab on the top line", Qt::Key_Tab, ctrl),
        onTopLine("the caret before a word", 12),
        repeat("a run of five Deletes", Qt::Key_Delete, 5),
        key("Ctrl+Z after the Deletes", Qt::Key_Z, ctrl),
        // The document's cursor brought further along the line, the caret before it.
        onTopLine("the caret further along the top line", 40),
        key("Ctrl+Tab there", Qt::Key_Tab, ctrl),
        onTopLine("the caret before a word, before the document's cursor", 12),
        repeat("five Deletes before it", Qt::Key_Delete, 5),
        key("Ctrl+Z after those", Qt::Key_Z, ctrl),
        key("Ctrl+Z after those again", Qt::Key_Z, ctrl),
        // Cut and Delete of a few words there, and their undo and redo.
        onTopLine("the caret before a word before a cut", 12),
        key("Shift+Right", Qt::Key_Right, Qt::ShiftModifier),
        key("Shift+Right again", Qt::Key_Right, Qt::ShiftModifier),
        key("Ctrl+X", Qt::Key_X, ctrl),
        key("Ctrl+Z after Ctrl+X", Qt::Key_Z, ctrl),
        key("Ctrl+Shift+Z after Ctrl+X", Qt::Key_Z, ctrl | Qt::ShiftModifier),
        key("Ctrl+Z after its redo", Qt::Key_Z, ctrl),
        onTopLine("the caret before a word before Edit > Delete", 20),
        key("Shift+Right", Qt::Key_Right, Qt::ShiftModifier),
        key("Shift+Right again", Qt::Key_Right, Qt::ShiftModifier),
        menuCommand("Edit > Delete", "EditClear"),
        key("Ctrl+Z after Edit > Delete", Qt::Key_Z, ctrl),
        key("Ctrl+Y after Edit > Delete", Qt::Key_Y, ctrl),
        onTopLine("the caret before a word before Edit > Cut", 4),
        key("Shift+Right before Edit > Cut", Qt::Key_Right, Qt::ShiftModifier),
        menuCommand("Edit > Cut", "EditCut"),
        key("Ctrl+Z after Edit > Cut", Qt::Key_Z, ctrl),
        convert("Convert Line Endings", "\r\n"),
        convert("Convert Line Endings back", "\r"),
        key("Ctrl+Z after converting", Qt::Key_Z, ctrl),
    };
    // The ordinary field here lays the line out anew after a text set whole, and shows it from
    // wherever its line count then puts its bar: the view keeps its place, as over a text of
    // short lines.
    const auto keepsItsOwnPlace = [](const Gesture &g) {
        return std::string(g.name).find("onvert") != std::string::npos;
    };
    for (const Text &t : longLines()) {
        // In the middle of a piece, and with the top line just past a piece's edge.
        for (const qsizetype into : {qsizetype(102087), qsizetype(25 * LongLines::kViewPiece + 3)}) {
            Pair pair(t.text, LongLines::kViewLaidOutWhole);
            ASSERT_TRUE(pair.view->LaysOutOwnText()) << t.name;
            // The line holding that place at the top of both: brought into view from below.
            const qsizetype deep = t.text.indexOf(QLatin1Char('\r')) + 1 + into;
            pair.both([&](EF_Special_Styled *w) {
                QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
                if (w == pair.view)
                    pair.view->SetSelectionU16(deep + 1, deep + 1);
                else
                    pair.field->SetSelectionU16(deep + 1, deep + 1);
                QTest::keyClick(w, Qt::Key_Left);
            });
            for (const Gesture &g : gestures) {
                const Place viewBefore = pair.viewPlace();
                const Place fieldBefore = pair.fieldPlace();
                pair.both([&](EF_Special_Styled *w) { g.run(pair, w); });
                ASSERT_TRUE(pair.view->Text() == pair.field->Text()) << t.name << ": " << g.name;
                const Place view = pair.viewPlace();
                const Place field = pair.fieldPlace();
                EXPECT_EQ(std::make_pair(view.anchor, view.position),
                          std::make_pair(field.anchor, field.position))
                    << t.name << ": " << g.name;
                if (keepsItsOwnPlace(g)) {
                    EXPECT_EQ(view.top, viewBefore.top) << t.name << " at " << into << ": " << g.name;
                    continue;
                }
                EXPECT_EQ(view.top - viewBefore.top, field.top - fieldBefore.top)
                    << t.name << " at " << into << ": " << g.name << ", the view's top " << viewBefore.top
                    << " -> " << view.top << ", the field's " << fieldBefore.top << " -> " << field.top;
                EXPECT_EQ(pair.viewPrimary, pair.fieldPrimary) << t.name << ": " << g.name;
                EXPECT_EQ(pair.viewClipboard, pair.fieldClipboard) << t.name << ": " << g.name;
            }
        }
    }
}

// A double click on a word longer than a piece (a line of hex digits between two short words)
// selects the whole word, as the ordinary field does, wherever the pieces' edges fall.
TEST(EF_OwnerTextView_Differential, ADoubleClickSelectsAWordOverPieceEdges)
{
    QApplication::setCursorFlashTime(0);
    QString digits;
    for (int i = 0; digits.size() < 100000; ++i)
        digits += QString::number(i % 16, 16);
    Pair pair("ab " + digits + " cd", LongLines::kViewLaidOutWhole);
    ASSERT_TRUE(pair.view->LaysOutOwnText());
    pair.both([&](EF_Special_Styled *w) {
        if (w == pair.view)
            pair.view->SetSelectionU16(50000, 50000);
        else
            pair.field->SetSelectionU16(50000, 50000);
        w->ScrollSelectionIntoView();
    });
    doubleClick("", {150, 110}).run(pair, pair.field);
    doubleClick("", {150, 110}).run(pair, pair.view);
    QApplication::processEvents();
    EXPECT_EQ(pair.fieldPlace().anchor, 3);
    EXPECT_EQ(pair.fieldPlace().position, 100003);
    EXPECT_EQ(std::make_pair(pair.viewPlace().anchor, pair.viewPlace().position),
              std::make_pair(pair.fieldPlace().anchor, pair.fieldPlace().position));
}

namespace
{

// Where the context menu a gesture opens shows, relative to the widget; none where none opens.
std::optional<QPoint> contextMenuAfter(QWidget *w, const std::function<void()> &gesture)
{
    std::optional<QPoint> at;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            at = w->mapFromGlobal(menu->geometry().topLeft());
            menu->close();
        }
    });
    closer.start(5);
    gesture();
    QApplication::processEvents();
    return at;
}

// The Menu key as a display sends it: the platform asks the window for a context menu from the
// keyboard (which Qt opens at the focus widget's caret rectangle), then the key itself.
void pressMenuKey(QWidget *w)
{
    QWindow *window = w->window()->windowHandle();
    const QPoint global = QCursor::pos();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, window->mapFromGlobal(global), global);
    QApplication::sendEvent(window, &event);
    QTest::keyClick(w, Qt::Key_Menu);
}

} // namespace

// After a click in a text the field lays out itself, an input method told of the click reads the
// caret's rectangle, and the Menu key opens the context menu at the caret and gives the focus
// back when it closes, as in the ordinary field: in a short line where both lay out alike at the
// same place, deep in a long line (where the lines break elsewhere) at the caret each draws.
// There the field answered with its document's cursor, left behind the caret at the line's
// top-left corner. Shift+F10 does what it does in the ordinary field.
TEST(EF_OwnerTextView_Differential, TheMenuKeyOpensTheContextMenuAtTheCaret)
{
    QApplication::setCursorFlashTime(0);
    struct Seen {
        QRectF caret;
        QRectF told; // what the input method read when told of the click
        std::optional<QPoint> menu;
        std::optional<QPoint> shiftF10;
    };
    const auto clickAndOpen = [](Pair &pair, EF_Special_Styled *w, QPoint click, const std::string &name) {
        Seen s;
        // The window active again after the other's menu closed, as a window manager makes it.
        pair.window.activateWindow();
        w->setFocus();
        [&] { QTRY_VERIFY(QGuiApplication::focusObject() == w); }();
        QInputMethod *im = QGuiApplication::inputMethod();
        const QMetaObject::Connection told = QObject::connect(im, &QInputMethod::cursorRectangleChanged,
                                                              [&] { s.told = im->cursorRectangle(); });
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, click);
        QApplication::processEvents();
        QObject::disconnect(told);
        s.caret = w->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        EXPECT_EQ(s.told, im->inputItemTransform().mapRect(s.caret)) << name;
        // The caret where the click put it.
        EXPECT_TRUE(s.caret.top() <= click.y() && click.y() < s.caret.bottom() &&
                    std::abs(s.caret.x() - click.x()) < 12)
            << name << ": the caret's rectangle at " << s.caret.x() << "," << s.caret.y()
            << " after a click at " << click.x() << "," << click.y();
        s.menu = contextMenuAfter(w, [w] { pressMenuKey(w); });
        // Which widget of the window has the focus once the menu is gone. Whether the window is
        // active then is the window system's: offscreen, a popup closed before its own activation
        // arrived takes the activation with it, where a window manager gives it back.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000)) << name;
        if (!w->window()->isActiveWindow())
            w->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::focusWidget() == w; }, 5000))
            << name << ": the focus back after the menu";
        s.shiftF10 = contextMenuAfter(w, [w] {
            QTest::keyPress(w, Qt::Key_Shift);
            QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
            QTest::keyRelease(w, Qt::Key_Shift, Qt::ShiftModifier);
        });
        return s;
    };
    for (const Text &t : longLines()) {
        for (const bool deepIn : {false, true}) {
            Pair pair(t.text, LongLines::kViewLaidOutWhole);
            ASSERT_TRUE(pair.view->LaysOutOwnText()) << t.name;
            pair.window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&pair.window));
            const std::string name =
                std::string(t.name) + (deepIn ? ", deep in the long line" : ", its first line");
            // 10,000 characters into the long line, brought into view from below.
            const qsizetype deep = t.text.indexOf(QLatin1Char('\r')) + 1 + 10000;
            pair.both([&](EF_Special_Styled *w) {
                if (!deepIn) {
                    QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
                    return;
                }
                QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
                if (w == pair.view)
                    pair.view->SetSelectionU16(deep, deep);
                else
                    pair.field->SetSelectionU16(deep, deep);
                QTest::keyClick(w, Qt::Key_Left);
            });
            const QPoint click = deepIn ? QPoint(120, 60) : QPoint(20, 10);
            std::map<EF_Special_Styled *, Seen> seen;
            for (EF_Special_Styled *w : {static_cast<EF_Special_Styled *>(pair.field),
                                         static_cast<EF_Special_Styled *>(pair.view)}) {
                seen[w] =
                    clickAndOpen(pair, w, click, name + (w == pair.view ? ": the view" : ": the field"));
            }
            if (deepIn) {
                // The click was deep in the line in both.
                EXPECT_GT(pair.viewPlace().position, deep - 2000) << name;
                EXPECT_GT(pair.fieldPlace().position, deep - 2000) << name;
            } else {
                EXPECT_EQ(pair.viewPlace(), pair.fieldPlace()) << name;
                pair.expectSameCaretRects(name);
                EXPECT_EQ(seen[pair.view].menu, seen[pair.field].menu) << name;
            }
            for (const auto &[w, s] : seen) {
                ASSERT_TRUE(s.menu.has_value()) << name;
                // At the middle of the caret (Qt takes the viewport's rectangle as the widget's).
                const QPoint caret = s.caret.toRect().center();
                EXPECT_LE((*s.menu - caret).manhattanLength(), 2)
                    << name << (w == pair.view ? ": the view's" : ": the field's") << " menu at "
                    << s.menu->x() << "," << s.menu->y() << ", the caret at " << caret.x() << ","
                    << caret.y();
            }
            EXPECT_EQ(seen[pair.view].shiftF10, seen[pair.field].shiftF10) << name;
        }
    }
}

// What Backspace, Delete, Ctrl+Backspace and typing take and leave in a line the field lays out
// itself, on lines of characters outside the BMP, combining marks, NULs, one letter repeated and
// right-to-left words, against the ordinary field.
TEST(EF_OwnerTextView_Differential, EditingKeysInALongLineOfAnyCharacters)
{
    QApplication::setCursorFlashTime(0);
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    struct Row {
        const char *name;
        QString line;
        qsizetype caret; // into the line
    };
    const Row rows[] = {
        {"characters outside the BMP", smiley.repeated(40000), 2 * 20000},
        {"combining marks", QStringLiteral("e\u0301").repeated(40000), 2 * 20000},
        {"NULs", QString(70000, QChar(0)), 35000},
        {"one letter repeated", QString(70000, QLatin1Char('x')), 35000},
        {"right-to-left words",
         QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ").repeated(7000), 35000},
    };
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const std::vector<Gesture> gestures = {
        key("Backspace", Qt::Key_Backspace),
        key("Backspace again", Qt::Key_Backspace),
        key("Delete", Qt::Key_Delete),
        key("Ctrl+Backspace", Qt::Key_Backspace, ctrl),
        key("Ctrl+Delete", Qt::Key_Delete, ctrl),
        Gesture{"typed", [](Pair &, EF_Special_Styled *w) { QTest::keyClicks(w, QStringLiteral("ab")); }},
        key("Ctrl+Z", Qt::Key_Z, ctrl),
        key("Shift+Left", Qt::Key_Left, Qt::ShiftModifier),
        key("Shift+Left again", Qt::Key_Left, Qt::ShiftModifier),
        Gesture{"typed over the selection",
                [](Pair &, EF_Special_Styled *w) { QTest::keyClicks(w, QStringLiteral("c")); }},
        key("Shift+Right", Qt::Key_Right, Qt::ShiftModifier),
        key("Backspace over the selection", Qt::Key_Backspace),
        key("Shift+Right again", Qt::Key_Right, Qt::ShiftModifier),
        key("Delete over the selection", Qt::Key_Delete),
        key("Ctrl+Z after them", Qt::Key_Z, ctrl),
    };
    for (const Row &row : rows) {
        Pair pair("before\r" + row.line + "\rafter", LongLines::kViewLaidOutWhole);
        ASSERT_TRUE(pair.view->LaysOutOwnText()) << row.name;
        const qsizetype at = 7 + row.caret;
        pair.both([&](EF_Special_Styled *w) {
            if (w == pair.view)
                pair.view->SetSelectionU16(at, at);
            else
                pair.field->SetSelectionU16(at, at);
        });
        for (const Gesture &g : gestures) {
            pair.both([&](EF_Special_Styled *w) { g.run(pair, w); });
            ASSERT_TRUE(pair.view->Text() == pair.field->Text()) << row.name << ": " << g.name;
            EXPECT_EQ(std::make_pair(pair.viewPlace().anchor, pair.viewPlace().position),
                      std::make_pair(pair.fieldPlace().anchor, pair.fieldPlace().position))
                << row.name << ": " << g.name;
        }
    }
}

// In a line of 200,000 characters of a text the fields put in whole by a putter (as the source
// field's fill does): the first click and the keys after it, Undo and Redo of typing, of
// Backspaces and of a paste, and of Select All + Delete, leave the same text, caret, selection
// and view as the ordinary field, the text an undo brings back is the one before the step, and
// Qt never lays the long line out.
TEST(EF_OwnerTextView_Differential, UndoAndRedoInALongLineOfALargeTextLeaveWhatTheOrdinaryFieldLeaves)
{
    QApplication::setCursorFlashTime(0);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto typed = [](const char *name, const char *text) {
        return Gesture{
            name, [text](Pair &, EF_Special_Styled *w) { QTest::keyClicks(w, QString::fromUtf8(text)); }};
    };
    struct Row {
        Gesture gesture;
        int sameTextAsBefore = -1; // the row whose text before it this one brings back
        bool wholeText = false;    // the text put in whole: the ordinary field shows it anew
    };
    const std::vector<Row> rows = {
        {click("the first click", {60, 40})},
        {key("Right", Qt::Key_Right)},
        {typed("typed", "xyz")},
        {key("Ctrl+Z", Qt::Key_Z, ctrl), 2},
        {key("Ctrl+Y", Qt::Key_Y, ctrl), 3},
        {click("a click further down", {150, 100})},
        {key("Ctrl+Right", Qt::Key_Right, ctrl)},
        {key("Backspace", Qt::Key_Backspace)},
        {key("Backspace again", Qt::Key_Backspace)},
        {key("Ctrl+Z after the Backspaces", Qt::Key_Z, ctrl)},
        {key("Ctrl+Shift+Z", Qt::Key_Z, ctrl | Qt::ShiftModifier), 9},
        {Gesture{"pasted",
                 [](Pair &, EF_Special_Styled *w) {
                     QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
                     QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                 }}},
        {key("Ctrl+Z after the paste", Qt::Key_Z, ctrl), 11},
        {key("Ctrl+Y after the paste", Qt::Key_Y, ctrl), 12},
        {key("Select All", Qt::Key_A, ctrl)},
        {key("Delete", Qt::Key_Delete), -1, true},
        {key("Ctrl+Z after the Delete", Qt::Key_Z, ctrl), 15, true},
        {key("Ctrl+Y after the Delete", Qt::Key_Y, ctrl), 16, true},
        {key("Ctrl+Z again", Qt::Key_Z, ctrl), 15, true},
        // Cut and Delete of a word, below the putter's size, and their undo and redo.
        {click("a click before a cut", {100, 60})},
        {key("Ctrl+Shift+Right", Qt::Key_Right, ctrl | Qt::ShiftModifier)},
        {key("Ctrl+X", Qt::Key_X, ctrl)},
        {key("Ctrl+Z after Ctrl+X", Qt::Key_Z, ctrl), 21},
        {key("Ctrl+Shift+Z after Ctrl+X", Qt::Key_Z, ctrl | Qt::ShiftModifier), 22},
        {key("Ctrl+Shift+Right before Edit > Delete", Qt::Key_Right, ctrl | Qt::ShiftModifier)},
        {menuCommand("Edit > Delete", "EditClear")},
        {key("Ctrl+Z after Edit > Delete", Qt::Key_Z, ctrl), 25},
        {key("Ctrl+Y after Edit > Delete", Qt::Key_Y, ctrl), 26},
    };
    // As the window's putter does for a text it puts in at once.
    const auto putAtOnce = [](EF_Special_Styled *w) {
        w->SetTextPutter(1 << 16, [w](SplicedText text, std::function<void(bool)> done) {
            w->SetDisableTextChange(true);
            w->SetDisableSelChange(true);
            w->SetText(text.Whole());
            w->SetDisableSelChange(false);
            w->SetDisableTextChange(false);
            done(true);
        });
    };
    for (const Text &t : longLines()) {
        Pair pair(t.text, LongLines::kViewLaidOutWhole);
        ASSERT_TRUE(pair.view->LaysOutOwnText()) << t.name;
        putAtOnce(pair.view);
        putAtOnce(pair.field);
        pair.both([](EF_Special_Styled *w) { QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier); });
        pair.both([](EF_Special_Styled *w) { QTest::keyClick(w, Qt::Key_Down); });
        std::vector<QString> textBefore;
        for (const Row &row : rows) {
            const Gesture &g = row.gesture;
            textBefore.push_back(pair.field->Text());
            pair.both([&](EF_Special_Styled *w) { g.run(pair, w); });
            ASSERT_TRUE(pair.view->Text() == pair.field->Text()) << t.name << ": " << g.name;
            if (row.sameTextAsBefore >= 0) {
                EXPECT_TRUE(pair.view->Text() == textBefore[size_t(row.sameTextAsBefore)])
                    << t.name << ": " << g.name;
            }
            expectSamePlaceInALongLine(pair, std::string(t.name) + ": " + g.name, !row.wholeText);
            EXPECT_EQ(pair.viewClipboard, pair.fieldClipboard) << t.name << ": " << g.name;
        }
    }
}
