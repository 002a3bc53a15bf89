/*
 * Checks how the head of a pattern is split into leading directives, the option letters its groups
 * turn on or off, and the rest. ParsePattern hands back all four through reference parameters, so
 * the tests look at what it does to variables that already hold something, including the pattern
 * itself.
 */
#include "code/M_PatternHeader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(M_PatternHeader, SplitsDirectivesOptionLettersAndRest)
{
    struct Case {
        QString pattern;
        // The order within each list counts in the comparison. For (?-m)(?mJ)(?U) the on list is
        // U, m, J: letters of a later group come first, and the earlier -m no longer has a say.
        QStringList directives, on, off;
        QString rest;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    // A head that is not recognised as a whole stays in the rest: (*utf8), (?I) and (?-) are left
    // alone, whereas the empty group (?) is consumed.
    const Case cases[] = {
        {"(*UTF8)(*UCP)(?i)(?-i)abc", {"(*UTF8)", "(*UCP)"}, {}, {"i"}, "abc"},
        {"(?im-sx)abc", {}, {"i", "m"}, {"s", "x"}, "abc"},
        // A directive after an option group is part of the rest.
        {"(?i)(*UTF8)abc", {}, {"i"}, {}, "(*UTF8)abc"},
        {"(?i:abc)", {}, {}, {}, "(?i:abc)"},
        {"(*LIMIT_MATCH=10)abc", {}, {}, {}, "(*LIMIT_MATCH=10)abc"},
        {"abc", {}, {}, {}, "abc"},
        {"", {}, {}, {}, ""},
        {"a\rb\nc", {}, {}, {}, "a\rb\nc"},
        {"(?x)a # one\r\rb # two\n", {}, {"x"}, {}, "a # one\r\rb # two\n"},
        // Every recognised directive, case counts.
        {"(*CR)(*LF)(*CRLF)(*ANYCRLF)(*ANY)(*BSR_ANYCRLF)(*BSR_UNICODE)(*UTF8)(*UCP)(*NO_START_OPT)x",
         {"(*CR)", "(*LF)", "(*CRLF)", "(*ANYCRLF)", "(*ANY)", "(*BSR_ANYCRLF)", "(*BSR_UNICODE)", "(*UTF8)",
          "(*UCP)", "(*NO_START_OPT)"},
         {},
         {},
         "x"},
        {"(*utf8)x", {}, {}, {}, "(*utf8)x"},
        {"(?I)x", {}, {}, {}, "(?I)x"},
        // The last group that names a letter decides; within a group, off wins.
        {"(?i)(?-i)(?i)x", {}, {"i"}, {}, "x"},
        {"(?s-s)x", {}, {}, {"s"}, "x"},
        {"(?-m)(?mJ)(?U)", {}, {"U", "m", "J"}, {}, ""},
        {"(?)(?-)x", {}, {}, {}, "(?-)x"},
        // x (extended) and X (extra) are different options.
        {"(?xX)a", {}, {"x", "X"}, {}, "a"},
        {"(?X-x)a", {}, {"X"}, {"x"}, "a"},
        {"(*UCP)(?s)" + emoji + "(?i)", {"(*UCP)"}, {"s"}, {}, emoji + "(?i)"},
        {"(?i)a" + QString(QChar(0xD800)) + "b", {}, {"i"}, {}, "a" + QString(QChar(0xD800)) + "b"},
    };
    for (const auto &c : cases) {
        // Filled beforehand so that a call which appends, or leaves a list untouched when it finds
        // nothing, fails; for abc all three lists must come back empty.
        QStringList directives{"stale"}, on{"stale"}, off{"stale"};
        QString rest = "stale";
        M_PatternHeader::ParsePattern(c.pattern, directives, on, off, rest);
        const std::string label = c.pattern.toStdString();
        EXPECT_EQ(directives, c.directives) << label;
        EXPECT_EQ(on, c.on) << label;
        EXPECT_EQ(off, c.off) << label;
        EXPECT_EQ(rest, c.rest) << label;
    }
}

TEST(M_PatternHeader, PatternAndRestMayBeOneVariable)
{
    QString text = "(*UTF8)(?i)\U0001F600b";
    QStringList directives, on, off;
    // Here text is both the pattern read and the rest written, so writing the rest before the head
    // has been fully read could destroy the input.
    M_PatternHeader::ParsePattern(text, directives, on, off, text);
    EXPECT_EQ(text, "\U0001F600b");
    EXPECT_EQ(directives, QStringList{"(*UTF8)"});
    EXPECT_EQ(on, QStringList{"i"});
}
