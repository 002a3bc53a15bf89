/*
 * Checks the action M_PatternKeys::ForKey gives for a key press, described by its character, its
 * key name and the state of Control, Shift and Alt. A table pairs each press with the default
 * action, a caret move to the start or end, or a text to insert, and the loop compares the kind
 * and the text separately.
 */
#include "editors/M_PatternKeys.h"

#include <gtest/gtest.h>

TEST(M_PatternKeys, ForKey)
{
    using A = M_PatternKeys::Action;
    // The value-initialized Action, expected for plain letters, arrows and an empty key alike.
    const A pass{};
    const A toStart{A::CaretToStart, {}};
    const A toEnd{A::CaretToEnd, {}};
    // A doubled backslash in a row is one in the string: "\\x20" stands for four characters that
    // spell an escape, while "\t" is a real tab.
    const auto typed = [](const QString &text) { return A{A::Insert, text}; };
    struct Case {
        const char *label;
        QString key;
        QString keyName;
        bool control, shift, alt;
        A expected;
    };
    // Character 1 comes from both Home and Control-A, so the character alone can't decide: one
    // moves the caret, the other types \cA. Shift swaps the line break escapes: Control-Return
    // gives \r and with Shift \n, but Alt-Enter gives \n and with Shift \r. Control-Tab types the
    // escape, and with Shift the tab itself.
    const Case cases[] = {
        {"letter", "a", "A", false, false, false, pass},
        {"character outside the BMP", QStringLiteral("\U0001F600"), "", false, false, false, pass},
        {"no key", "", "", false, false, false, pass},
        {"help", QString(QChar(5)), "Help", false, false, false, typed("\\x7F")},
        {"backspace", QString(QChar(8)), "Delete", false, false, false, pass},
        {"forward delete", QString(QChar(127)), "Del", false, false, false, pass},
        {"home", QString(QChar(1)), "Home", false, false, false, toStart},
        {"page up", QString(QChar(11)), "PageUp", true, false, false, toStart},
        {"control-A is not home", QString(QChar(1)), "A", true, false, false, typed("\\cA")},
        {"end", QString(QChar(4)), "End", false, false, false, toEnd},
        {"page down", QString(QChar(12)), "PageDown", false, false, false, toEnd},
        {"left arrow", QString(QChar(28)), "Left", false, false, false, pass},
        {"down arrow", QString(QChar(31)), "Down", false, false, false, pass},
        {"return", QString(QChar(13)), "Return", false, false, false, pass},
        {"control-return", QString(QChar(13)), "Return", true, false, false, typed("\\r")},
        {"control-shift-return", QString(QChar(13)), "Return", true, true, false, typed("\\n")},
        {"keypad enter", QString(QChar(3)), "Enter", false, false, false, typed(QString(QChar(3)))},
        {"alt-enter", QString(QChar(3)), "Enter", false, false, true, typed("\\n")},
        {"alt-shift-enter", QString(QChar(3)), "Enter", false, true, true, typed("\\r")},
        {"space", " ", "Space", false, false, false, pass},
        {"control-space", " ", "Space", true, false, false, typed("\\x20")},
        {"control-shift-space", " ", "Space", true, true, false, pass},
        {"no-break space with control", QString(QChar(0xA0)), "", true, false, false, typed("\\x20")},
        {"tab", "\t", "Tab", false, false, false, pass},
        {"control-tab", "\t", "Tab", true, false, false, typed("\\t")},
        {"control-shift-tab", "\t", "Tab", true, true, false, typed("\t")},
        {"escape", QString(QChar(27)), "Escape", false, false, false, typed("\\x1B")},
        {"line feed", "\n", "", false, false, false, typed("\\n")},
        // A form feed is Page Down's character: only with Control is it typed as its escape.
        {"form feed", "\f", "", false, false, false, toEnd},
        {"control form feed", "\f", "", true, false, false, typed("\\f")},
    };
    for (const Case &c : cases) {
        const A action = M_PatternKeys::ForKey(c.key, c.keyName, c.control, c.shift, c.alt);
        EXPECT_EQ(action.kind, c.expected.kind) << c.label;
        // Caret moves expect an empty text, so one that also carried something to insert would
        // fail here.
        EXPECT_EQ(action.text, c.expected.text) << c.label;
    }
}
