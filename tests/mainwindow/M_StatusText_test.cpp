/*
 * Checks the texts of the status line: numbers, durations, the summary of a search and the message
 * for a failed one. The number formats are tested first because the longer texts are made of them.
 * Every expected string is written out in full, so a change in wording, spacing or line breaks
 * shows up here.
 */
#include "mainwindow/M_StatusText.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace M_StatusText;

TEST(M_StatusText, NumbersUseCommasWhateverTheLocale)
{
    // A locale with other separators must not change the status line.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        double value;
        QString decimal;
    };
    // At most three decimals are kept and at least one is shown. Rounding comes before grouping,
    // so 999.9996 turns into 1,000.0 and gains a comma.
    const Case cases[] = {
        {0, "0.0"},
        {0.0001, "0.0"},
        {1.234, "1.234"},
        {1.2345, "1.235"},
        {0.5, "0.5"},
        {500, "500.0"},
        {3600, "3,600.0"},
        {1234567.25, "1,234,567.25"},
        {999.9996, "1,000.0"},
        {-1.5, "-1.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDecimal(c.value), c.decimal) << c.value;
    EXPECT_EQ(FormatInteger(0), "0");
    EXPECT_EQ(FormatInteger(999), "999");
    EXPECT_EQ(FormatInteger(12345), "12,345");
    EXPECT_EQ(FormatInteger(1234567), "1,234,567");
    EXPECT_EQ(FormatInteger(-1000), "-1,000");
    // The default locale belongs to the whole process, so it must not stay German for later tests.
    QLocale::setDefault(QLocale::c());
}

TEST(M_StatusText, DurationsTakeTheirBestUnit)
{
    struct Case {
        double microseconds;
        QString text;
    };
    // Half a second is the last value shown in milliseconds; one microsecond more switches to
    // seconds. The singular is used for 1.0 only.
    const Case cases[] = {
        {500000, "500.0 ms"},           {500001, "0.5 secs"}, {1000000, "1.0 sec"}, {2500000, "2.5 secs"},
        {3600000000.0, "3,600.0 secs"}, {1234, "1.234 ms"},   {0.1, "0.0 ms"},      {87, "0.087 ms"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MicrosecondsToBestString(c.microseconds), c.text) << c.microseconds;
}

TEST(M_StatusText, TheResultLine)
{
    Result many;
    many.HasSearchText = many.HasSourceText = true;
    many.MatchCount = 12345;
    many.TotalMicroseconds = 1234;
    many.AverageMicroseconds = 0.1;
    EXPECT_EQ(ResultLine(many), "Found: 12,345\nSearch Time: 1.234 ms, Avg: 0.0 ms");

    // With a single match the average would repeat the total, and the line leaves it out.
    Result one = many;
    one.MatchCount = 1;
    one.TotalMicroseconds = one.AverageMicroseconds = 87;
    EXPECT_EQ(ResultLine(one), "Found: 1\nSearch Time: 0.087 ms");

    Result none = many;
    none.MatchCount = 0;
    none.TotalMicroseconds = 0;
    EXPECT_EQ(ResultLine(none), "No match found");

    Result selected = one;
    selected.TotalMicroseconds = 0;
    // Start is stored from 0 and shown from 1, so 0 reads as 1 and 12344 as 12,345. The flag in
    // front gives No Match instead of a position.
    selected.Selected = Result::Selection{false, 0, 3};
    EXPECT_EQ(ResultLine(selected), "Found: 1\nStart: 1, Length: 3");
    selected.Selected = Result::Selection{true, 0, 0};
    EXPECT_EQ(ResultLine(selected), "Found: 1\nNo Match");
    selected.Selected = Result::Selection{false, 12344, 1000};
    EXPECT_EQ(ResultLine(selected), "Found: 1\nStart: 12,345, Length: 1,000");

    Result empty; // no pattern or no source
    EXPECT_EQ(ResultLine(empty), "");
    // The note is added to whatever the line holds, even to nothing, which is why the text begins
    // with a space.
    empty.IncompleteSearch = true;
    EXPECT_EQ(ResultLine(empty), " (INCOMPLETE SEARCH)");
    none.IncompleteSearch = true;
    EXPECT_EQ(ResultLine(none), "No match found (INCOMPLETE SEARCH)");
}

TEST(M_StatusText, ErrorTextsPointIntoThePattern)
{
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    struct Case {
        QString message;
        int code, offset;
        QString pattern, text;
    };
    // The excerpt holds up to five characters, beginning three before the offset but not before
    // the pattern's start. Offset 4 shows characters 1 to 5, with dots on each side where
    // something is cut off. An offset past the end is brought back to the length, so 99 becomes 3.
    // The last two cases show their message alone, without an excerpt, even when an offset is
    // given.
    const Case cases[] = {
        {"Invalid Expression: missing )", -1, 7, "abc(def",
         "Invalid Expression: missing )\nerror starts around char. 7 in search pattern: ...def"},
        {"E", -1, 2, "abcdefghij", "E\nerror starts around char. 2 in search pattern: abcde..."},
        {"E", -1, 99, "abc", "E\nerror starts around char. 3 in search pattern: abc"},
        // A character outside the BMP counts once.
        {"E", -1, 4, smiley + "bcde" + smiley + "g",
         "E\nerror starts around char. 4 in search pattern: ...bcde" + smiley + "..."},
        {"", -5, 0, "abc", "Unknown Error: -5"},
        {"The pattern defines 120 subgroups, but only 99 allowed.", -99999, 3, "abc",
         "The pattern defines 120 subgroups, but only 99 allowed."},
        {"The recursion limit set in Preferences has been exceeded.", -21, 0, "abc",
         "The recursion limit set in Preferences has been exceeded."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SearchErrorText(c.message, c.code, c.offset, c.pattern), c.text) << c.pattern.toStdString();
}
