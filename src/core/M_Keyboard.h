#pragma once

#include <QString>

class QKeyEvent;
class QWidget;

// Keyboard state as the editors ask for it. Qt cannot ask whether a key is down now, so the keys
// are followed from the key events of each tracked widget: a key counts as down from its press
// to its release, while the widget has the focus. Key codes are Qt::Key values (Backtab counts
// as Tab; Shift is its own key); the modifiers seen at a key event count as held keys.
namespace M_Keyboard
{

// Starts following the keys of the widget (idempotent). Events are seen before the widget's own
// handlers, so a key being pressed is down while its press event is handled.
void TrackKeys(QWidget *widget);

// The lowest code of the keys held down in the widget (nullptr: the focus widget), or -1.
int FirstKeyDownCode(const QWidget *widget = nullptr);
// The name of that key ("" when none is down).
QString FirstKeyDownName(const QWidget *widget = nullptr);
// Whether the key of that code is held down in the widget (nullptr: the focus widget).
bool AsyncKeyDown(int code, const QWidget *widget = nullptr);

// The name of a key code: "Return", "Enter" (keypad), "Tab", "Space", "Delete" (backspace),
// "Del" (forward delete), "Help", "Home", "End", "PageUp", "PageDown", "Escape", "Left", "Right",
// "Up", "Down", "Shift", "Control", "Alt", "Meta", "F1"...; letters and digits by themselves.
QString KeyName(int code);
// The key code of an event: Backtab is Tab.
int KeyCode(const QKeyEvent *event);
// The key as the editors' key handling sees it: Return 13, keypad Enter 3, Tab (and Backtab) 9,
// Backspace 8, Delete 127, Escape 27, Home 1, End 4, PageUp 11, PageDown 12, Left 28, Right 29,
// Up 30, Down 31, Control with a letter its control character; otherwise the event's text.
QString KeyText(const QKeyEvent *event);

// The codes of the keys' characters in KeyText (and of the characters typing gives them).
namespace KeyChar
{
enum : int {
    Home = 1,
    Enter = 3,
    End = 4,
    Backspace = 8,
    Tab = 9,
    LineFeed = 10,
    PageUp = 11,
    PageDown = 12,
    Return = 13,
    // The last of the letters' control characters (Ctrl+Z).
    LastControlLetter = 26,
    Escape = 27,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31,
    Space = 32,
    Delete = 127,
    NoBreakSpace = 160,
};
} // namespace KeyChar

// The code point of a key's first character; 0 for an empty key.
int CharCode(const QString &key);

// Modifiers at a key event; the Command modifier is Control here.
bool ControlKey(const QKeyEvent *event);
bool ShiftKey(const QKeyEvent *event);
bool AltKey(const QKeyEvent *event);
bool CommandKey(const QKeyEvent *event);

} // namespace M_Keyboard
