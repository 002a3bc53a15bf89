/*
 * Drives the pattern editor with synthetic key, paste, drop, drag and close events and checks what
 * ends up in its text. The recurring theme is that characters a reader could not see are written
 * as regular expression escapes, while visible text, tabs and line breaks stay as they are. The
 * tests mostly build an EditorWindow, set text and caret, send the events and then compare text,
 * selection and signal counts. Positions count code points, not UTF-16 units. The clipboard, the
 * menu bar singleton and the keyboard modifiers belong to the whole process, so what one test
 * leaves there reaches the next.
 */
#include "editors/EF_Pattern.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

// One code point but two UTF-16 units, so an offset counted in QChars comes out one too high after
// it.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

using PatternWindow = EditorWindow<EF_Pattern>;

// The callers use the result without checking it, so the name has to be one the menu bar knows.
QAction *item(const char *name)
{
    return MainMenuBar::Instance().Lookup(QString::fromLatin1(name));
}

// Delivers the text in a single key press. QTest::keyClicks works one QChar at a time through
// Latin-1 and could not type an emoji, whose surrogate pair has to arrive whole.
void sendText(QWidget *target, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, modifiers, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Enters and then drops, both at pixel (5, 5). sendEvent returns after delivery, so the mime data
// on the stack outlives both events. The target is the viewport, because that is where a scroll
// area receives its drag events.
void drop(QWidget *target, const QString &text)
{
    QMimeData data;
    data.setText(text);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

} // namespace

// With the caret at 3, the end of "ab😀", Ctrl+Space has to leave "ab😀\x20" and the caret at 3 + 4
// = 7.
TEST(EF_Pattern, SpecialKeysAreTypedAsEscapes)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed; // what follows "ab😀" afterwards
    };
    // A doubled backslash here means two typed characters, a single one the real tab or carriage
    // return. Shift swaps the two line-end escapes: Ctrl+Return gives \r and Ctrl+Shift+Return
    // gives \n, while Alt+Enter has them the other way round.
    const Case cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, "\\t"},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "\t"},
        {Qt::Key_Tab, Qt::NoModifier, "\t"},
        {Qt::Key_Return, Qt::ControlModifier, "\\r"},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, "\\n"},
        {Qt::Key_Return, Qt::NoModifier, "\r"},
        {Qt::Key_Enter, Qt::AltModifier, "\\n"},
        {Qt::Key_Enter, Qt::AltModifier | Qt::ShiftModifier, "\\r"},
        {Qt::Key_Space, Qt::ControlModifier, "\\x20"},
        {Qt::Key_Space, Qt::NoModifier, " "},
        {Qt::Key_Escape, Qt::NoModifier, "\\x1B"},
        {Qt::Key_B, Qt::ControlModifier, "\\cB"},
        {Qt::Key_Help, Qt::NoModifier, "\\x7F"},
        {Qt::Key_Left, Qt::NoModifier, ""},
    };
    PatternWindow w;
    for (const Case &c : cases) {
        w.editor->SetText(QStringLiteral("ab") + kSmiley);
        w.editor->SetSelStart(3);
        QTest::keyClick(w.editor, c.key, c.modifiers);
        const QString label = QKeySequence(c.key | c.modifiers).toString();
        EXPECT_EQ(w.editor->Text(), QStringLiteral("ab") + kSmiley + c.typed) << label.toStdString();
        // Left is the one case that moves instead of typing: from 3 to 2, stepping over the emoji
        // as a single character.
        const int caret = c.key == Qt::Key_Left ? 2 : 3 + PositionMap::CodePointLength(c.typed);
        EXPECT_EQ(w.editor->SelStart(), caret) << label.toStdString();
    }
}

TEST(EF_Pattern, CtrlSpaceTypesAnEscapeAsAnX11DisplaySendsIt)
{
    // X11 gives Ctrl+Space the text "\0", not " ".
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString typed;
    };
    // With Control, a NUL text and an empty text both have to give \x20, so the decision cannot
    // rest on the event's text being a space. Adding Shift types nothing at all.
    const Case cases[] = {
        {Qt::ControlModifier, QString(QChar(0)), "\\x20"},
        {Qt::ControlModifier, QString(), "\\x20"},
        {Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0)), ""},
        {Qt::NoModifier, " ", " "},
    };
    PatternWindow w;
    for (const Case &c : cases) {
        w.editor->SetText(kSmiley);
        w.editor->SetSelStart(1);
        // keyClick would derive the text from the key. sendKeyEvent takes it from the case, which
        // is how the NUL and the empty string get in.
        QTest::sendKeyEvent(QTest::Click, w.editor, Qt::Key_Space, c.text, c.modifiers);
        EXPECT_EQ(w.editor->Text(), kSmiley + c.typed) << int(c.modifiers) << " " << c.text.size();
    }
}

// Opening a menu from the keyboard moves the focus to the menu bar before the items are enabled.
// The item states must still describe the editor that had the focus before.
TEST(EF_Pattern, EditMenuOpenedFromTheKeyboardShowsTheFieldsStates)
{
    PatternWindow w;
    QMenuBar *bar = MainMenuBar::Instance().CreateMenuBar(&w.window);
    // As the layout's menu bar, the bar is part of the editor's window, so Alt+E and Alt+F sent to
    // the editor can open its menus.
    w.window.layout()->setMenuBar(bar);
    bar->show();
    QMenu *edit = MainMenuBar::Instance().LookupMenu(QStringLiteral("EditMenu"));
    ASSERT_NE(edit, nullptr);
    w.refocus();
    w.editor->SetText(QString());
    QTest::keyClicks(w.editor, QStringLiteral("a"));
    // Two typed characters and no selection fix the states expected below: there is something to
    // undo, nothing to redo and nothing to copy.
    sendText(w.editor, kSmiley);
    ASSERT_EQ(w.editor->Text(), QStringLiteral("a") + kSmiley);
    ASSERT_EQ(w.editor->SelLength(), 0);

    struct Case {
        const char *label;
        std::function<void()> open;
        QString clipboard;
    };
    const Case cases[] = {
        {"Alt+E", [&] { QTest::keyClick(w.editor, Qt::Key_E, Qt::AltModifier); }, QStringLiteral("clip")},
        {"Alt+E, empty clipboard", [&] { QTest::keyClick(w.editor, Qt::Key_E, Qt::AltModifier); }, QString()},
        {"Alt+F, then Right",
         [&] {
             QTest::keyClick(w.editor, Qt::Key_F, Qt::AltModifier);
             // Right only makes sense once a popup is up to receive it, so wait for the File menu
             // first. The key then moves on to the neighbouring Edit menu.
             QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
             QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
         },
         QStringLiteral("clip")},
    };
    for (const Case &c : cases) {
        QGuiApplication::clipboard()->setText(c.clipboard);
        c.open();
        QTRY_VERIFY(edit->isVisible());
        EXPECT_NE(QApplication::focusWidget(), w.editor) << c.label << ": the bar holds the focus";
        EXPECT_TRUE(item("EditUndoer")->isEnabled()) << c.label;
        EXPECT_EQ(item("EditUndoer")->text(), QStringLiteral("&Undo Typing")) << c.label;
        EXPECT_FALSE(item("EditRedoer")->isEnabled()) << c.label;
        EXPECT_FALSE(item("EditCopy")->isEnabled()) << c.label << ": nothing is selected";
        // Paste depends on the clipboard alone, which is why the same Alt+E case runs once with
        // text and once without.
        EXPECT_EQ(item("EditPaste")->isEnabled(), !c.clipboard.isEmpty()) << c.label;

        // Closed again, the field has the focus back.
        while (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        // Once the last popup is closed the bar itself can still hold the focus, and it takes one
        // more Escape to hand it back. Without that, the next round's keys would start from the
        // bar.
        if (QApplication::focusWidget() == bar)
            QTest::keyClick(bar, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), w.editor);
    }
    // The clipboard outlives this test, so its text is not left for the tests that follow.
    QGuiApplication::clipboard()->clear();
}

TEST(EF_Pattern, HomeAndEndMoveTheCaretAndTypeNothing)
{
    PatternWindow w;
    w.editor->SetText(QStringLiteral("a") + kSmiley + QStringLiteral("b"));
    // Selects the emoji, so Home has to drop a selection as well as move. End then lands on 3, the
    // count of code points in "a😀b", although the string has four UTF-16 units.
    w.editor->Select(1, 1);
    QTest::keyClick(w.editor, Qt::Key_Home);
    EXPECT_EQ(w.editor->SelStart(), 0);
    EXPECT_EQ(w.editor->SelLength(), 0);
    QTest::keyClick(w.editor, Qt::Key_End);
    EXPECT_EQ(w.editor->SelStart(), 3);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("a") + kSmiley + QStringLiteral("b"));
}

// While F1 or Right is down, Ctrl+Space and Ctrl+B must not be turned into escapes. The backslash
// is a sufficient sign, since both escapes, \x20 and \cB, begin with one.
TEST(EF_Pattern, KeysPassWhileAnArrowOrFunctionKeyIsHeld)
{
    PatternWindow w;
    for (const Qt::Key held : {Qt::Key_F1, Qt::Key_Right}) {
        w.editor->SetText(kSmiley);
        QTest::keyPress(w.editor, held);
        QTest::keyClick(w.editor, Qt::Key_Space, Qt::ControlModifier);
        QTest::keyClick(w.editor, Qt::Key_B, Qt::ControlModifier);
        QTest::keyRelease(w.editor, held);
        EXPECT_FALSE(w.editor->Text().contains(QLatin1Char('\\'))) << int(held);
    }
    // Both held keys have been released by now, so the same combination has to type its escape
    // again. This shows that the release is noticed and the editor does not stay in the passing
    // state.
    QTest::keyClick(w.editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(w.editor->Text().endsWith(QStringLiteral("\\x20")));
}

TEST(EF_Pattern, PlainTextModeAndKeyDownHandlersLeaveKeysAlone)
{
    PatternWindow w;
    w.editor->SetIsPattern(false);
    QTest::keyClick(w.editor, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(w.editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(w.editor->Text().contains(QLatin1Char('\\')));

    w.editor->SetIsPattern(true);
    // The handler claims the key through its consumed flag. The editor must then leave the text
    // empty, although Ctrl+Return would otherwise type \r. The second signal argument carries the
    // key's name, here "Return".
    QStringList names;
    QObject::connect(w.editor, &EF_Pattern::patternKeyDown,
                     [&names](const QString &, const QString &keyName, bool *consumed) {
                         names << keyName;
                         *consumed = true;
                     });
    // Removes whatever the plain-text keys above left behind, so the empty text checked below can
    // be put down to the consumed key.
    w.editor->SetText(QString());
    QTest::keyClick(w.editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.editor->Text(), QString());
    EXPECT_EQ(names, QStringList{QStringLiteral("Return")});
}

TEST(EF_Pattern, PasteWritesInvisibleCharactersAsEscapes)
{
    PatternWindow w;
    w.editor->Event_Open();
    w.editor->SetText(QStringLiteral("[]"));
    // Forgets the setup text, so that the undo at the end has just the paste to take back.
    w.editor->ResetUndoHistory();
    w.editor->SetSelStart(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb") + QChar(0x200B) + QStringLiteral("\r\nc") +
                                          QChar(7) + kSmiley + QChar(0xA0));
    QTest::keyClick(w.editor, Qt::Key_V, Qt::ControlModifier);
    // The tab and the no-break space stay, the zero-width space becomes \x{200B}, CR LF collapses
    // to one carriage return and the bell becomes \cG. That makes 18 characters, so after the "["
    // the caret stands at 19.
    const QString pasted = QStringLiteral("a\tb\\x{200B}\rc\\cG") + kSmiley + QChar(0xA0);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[") + pasted + QStringLiteral("]"));
    EXPECT_EQ(w.editor->SelStart(), 1 + PositionMap::CodePointLength(pasted));

    // A single undo must bring back "[]": the paste and its conversion to escapes form one step,
    // and raw control characters must not reappear halfway.
    QTest::keyClick(w.editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[]"));
}

TEST(EF_Pattern, ControlCharactersBecomeEscapesWithTheSelectionKept)
{
    PatternWindow w;
    QSignalSpy changes(w.editor, &EF_Pattern::textChange);
    QSignalSpy colourings(w.editor, &EF_Pattern::colorizeText);
    w.editor->SetText(QStringLiteral("ab") + kSmiley + QStringLiteral("cd"));
    w.editor->Select(3, 2);
    // SetText has already raised both signals, so the counts start again from here.
    changes.clear();
    colourings.clear();

    // Something other than the editor inserts a bell before the selection and one inside it.
    QTextCursor c(w.editor->document());
    c.setPosition(1);
    c.insertText(QString(QChar(7)));
    // Let pending events run before checking, so the conversion may happen inside the insertion or
    // shortly after it.
    QApplication::processEvents();
    EXPECT_EQ(w.editor->Text(), QStringLiteral("a\\cGb") + kSmiley + QStringLiteral("cd"));
    EXPECT_EQ(w.editor->SelText(), QStringLiteral("cd"));
    // The foreign insertion and its rewriting as \cG have to reach listeners as one change and one
    // colouring, not as two of each.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(colourings.count(), 1);

    // The text is now "a\cGb😀cd", with the selection moved from 3 to 6. Position 7 lies between
    // "c" and "d". QTextCursor counts UTF-16 units, so ToUtf16 turns it into 8 because of the
    // emoji.
    c.setPosition(PositionMap::ToUtf16(w.editor->Text(), 7));
    c.insertText(QString(QChar(1)));
    QApplication::processEvents();
    // The new escape falls inside the selection, which therefore grows from two characters to five
    // while its start stays at 6.
    EXPECT_EQ(w.editor->SelText(), QStringLiteral("c\\cAd"));
    EXPECT_EQ(w.editor->SelStart(), 6);

    // Visible text, tabs and line breaks stay; the events come once.
    changes.clear();
    colourings.clear();
    w.editor->SetText(QStringLiteral("x\ty\rz") + QChar(0xA0));
    EXPECT_EQ(w.editor->Text(), QStringLiteral("x\ty\rz") + QChar(0xA0));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(colourings.count(), 1);

    // In a text of nothing else but ASCII too.
    for (const QChar control : {QChar(7), QChar(0x1F), QChar(0x7F)}) {
        // Covers text without any character beyond ASCII. The exact escape is left open: the
        // control character must be gone, and a backslash must stand where it was.
        w.editor->SetText(QStringLiteral("x\ty") + control + QStringLiteral("\rz"));
        EXPECT_FALSE(w.editor->Text().contains(control)) << int(control.unicode());
        EXPECT_TRUE(w.editor->Text().startsWith(QStringLiteral("x\ty\\"))) << int(control.unicode());
    }
}

TEST(EF_Pattern, SwitchingPatternModeRecolours)
{
    PatternWindow w;
    QSignalSpy changes(w.editor, &EF_Pattern::textChange);
    QSignalSpy colourings(w.editor, &EF_Pattern::colorizeText);
    w.editor->SetIsPattern(true);
    // With an empty field neither switch of the mode reports a change. Once there is text,
    // switching the mode back on reports one change and one colouring, although the text itself
    // stays the same.
    EXPECT_EQ(changes.count(), 0);
    w.editor->SetIsPattern(false);
    EXPECT_EQ(changes.count(), 0);
    w.editor->SetText(QStringLiteral("a+"));
    changes.clear();
    colourings.clear();
    w.editor->SetIsPattern(true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(colourings.count(), 1);

    // Open makes every pattern editor a pattern editor again.
    EF_Pattern late(&w.window);
    // The mode is switched off first, so a true result at the end can only come from Event_Open.
    late.SetIsPattern(false);
    late.Event_Open();
    EXPECT_TRUE(late.IsPattern());
}

TEST(EF_Pattern, MenusFollowTheClipboard)
{
    PatternWindow w;
    const QStringList pastes = {
        "EditPaste",           "PastePatternFromJavaScript", "PastePatternFromObjectiveC",
        "PastePatternFromPHP", "PastePatternFromXojo",       "PastePatternFromRuby"};
    // Running the empty round second also leaves the clipboard empty for later tests.
    for (const bool withText : {true, false}) {
        if (withText)
            QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        else
            QGuiApplication::clipboard()->clear();
        // The item states are worked out here, so this has to come after the clipboard has changed
        // and before they are read.
        MenuDispatch::EnableMenuItems();
        for (const QString &name : pastes)
            EXPECT_EQ(item(name.toLatin1())->isEnabled(), withText) << name.toStdString();
        // These stay disabled in both rounds, with text on the clipboard and without.
        EXPECT_FALSE(item("PastePatternFromAppleScript")->isEnabled());
        EXPECT_FALSE(item("ConvertLineEndingsToUnix")->isEnabled());
        EXPECT_FALSE(item("ConvertLineEndingsToWindows")->isEnabled());
        EXPECT_FALSE(item("ConvertLineEndingsToMac")->isEnabled());
    }
}

TEST(EF_Pattern, DroppedCharactersGoThroughEscapeTyping)
{
    PatternWindow w;
    w.editor->SetText(QStringLiteral("ab"));
    drop(w.editor->viewport(), QStringLiteral("x"));
    // Where the character lands depends on which position lies under pixel (5, 5), so the test
    // asks whether it is there and not where.
    EXPECT_TRUE(w.editor->Text().contains(QLatin1Char('x')));
    EXPECT_FALSE(w.editor->HasSavedState());

    w.editor->SetText(QStringLiteral("ab"));
    // U+001B dropped gives \x1B, the same result as pressing Escape.
    drop(w.editor->viewport(), QString(QChar(27)));
    EXPECT_TRUE(w.editor->Text().contains(QStringLiteral("\\x1B")));

    // A longer drop leaves the pattern as it was.
    w.editor->SetText(QStringLiteral("ab"));
    drop(w.editor->viewport(), QStringLiteral("cd") + kSmiley);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("ab"));
    EXPECT_FALSE(w.editor->HasSavedState());
}

TEST(EF_Pattern, ADroppedCaretKeyCharacterLeavesTextAndSelectionAsAtDragEnter)
{
    // Escape typing takes U+0001 and U+0004 as Home and End; dropped, they are no edit and move
    // nothing, wherever they land.
    struct Case {
        QChar dropped;
        int selStart;
        int selLength;
    };
    // The three cases put the caret at the end of "x😀yz", select "😀y", and put the caret at the
    // start. A drop at a fixed pixel can hardly match all three by chance, so the selection has to
    // be restored.
    const Case cases[] = {{QChar(1), 4, 0}, {QChar(4), 1, 2}, {QChar(1), 0, 0}};
    PatternWindow w;
    // Control let go (an earlier test's keys leave it down): with it, the two are typed as \cA, \cD.
    QTest::keyRelease(w.editor, Qt::Key_Control);
    // The modifiers are application state, so a key left down would change the outcome of the
    // drops. Stop here if one still is.
    ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    const QString text = QStringLiteral("x") + kSmiley + QStringLiteral("yz");
    for (const Case &c : cases) {
        w.editor->SetText(text);
        w.editor->Select(c.selStart, c.selLength);
        drop(w.editor->viewport(), QString(c.dropped));
        EXPECT_EQ(w.editor->Text(), text) << int(c.dropped.unicode());
        EXPECT_EQ(w.editor->SelStart(), c.selStart) << int(c.dropped.unicode());
        EXPECT_EQ(w.editor->SelLength(), c.selLength) << int(c.dropped.unicode());
        EXPECT_FALSE(w.editor->HasSavedState());
    }
}

TEST(EF_Pattern, ADragThatLeavesNeverRevertsALaterEdit)
{
    PatternWindow w;
    w.editor->SetText(QStringLiteral("ab"));
    QMimeData data;
    data.setText(QStringLiteral("zz"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.editor->viewport(), &enter);
    // Drag enter makes the editor save its state, and drag leave has to discard it. Were it kept,
    // a later edit could be undone by putting back the text "ab" from before the drag.
    EXPECT_TRUE(w.editor->HasSavedState());
    QDragLeaveEvent leave;
    QApplication::sendEvent(w.editor->viewport(), &leave);
    EXPECT_FALSE(w.editor->HasSavedState());

    w.editor->SetSelStart(2);
    sendText(w.editor, kSmiley);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("ab") + kSmiley);
}

TEST(EF_Pattern, OnlyTheWindowsAcceptedCloseIsTheClose)
{
    // A window that asks first, as a document window with changes does.
    struct AskingWindow : QWidget {
        bool refuse = true;
        void closeEvent(QCloseEvent *event) override { event->setAccepted(!refuse); }
    };
    AskingWindow window;
    // The window owns the editor as its child and deletes it when it goes out of scope.
    auto *editor = new EF_Pattern(&window);
    showFocused(window);
    QSignalSpy closed(editor, &EF_Pattern::closed);

    EXPECT_FALSE(window.close());
    // Gives a signal that comes late the chance to arrive before it is counted, otherwise a count
    // of 0 would prove little.
    drainEvents();
    EXPECT_EQ(closed.count(), 0) << "the close was refused";

    window.refuse = false;
    EXPECT_TRUE(window.close());
    // Counted without draining events first, so closed has to be raised during close() itself.
    EXPECT_EQ(closed.count(), 1);

    // Shown again and hidden without a close: still no second close.
    showFocused(window);
    window.hide();
    drainEvents();
    EXPECT_EQ(closed.count(), 1);
}

TEST(EF_Pattern, ReadingCharacters)
{
    const QStringList chars = {"a", kSmiley, "c"};
    QString first, second, third;
    // Starting from -1 shows that the function writes the zeros itself when there is no character.
    int firstCode = -1, secondCode = -1, thirdCode = -1;
    // Two characters from index 1 fill first and second, leaving third empty with code 0. A
    // negative index, as in the next call, empties all three whatever the count.
    EF_Pattern::pCharsAtPosition(chars, 1, 2, first, second, third, firstCode, secondCode, thirdCode);
    EXPECT_EQ(first + second + third, kSmiley + "c");
    EXPECT_EQ(firstCode, 0x1F600);
    EXPECT_EQ(thirdCode, 0);
    EF_Pattern::pCharsAtPosition(chars, -1, 2, first, second, third, firstCode, secondCode, thirdCode);
    EXPECT_TRUE(first.isEmpty() && second.isEmpty() && third.isEmpty());
    EXPECT_EQ(firstCode + secondCode + thirdCode, 0);

    struct Case {
        int index, count;
        QString expected;
    };
    // A count that runs past the end is cut, so index 2 with count 3 gives "c". Index -1 with
    // count 2 returns the first two characters, but with count 1 it returns nothing.
    const Case cases[] = {{-1, 2, "a" + kSmiley}, {-1, 1, ""}, {2, 3, "c"}, {3, 2, ""}, {0, 0, ""},
                          {1, 1, kSmiley}};
    for (const Case &c : cases)
        EXPECT_EQ(EF_Pattern::pStringAtPos(chars, c.index, c.count), c.expected) << c.index << "," << c.count;
}
