#include "menus/M_InsertTokens.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

TEST(M_InsertTokens, IntoSearch)
{
    struct Case {
        QString tag, field;
        int selStart, selLength;
        bool atStart;
        QString text;
        int newStart, newLength;
    };
    const QString s = kSmiley;
    const Case cases[] = {
        // No placeholder: the caret after the text.
        {"\\d", s + "ab", 1, 1, false, "\\d", 3, 0},
        // Placeholders take the selection, which stays selected where the first one stood.
        {"(?:pattern)", "xabcx", 1, 3, false, "(?:abc)", 4, 3},
        {"(?:pattern)", s + "x", 1, 0, false, "(?:pattern)", 4, 7},
        {"(?|(pattern)|(pattern))", s + "ab", 1, 2, false, "(?|(ab)|(ab))", 5, 2},
        {"(?|(pattern)|(pattern))", "", 0, 0, false, "(?|(pattern)|(pattern))", 4, 7},
        {"(?<name>pattern)", "a" + s + "b", 1, 1, false, "(?<name>" + s + ")", 9, 1},
        {"(?#comment)", s, 1, 0, false, "(?#comment)", 4, 7},
        {"(?#comment)", "ab", 0, 2, false, "(?#ab)", 3, 2},
        {"\\p{Xx}", "", 0, 0, false, "\\p{Xx}", 3, 2},
        {"\\p{Xx}", s + "Lu", 1, 2, false, "\\p{Lu}", 4, 2},
        {"\\P{^Xx}", s, 0, 1, false, "\\P{^" + s + "}", 4, 1},
        // "pattern" comes before "Xx", and any letter case counts.
        {"Xx(PATTERN)", "", 0, 0, false, "Xx(PATTERN)", 3, 7},
        {"(?(DEFINE)(?<name>pattern))", "q", 0, 1, false, "(?(DEFINE)(?<name>q))", 18, 1},
        // POSIX classes get brackets unless the caret stands inside an open bracket expression.
        {"[:digit:]", "", 0, 0, false, "[[:digit:]]", 11, 0},
        {"[:digit:]", "[a-z", 4, 0, false, "[:digit:]", 13, 0},
        {"[:digit:]", s + "[a-z]x", 7, 0, false, "[[:digit:]]", 18, 0},
        {"[:alpha:]", "[a[:alpha:]", 11, 0, false, "[[:alpha:]]", 22, 0},
        // With a selection the part in front of it decides, and the class replaces it.
        {"[:space:]", "[" + s + "b]", 1, 2, false, "[:space:]", 10, 0},
        {"[:space:]", "x" + s + "y", 1, 1, false, "[[:space:]]", 12, 0},
        // A class made by filling a placeholder is a class too: bracketed, nothing selected.
        {"[pattern]", ":alpha:", 0, 7, false, "[[:alpha:]]", 11, 0},
        // "{^}": in front of the whole pattern, selected, whatever was selected.
        {"{^}(*UCP)", "a" + s + "c", 1, 1, true, "(*UCP)", 0, 6},
        {"{^}(*UCP)", "", 0, 0, true, "(*UCP)", 0, 6},
    };
    for (const Case &c : cases) {
        const auto r = M_InsertTokens::IntoSearch(c.tag, c.field, c.selStart, c.selLength);
        const std::string label = (c.tag + " in " + c.field).toStdString();
        EXPECT_EQ(r.atPatternStart, c.atStart) << label;
        EXPECT_EQ(r.text, c.text) << label;
        EXPECT_EQ(r.selStart, c.newStart) << label;
        EXPECT_EQ(r.selLength, c.newLength) << label;
    }
}

TEST(M_InsertTokens, IntoReplaceKnowsOnlyThePatternPlaceholder)
{
    struct Case {
        QString tag, field;
        int selStart, selLength;
        QString text;
        int newStart, newLength;
    };
    const Case cases[] = {
        {"$&", kSmiley + "abc", 1, 3, "$&", 3, 0},  {"\\xnn", kSmiley, 1, 0, "\\xnn", 5, 0},
        {"[:digit:]", "", 0, 0, "[:digit:]", 9, 0}, {"{^}x", "ab", 1, 0, "{^}x", 5, 0},
        {"\\p{Xx}", "", 0, 0, "\\p{Xx}", 6, 0},     {"<pattern>", kSmiley, 0, 1, "<" + kSmiley + ">", 1, 1},
        {"<pattern>", "", 0, 0, "<pattern>", 1, 7},
    };
    for (const Case &c : cases) {
        const auto r = M_InsertTokens::IntoReplace(c.tag, c.field, c.selStart, c.selLength);
        const std::string label = (c.tag + " in " + c.field).toStdString();
        EXPECT_FALSE(r.atPatternStart) << label;
        EXPECT_EQ(r.text, c.text) << label;
        EXPECT_EQ(r.selStart, c.newStart) << label;
        EXPECT_EQ(r.selLength, c.newLength) << label;
    }
}

TEST(M_InsertTokens, InsideBracketExpression)
{
    const std::pair<QString, bool> cases[] = {
        {"", false},
        {"abc", false},
        {"[", true},
        {"[a-z", true},
        {"[a-z]", false},
        {"[a-z][", true},
        {"[a-z]" + kSmiley + "[" + kSmiley, true},
        // The first "]" closes, whatever stands between.
        {"[a[:alpha:]", false},
        {"[[", true},
        {"]]", false},
        {"[\r]", false},
    };
    for (const auto &[before, inside] : cases)
        EXPECT_EQ(M_InsertTokens::InsideBracketExpression(before), inside) << before.toStdString();
}

} // namespace
