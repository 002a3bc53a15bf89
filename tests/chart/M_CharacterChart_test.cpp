/*
 * Pins down the character chart's functions with tables of inputs and literal expected results:
 * the texts of a chart row, the reading and filtering of typed numbers, jumps by key or dropped
 * text, dragged text, window placement and the caption colour. The functions are called directly,
 * without a window. Each test stands alone and shares no state, so order does not matter. The
 * loops use EXPECT rather than ASSERT, so one bad row does not hide the rows after it, and the
 * streamed value names the row that failed.
 */
#include "chart/M_CharacterChart.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace M_CharacterChart;

TEST(M_CharacterChart, RowCells)
{
    struct Case {
        qint64 codePoint;
        QString chr, dec, hex, oct;
        // False for surrogates: Char then reads "inv", while the three number cells are still
        // filled in.
        bool valid;
    };
    // Control codes appear as escapes. The letter after \c is the code plus 64: 11 + 64 = 75,
    // which is K. Codes 27 and 32 use the \x form instead. Hex is padded to at least two digits (9
    // gives "09"), decimal and octal are not padded.
    const Case cases[] = {
        {0, "\\000", "0", "00", "0", true},
        {9, "\\t", "9", "09", "11", true},
        {11, "\\cK", "11", "0B", "13", true},
        {15, "\\cO", "15", "0F", "17", true},
        {16, "\\cP", "16", "10", "20", true},
        {27, "\\x1B", "27", "1B", "33", true},
        {32, "\\x20", "32", "20", "40", true},
        {65, "A", "65", "41", "101", true},
        {127, QString(QChar(127)), "127", "7F", "177", true},
        {0x85, QString(QChar(0x85)), "133", "85", "205", true},
        {0xFEFF, QString(QChar(0xFEFF)), "65279", "FEFF", "177377", true},
        {55296, "inv", "55296", "D800", "154000", false},
        {57343, "inv", "57343", "DFFF", "157777", false},
        {57344, QString(QChar(0xE000)), "57344", "E000", "160000", true},
        {128512, QString::fromUcs4(U"\U0001F600"), "128512", "1F600", "373000", true},
        {1114111, QString::fromUcs4(U"\U0010FFFF"), "1114111", "10FFFF", "4177777", true},
    };
    for (const Case &c : cases) {
        const RowCells cells = CellsFor(c.codePoint);
        EXPECT_EQ(cells.Char, c.chr) << c.codePoint;
        EXPECT_EQ(cells.Dec, c.dec) << c.codePoint;
        EXPECT_EQ(cells.Hex, c.hex) << c.codePoint;
        EXPECT_EQ(cells.Oct, c.oct) << c.codePoint;
        EXPECT_EQ(cells.Valid, c.valid) << c.codePoint;
    }
    // Every surrogate and nothing else is without a character.
    qint64 invalid = 0;
    for (qint64 cp = 0; cp < kCodePointCount; ++cp)
        invalid += !HasCharacter(cp);
    // Surrogates run from 55296 to 57343, so 57343 - 55296 + 1 = 2048. The count alone does not
    // say which values are invalid; the table rows at both ends and at 57344 fix the place.
    EXPECT_EQ(invalid, 2048);
    EXPECT_FALSE(HasCharacter(-1));
    // The count is an exclusive bound: the last code point is one below it.
    EXPECT_FALSE(HasCharacter(kCodePointCount));
}

// Parsing does not limit the result to real code points: 1114112, one past the last, comes back
// unchanged, so a range check has to follow separately.
TEST(M_CharacterChart, ParseNumber)
{
    struct Case {
        QString text;
        int base;
        qint64 expected;
    };
    // Reading stops at the first character that is no digit of the base: "41g" gives 4 * 16 + 1 =
    // 65. With no leading digit the result is 0, the same as for a typed 0. A leading space is
    // skipped. The largest 64-bit value is still returned exactly; one more gives kOverflow.
    const Case cases[] = {
        {"65", 10, 65},
        {"1114112", 10, 1114112},
        {"41", 16, 65},
        {"0041", 16, 65},
        {"10ffff", 16, 1114111},
        {"10FFFF", 16, 1114111},
        {"1F600", 16, 128512},
        {"101", 8, 65},
        {"4177777", 8, 1114111},
        // What reached a field past its filter (a paste): the leading digits count, else 0.
        {"41g", 16, 65},
        {"g", 16, 0},
        {"8", 8, 0},
        {" 41", 16, 65},
        {"1F600\U0001F600", 16, 128512},
        // Beyond 64 bits: past every code point, never a wrapped small number.
        {"7FFFFFFFFFFFFFFF", 16, std::numeric_limits<qint64>::max()},
        {"8000000000000000", 16, kOverflow},
        {"FFFFFFFFFFFFFFFFFFFF1", 16, kOverflow},
        {"9223372036854775808", 10, kOverflow},
        {"7777777777777777777777", 8, kOverflow},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseNumber(c.text, c.base), c.expected) << c.text.toStdString() << " base " << c.base;
}

TEST(M_CharacterChart, DigitKeys)
{
    struct Case {
        QString key;
        int base;
        KeyAnswer answer;
        // Stays empty unless the answer is Insert.
        QString inserted;
    };
    // An empty text and a text holding one NUL character differ: the first is left to the field,
    // the second beeps.
    const Case cases[] = {
        {"f", 16, KeyAnswer::Insert, "F"},
        {"F", 16, KeyAnswer::Insert, "F"},
        {"0", 16, KeyAnswer::Insert, "0"},
        {"9", 16, KeyAnswer::Insert, "9"},
        {"g", 16, KeyAnswer::Beep, ""},
        {" ", 16, KeyAnswer::Beep, ""},
        {".", 16, KeyAnswer::Beep, ""},
        {"\U0001F600", 16, KeyAnswer::Beep, ""},
        {"7", 8, KeyAnswer::Insert, "7"},
        {"8", 8, KeyAnswer::Beep, ""},
        {"9", 8, KeyAnswer::Beep, ""},
        {"a", 8, KeyAnswer::Beep, ""},
        // Several characters are judged by the first: hex upper-cases them all, octal keeps them.
        {"ab", 16, KeyAnswer::Insert, "AB"},
        {"7x", 8, KeyAnswer::Insert, "7x"},
        // Backspace, Tab, Escape and the arrow keys are the field's; a key without text too.
        {"", 16, KeyAnswer::LeaveToField, ""},
        {"\b", 16, KeyAnswer::LeaveToField, ""},
        {"\t", 8, KeyAnswer::LeaveToField, ""},
        {"\x1B", 8, KeyAnswer::LeaveToField, ""},
        {"\x1C", 16, KeyAnswer::LeaveToField, ""},
        {"\x1F", 8, KeyAnswer::LeaveToField, ""},
        // Delete, Home, End, Page Up, Page Down, Return and Enter beep.
        {"\x7F", 16, KeyAnswer::Beep, ""},
        {"\x01", 16, KeyAnswer::Beep, ""},
        {"\x04", 8, KeyAnswer::Beep, ""},
        {"\x0B", 16, KeyAnswer::Beep, ""},
        {"\x0C", 8, KeyAnswer::Beep, ""},
        {"\r", 16, KeyAnswer::Beep, ""},
        {"\x03", 16, KeyAnswer::Beep, ""},
        {QString(QChar(0)), 8, KeyAnswer::Beep, ""},
    };
    for (const Case &c : cases) {
        const DigitKey key = FilterDigitKey(c.key, c.base);
        EXPECT_EQ(key.Answer, c.answer) << c.key.toStdString() << " base " << c.base;
        EXPECT_EQ(key.Text, c.inserted) << c.key.toStdString() << " base " << c.base;
    }
}

// A paste or another edit that is not a key: only digits of the base may come in.
TEST(M_CharacterChart, EditedText)
{
    struct Case {
        QString before, after;
        int base;
        // No value means the edit is refused; an empty string is an accepted edit that clears the
        // field.
        std::optional<QString> result;
    };
    // Only what is new against the old text is judged and upper-cased: from "41F" to "4ab1F" the
    // new part is "ab", giving "4AB1F". One wrong character refuses the whole edit, so "zz9" does
    // not leave its 9 behind.
    const Case cases[] = {
        {"41F", "41Fzz9", 16, std::nullopt},
        {"41F", "41F9", 16, "41F9"},
        {"41F", "4ab1F", 16, "4AB1F"},
        {"", "1f600", 16, "1F600"},
        {"41F", "", 16, ""}, // deleted: nothing came in
        {"41F", "4F", 16, "4F"},
        {"41F", "4 1F", 16, std::nullopt},
        {"41F", "41F\U0001F600", 16, std::nullopt},
        {"41F", "\uFF141F", 16, std::nullopt}, // a full-width digit is no digit of the field
        {"7", "712", 8, "712"},
        {"7", "78", 8, std::nullopt},
        {"7", "7a", 8, std::nullopt},
        {"11", "111", 8, "111"},
        {"7x", "7x1", 8, "7x1"}, // what a key put in earlier is not judged again
    };
    for (const Case &c : cases) {
        EXPECT_EQ(M_CharacterChart::FilterEditedText(c.before, c.after, c.base), c.result)
            << c.before.toStdString() << " -> " << c.after.toStdString() << " base " << c.base;
    }
}

TEST(M_CharacterChart, ListKeysAndDroppedText)
{
    struct Case {
        QString key;
        // No value means that the key names no row to jump to.
        std::optional<qint64> codePoint;
    };
    const Case cases[] = {
        {"A", 65},
        {"\U0001F600", 128512}, // the whole code point, not half a pair
        {"\b", 8},
        {"\r", 13},
        {" ", 32},
        {"\x01", 1},  // Home jumps to U+0001
        {"\x0C", 12}, // Page Down to U+000C
        {"\x7F", 127},
        {"\t", std::nullopt},
        {"\x1B", std::nullopt},
        {"\x1C", std::nullopt},
        {"\x1F", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ListKeyCodePoint(c.key), c.codePoint) << c.key.toStdString();

    // This character takes two UTF-16 units; reading the first alone would give 0xD83D.
    EXPECT_EQ(FirstCodePoint("\U0001F600x"), 128512);
    EXPECT_EQ(FirstCodePoint("Hello"), 72);
    // Dropped text has no reserved characters: a tab counts as 9 here, though the Tab key gives no
    // code point above.
    EXPECT_EQ(FirstCodePoint("\tx"), 9);
    // Empty text must stay distinct from a NUL character, whose code point is 0.
    EXPECT_EQ(FirstCodePoint(""), std::nullopt);
    // A lone surrogate is what it is.
    EXPECT_EQ(FirstCodePoint(QString(QChar(0xD800))), 0xD800);
}

TEST(M_CharacterChart, DragText)
{
    struct Case {
        qint64 codePoint;
        QByteArray utf8;
    };
    // The NUL row needs an explicit length, because a QByteArray built from a plain literal ends
    // at the first zero byte and would be empty.
    const Case cases[] = {
        {65, "A"},
        {0, QByteArray(1, '\0')},
        {8364, "\xE2\x82\xAC"},
        {128512, "\xF0\x9F\x98\x80"},
        {1114111, "\xF4\x8F\xBF\xBF"},
        // Surrogates have no UTF-8 form: the replacement character.
        {55296, "\xEF\xBF\xBD"},
        {57343, "\xEF\xBF\xBD"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DragText(c.codePoint).toUtf8(), c.utf8) << c.codePoint;
}

TEST(M_CharacterChart, Placement)
{
    const QRect screen0(0, 0, 1920, 1040);
    // Lies left of the main screen, so negative x values are valid positions here.
    const QRect leftScreen(-1280, 0, 1280, 1024);
    struct Case {
        const char *name;
        QRect document;
        // Given apart from the document's rectangle, so the chart's top can be off every screen
        // while the document is on one.
        qint64 chartTop;
        QList<QRect> screens;
        qint64 left;
    };
    // The chart is 353 wide and goes 10 pixels right of the document: 100 + 800 + 10 = 910. For
    // the second row that would be 1610, and 1610 + 353 passes the screen edge at 1920, so the
    // fallback 1920 - 353 - 10 = 1557 applies. It also applies when the wanted place is on no
    // listed screen.
    const Case cases[] = {
        {"beside the document window", QRect(100, 50, 800, 600), 50, {screen0}, 910},
        {"no room right of it", QRect(700, 50, 900, 600), 50, {screen0}, 1920 - 353 - 10},
        {"candidate equal to the fallback", QRect(100, 50, 1447, 600), 50, {screen0}, 1557},
        {"one pixel less", QRect(100, 50, 1446, 600), 50, {screen0}, 1556},
        {"top on no screen", QRect(100, 50, 800, 600), 2000, {screen0}, 1557},
        {"document on a screen to the left", QRect(-1200, 50, 500, 600), 50, {screen0, leftScreen}, -690},
        {"left of every screen", QRect(-1200, 50, 500, 600), 50, {screen0}, 1557},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlacedLeft(c.document, 353, c.chartTop, c.screens), c.left) << c.name;
}

TEST(M_CharacterChart, CaptionColor)
{
    // The fourth number is the alpha out of 255: 127 is about half opaque, 141 about 55 percent.
    // QColor's comparison includes it.
    EXPECT_EQ(CaptionColor(false), QColor(0, 0, 0, 127));
    EXPECT_EQ(CaptionColor(true), QColor(255, 254, 254, 141));
}
