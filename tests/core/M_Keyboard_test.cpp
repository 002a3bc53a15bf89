/*
 * Checks which keys count as held, and which names, texts and modifiers the keyboard helpers
 * report. A Probe widget registers itself for tracking and records the helpers' answers from
 * inside its key handler, the moment at which real callers would ask. QTest supplies the presses
 * and releases, so the widget has to be shown and focused before a test begins. Held keys are a
 * state that lasts between events: a release or a loss of focus has to clear it.
 */
#include "core/M_Keyboard.h"
#include "support/TestSupport.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Notes what the keyboard helpers report while the widget handles each key press.
class Probe : public QPlainTextEdit
{
public:
    // Tracking has to be on before the first press, since keys are only known through the events
    // seen.
    Probe() { M_Keyboard::TrackKeys(this); }
    struct Seen {
        QString name, text;
        bool control, shift, alt, command;
    };
    QList<Seen> seen;

protected:
    // The helpers are asked before the base class edits the text. The pressed key must already
    // count as held at this point, otherwise the name would come back empty.
    void keyPressEvent(QKeyEvent *event) override
    {
        seen.append({M_Keyboard::FirstKeyDownName(), M_Keyboard::KeyText(event),
                     M_Keyboard::ControlKey(event), M_Keyboard::ShiftKey(event), M_Keyboard::AltKey(event),
                     M_Keyboard::CommandKey(event)});
        QPlainTextEdit::keyPressEvent(event);
    }
};

} // namespace

TEST(M_Keyboard, KeysAreDownFromPressToReleaseAndTheLowestCodeWins)
{
    Probe probe;
    probe.show();
    probe.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    // -1 stands for no key held, and the matching name is empty.
    EXPECT_EQ(M_Keyboard::FirstKeyDownCode(&probe), -1);
    EXPECT_EQ(M_Keyboard::FirstKeyDownName(&probe), QString());

    QTest::keyPress(&probe, Qt::Key_Return);
    EXPECT_EQ(M_Keyboard::FirstKeyDownCode(&probe), int(Qt::Key_Return));
    QTest::keyPress(&probe, Qt::Key_A);
    // Key_A is 0x41 and Key_Return 0x01000004, so A wins although Return went down first. No
    // widget is passed here, so the one with the focus is used.
    EXPECT_EQ(M_Keyboard::FirstKeyDownCode(), int(Qt::Key_A)) << "the focus widget, lower code of the two";
    // Return is still held; it is only hidden from FirstKeyDownCode by the lower code.
    EXPECT_TRUE(M_Keyboard::AsyncKeyDown(Qt::Key_Return, &probe));
    QTest::keyRelease(&probe, Qt::Key_A);
    EXPECT_EQ(M_Keyboard::FirstKeyDownName(&probe), QStringLiteral("Return"));
    QTest::keyRelease(&probe, Qt::Key_Return);
    EXPECT_EQ(M_Keyboard::FirstKeyDownCode(&probe), -1);
    EXPECT_FALSE(M_Keyboard::AsyncKeyDown(Qt::Key_Return, &probe));

    // A widget never passed to TrackKeys answers as if no key were held.
    QPlainTextEdit untracked;
    EXPECT_EQ(M_Keyboard::FirstKeyDownCode(&untracked), -1);
}

TEST(M_Keyboard, NamesTextsAndModifiersAtTheKeyEvent)
{
    Probe probe;
    probe.show();
    probe.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString name, text;
        bool control, shift, alt;
    };
    // With Control, a letter's text is its place in the alphabet: A gives 1, K gives 11. Those are
    // also the texts of Home and PageUp, so only the name tells them apart. Key_Backspace is named
    // "Delete" and Key_Delete "Del". Backtab reports as Tab with Shift, and the keypad modifier
    // shows in none of the flags.
    const Case cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, "Return", "\r", true, false, false},
        {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, "Enter", "\x03", false, false, true},
        {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, "Tab", "\t", true, true, false},
        {Qt::Key_Tab, Qt::NoModifier, "Tab", "\t", false, false, false},
        {Qt::Key_Space, Qt::ControlModifier, "Space", " ", true, false, false},
        {Qt::Key_Backspace, Qt::NoModifier, "Delete", "\b", false, false, false},
        {Qt::Key_Delete, Qt::NoModifier, "Del", "\x7f", false, false, false},
        {Qt::Key_Help, Qt::NoModifier, "Help", "", false, false, false},
        {Qt::Key_Home, Qt::NoModifier, "Home", "\x01", false, false, false},
        {Qt::Key_End, Qt::NoModifier, "End", "\x04", false, false, false},
        {Qt::Key_PageUp, Qt::NoModifier, "PageUp", "\x0b", false, false, false},
        {Qt::Key_PageDown, Qt::NoModifier, "PageDown", "\x0c", false, false, false},
        {Qt::Key_Left, Qt::NoModifier, "Left", "\x1c", false, false, false},
        {Qt::Key_Down, Qt::NoModifier, "Down", "\x1f", false, false, false},
        {Qt::Key_A, Qt::ControlModifier, "A", "\x01", true, false, false},
        {Qt::Key_K, Qt::ControlModifier, "K", "\x0b", true, false, false},
        {Qt::Key_B, Qt::NoModifier, "B", "b", false, false, false},
        {Qt::Key_Left, Qt::ShiftModifier, "Left", "\x1c", false, true, false},
    };
    for (const auto &c : cases) {
        // Rows share one probe, so entries of the row before must go, or last() could pick up an
        // old one.
        probe.seen.clear();
        QTest::keyClick(&probe, c.key, c.modifiers);
        // QTest presses the modifier keys first; the key itself comes last.
        ASSERT_FALSE(probe.seen.isEmpty()) << c.name.toStdString();
        const Probe::Seen &seen = probe.seen.last();
        EXPECT_EQ(seen.name, c.name);
        EXPECT_EQ(seen.text, c.text) << c.name.toStdString();
        EXPECT_EQ(seen.control, c.control) << c.name.toStdString();
        // The table has no column for command, as it is expected to follow Control.
        EXPECT_EQ(seen.command, c.control) << c.name.toStdString();
        EXPECT_EQ(seen.shift, c.shift) << c.name.toStdString();
        EXPECT_EQ(seen.alt, c.alt) << c.name.toStdString();
        // The click has released the modifiers as well, so nothing may stay held into the next
        // row.
        EXPECT_EQ(M_Keyboard::FirstKeyDownCode(&probe), -1) << "released after " << c.name.toStdString();
    }
}

TEST(M_Keyboard, LosingTheFocusForgetsHeldKeys)
{
    Probe probe;
    QPlainTextEdit other;
    probe.show();
    other.show();
    probe.activateWindow();
    probe.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&probe));
    // Pressed and deliberately not released: only the loss of focus can clear it.
    QTest::keyPress(&probe, Qt::Key_X);
    EXPECT_EQ(M_Keyboard::FirstKeyDownName(&probe), QStringLiteral("X"));
    QFocusEvent focusOut(QEvent::FocusOut);
    // sendEvent delivers at once and to the probe alone, so the result can be checked on the next
    // line without waiting.
    QApplication::sendEvent(&probe, &focusOut);
    EXPECT_EQ(M_Keyboard::FirstKeyDownCode(&probe), -1) << "the release will go to another widget";
}
