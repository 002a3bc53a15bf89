#pragma once

#include <QString>

// What typing a key does in a pattern field: special keys are typed as pattern escapes, a few
// move the caret, the rest are left to the text control. A pure rule, tested from tables.
namespace M_PatternKeys
{

struct Action {
    enum Kind { Pass, Insert, CaretToStart, CaretToEnd };
    Kind kind = Pass;
    // What Insert types in place of the key.
    QString text;
    bool operator==(const Action &) const = default;
};

// The action of a key in pattern mode. key: the key as the editors see it (M_Keyboard::KeyText);
// keyName: the name of the lowest key held (M_Keyboard::FirstKeyDownName), which tells keys apart
// that give the same character; the modifiers held.
//
// Help types \x7F; Backspace, Delete and the arrows pass; Home and PageUp (or their control
// characters without Control) go to the start, End and PageDown to the end; Control+Return
// types \r (\n with Shift), a plain Return passes; keypad Enter types itself, with Alt \n (\r with
// Shift); Control+Space types \x20; Control+Tab types \t (Shift: the tab itself); any other
// invisible character is typed as its escape (EscapeInvisibles).
Action ForKey(const QString &key, const QString &keyName, bool control, bool shift, bool alt);

} // namespace M_PatternKeys
