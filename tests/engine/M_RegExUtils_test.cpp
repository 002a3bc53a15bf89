/*
 * Checks the regex helpers: the options of a new engine, searching, splitting and collapsing
 * repeated characters. Matching runs on UTF-8 bytes while texts go in and out as QString, so rows
 * with é or an emoji show whether positions and pieces still come out right. A pattern that does
 * not compile, such as a lone parenthesis, gives an empty answer: 0, false or an empty list.
 */
#include "engine/M_RegExUtils.h"
#include "platform/RegExMBS.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(M_RegExUtils, NewRegExHasTheStandardOptions)
{
    const auto re = M_RegExUtils::NewRegEx();
    EXPECT_TRUE(re->CompileOptionCaseLess());
    EXPECT_FALSE(re->CompileOptionDotAll());
    EXPECT_FALSE(re->CompileOptionUngreedy());
    EXPECT_TRUE(re->CompileOptionNewLineAnyCRLF());
    EXPECT_FALSE(re->ExecuteOptionNotEmpty());
    EXPECT_TRUE(re->CompileOptionMultiline());
    EXPECT_TRUE(re->CompileOptionNoUTF8Check());
    EXPECT_TRUE(re->CompileOptionUTF8());
    EXPECT_FALSE(re->IsCompiled());
}

// The start counts bytes from 0, the result from 1, and 0 means not found. An emoji takes four
// bytes, so an x behind it is at 5. An empty pattern finds nothing from a start inside "abc", but
// a start of 5 gives 4, one past the end.
TEST(M_RegExUtils, RegExInStrGivesOneBasedBytePositions)
{
    struct Case {
        int start;
        QString text;
        QString pattern;
        bool caseSensitive;
        int expected;
    };
    const Case cases[] = {
        {0, "aXb", "x", false, 2},
        {0, "aXb", "x", true, 0},
        {0, QStringLiteral("\u00e9x"), "x", false, 3},
        {0, QStringLiteral("\U0001F600x"), "x", false, 5},
        {6, QStringLiteral("\U0001F600xax"), "x", false, 7},
        {3, QStringLiteral("\U0001F600x"), "x", false, 0}, // a start inside a character finds nothing
        {0, "abc", "", false, 0},
        {1, "abc", "", false, 0},
        {5, "abc", "", false, 4},
        {0, "", "a", false, 0},
        {0, "abc", "(", false, 0},
        {0, "abc", "d", false, 0},
        {9, "abc", "a", false, 0},
        {0, "aaa", "a+", false, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_RegExUtils::RegExInStr(c.start, c.text, c.pattern, c.caseSensitive), c.expected)
            << c.start << " " << c.text.toStdString() << " " << c.pattern.toStdString();

    EXPECT_TRUE(
        M_RegExUtils::RegExContains(QStringLiteral(" @\"x"), QStringLiteral("(?i)\\A\\s*@?\""), true));
    EXPECT_FALSE(M_RegExUtils::RegExContains(QStringLiteral("abc"), QStringLiteral("("), false));
    EXPECT_FALSE(M_RegExUtils::RegExContains(QString(), QStringLiteral("a"), false));
}

// A match at the very end leaves an empty last piece, even when matches are kept. An empty text
// gives no pieces at all. An empty pattern cuts between characters, whereas x* also matches at
// both ends of "ab" and so adds an empty piece there.
TEST(M_RegExUtils, SplitByRegExKeepsOrDropsTheMatches)
{
    const QString e = QStringLiteral("\U0001F600");
    struct Case {
        QString text;
        QString pattern;
        bool keep;
        QStringList expected;
    };
    const Case cases[] = {
        {"a,b,,c", ",", false, {"a", "b", "", "c"}},
        {",a,", ",", false, {"", "a", ""}},
        {"a,b", ",", true, {"a,", "b"}},
        {"a,b,", ",", true, {"a,", "b,", ""}},
        {e + "," + e, ",", false, {e, e}},
        {"abc", ";", false, {"abc"}},
        {"abc", "(", false, {}},
        {"a" + e, "", false, {"a", e}},
        {"", ",", false, {}},
        // A pattern matching the empty string still ends.
        {"ab", "x*", false, {"", "a", "b", ""}},
        {"ab", "x*", true, {"", "a", "b", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_RegExUtils::SplitByRegEx(c.text, c.pattern, c.keep), c.expected)
            << c.text.toStdString() << " / " << c.pattern.toStdString() << " keep " << c.keep;
}

// The characters form a set and are taken literally, also ] and the backslash. Case is ignored and
// the first of a run stays, so "aAab" becomes "ab".
TEST(M_RegExUtils, CollapseRepeatsLeavesOneOfEachRun)
{
    const QString e = QStringLiteral("\U0001F600");
    struct Case {
        QString text;
        QString characters;
        QString expected;
    };
    const Case cases[] = {
        {"a   b  c", " ", "a b c"},
        {"x", " ", "x"},
        {"\"\"hi\"\"", "\"", "\"hi\""},
        {"aAab", "a", "ab"},
        {e + e + e + "x" + e, e, e + "x" + e},
        {"a]]b\\\\c", "]\\", "a]b\\c"},
        {"a  b", "", "a  b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_RegExUtils::CollapseRepeats(c.text, c.characters), c.expected) << c.text.toStdString();
}
