/*
 * Checks the line that M_StatisticsLine::For builds for a text, a start and a length: the
 * character at the start with its decimal, hex and octal codes, then the selection, position and
 * total length. Each row is compared as one whole string.
 */
#include "editors/M_StatisticsLine.h"
#include "platform/PositionMap.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(M_StatisticsLine, For)
{
    // The last row expects grouped numbers such as 1,001, so the default locale is fixed instead
    // of taken from the machine.
    QLocale::setDefault(QLocale::c());
    const QString smiley = QStringLiteral("\U0001F600");
    struct Case {
        QString text;
        // Both count characters, not UTF-16 units: in "x", emoji, "y", start 2 is the "y", shown
        // as Pos 3 of Len 3, though the string holds four units.
        int start, length;
        QString expected;
    };
    // Sel appears for a length of 3 but not of 1, and a start at the end of the text leaves only
    // Len.
    const Case cases[] = {
        {"Hello", 0, 0, "[ \"H\" dec: 072 hex: 48 oct: 110 ] Pos: 1 Len: 5"},
        {"Hello", 1, 3, "[ \"e\" dec: 101 hex: 65 oct: 145 ] Sel: 3 Pos: 2 Len: 5"},
        {"Hello", 1, 1, "[ \"e\" dec: 101 hex: 65 oct: 145 ] Pos: 2 Len: 5"},
        {"\tx", 0, 0, "[ \"\\t\" dec: 009 hex: 09 oct: 011 ] Pos: 1 Len: 2"},
        {" x", 0, 0, "[ \"\\s\" dec: 032 hex: 20 oct: 040 ] Pos: 1 Len: 2"},
        {"a\rb", 1, 0, "[ \"\\r\" dec: 013 hex: 0D oct: 015 ] Pos: 2 Len: 3"},
        {"Hello", 5, 0, "Len: 5"},
        {"", 0, 0, "Len: 0"},
        {QString(QChar(8)), 0, 0, "[ \"\\cH\" dec: 008 hex: 08 oct: 010 ] Pos: 1 Len: 1"},
        {"@", 0, 0, "[ \"@\" dec: 064 hex: 40 oct: 100 ] Pos: 1 Len: 1"},
        {QString(QChar(0xFEFF)), 0, 0, "[ \"\\x{FEFF}\" dec: 65279 hex: FEFF oct: 177377 ] Pos: 1 Len: 1"},
        {smiley + "x", 0, 0, "[ \"" + smiley + "\" dec: 128512 hex: 1F600 oct: 373000 ] Pos: 1 Len: 2"},
        // A field that keeps CR LF pairs (the replaced text) has their LF; any other line break is a CR.
        {"a\r\n" + smiley, 2, 0, "[ \"\\n\" dec: 010 hex: 0A oct: 012 ] Pos: 3 Len: 4"},
        {"a\n\n", 2, 0, "[ \"\\r\" dec: 013 hex: 0D oct: 015 ] Pos: 3 Len: 3"},
        {"a" + QString(QChar(0x2028)) + smiley, 1, 0,
         "[ \"\\x{2028}\" dec: 8232 hex: 2028 oct: 20050 ] Pos: 2 Len: 3"},
        {"x" + smiley + "y", 2, 0, "[ \"y\" dec: 121 hex: 79 oct: 171 ] Pos: 3 Len: 3"},
        {"x" + smiley + "y", 0, 3, "[ \"x\" dec: 120 hex: 78 oct: 170 ] Sel: 3 Pos: 1 Len: 3"},
        {QString(1234, QLatin1Char('z')), 1000, 0,
         "[ \"z\" dec: 122 hex: 7A oct: 172 ] Pos: 1,001 Len: 1,234"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(M_StatisticsLine::For(c.text, PositionMap(c.text), c.start, c.length), c.expected)
            << c.text.left(10).toStdString();
    }
    // The default locale is shared by the whole process; EXPECT_EQ goes on after a mismatch, so
    // this line is still reached then.
    QLocale::setDefault(QLocale::system());
}
