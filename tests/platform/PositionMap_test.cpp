/*
 * Checks a map between code point positions and UTF-16 positions in a text. Fixed expectations
 * cover surrogate pairs, text without them and lone surrogates. The last two tests instead grow or
 * edit a map step by step and compare it with one built afresh from the resulting text, so they
 * rest on the constructor that the first tests pin down.
 */
#include "platform/PositionMap.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(PositionMap, ConvertsBothWaysAroundCharactersOutsideTheBmp)
{
    // "a😀b😀" : code points a=0 😀=1 b=2 😀=3 ; UTF-16 a=0 😀=1,2 b=3 😀=4,5
    const QString text = QStringLiteral("a\U0001F600b\U0001F600");
    const PositionMap map(text);
    EXPECT_EQ(map.Length(), 4);
    EXPECT_FALSE(map.IsIdentity());

    struct Case {
        int codePoint;
        int utf16;
    };
    // The last entry is the end of the text, one past the final character: 4 code points take 1 +
    // 2 + 1 + 2 = 6 units.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}};
    for (const auto &c : cases) {
        EXPECT_EQ(map.ToUtf16(c.codePoint), c.utf16) << "code point " << c.codePoint;
        EXPECT_EQ(map.ToCodePoint(c.utf16), c.codePoint) << "utf16 " << c.utf16;
    }
    // Inside a pair: the start of that character.
    EXPECT_EQ(map.ToCodePoint(2), 1);
    EXPECT_EQ(map.ToCodePoint(5), 3);
    // Out of range positions are clamped.
    EXPECT_EQ(map.ToUtf16(99), 6);
    EXPECT_EQ(map.ToUtf16(-1), 0);
    EXPECT_EQ(map.ToCodePoint(99), 4);
}

TEST(PositionMap, TextWithoutSurrogatesMapsOneToOne)
{
    const QString text = QStringLiteral("h\u00e9llo \u20ac");
    const PositionMap map(text);
    EXPECT_TRUE(map.IsIdentity());
    // The end position is included. Each character here takes one UTF-16 unit, though é and € need
    // several bytes in UTF-8.
    for (int i = 0; i <= text.size(); ++i) {
        EXPECT_EQ(map.ToUtf16(i), i);
        EXPECT_EQ(map.ToCodePoint(i), i);
    }
    EXPECT_EQ(PositionMap::CodePointLength(QString()), 0);
}

TEST(PositionMap, LoneSurrogatesCountAsOneCharacterEach)
{
    // The x keeps the two halves apart; side by side they would form one pair and count once.
    const QString text = QString(QChar(0xD800)) + QLatin1Char('x') + QChar(0xDC00);
    EXPECT_EQ(PositionMap::CodePointLength(text), 3);
    EXPECT_EQ(PositionMap::ToUtf16(text, 2), 2);
}

TEST(PositionMap, ExtendedPieceByPieceMapsAsTheWholeText)
{
    // Pieces that split a surrogate pair, or leave a lone high surrogate at the end for a while.
    const QString text =
        QStringLiteral("a\U0001F600b\U0001F600") + QChar(0xD800) + QStringLiteral("x\U0001F600");
    const PositionMap whole(text);
    // Each list adds up to the text's 10 units. A cut at 2, 5 or 9 falls inside a pair, and one at
    // 7 leaves the lone high surrogate last.
    for (const QList<int> &pieces : {QList<int>{2, 8}, QList<int>(10, 1), QList<int>{5, 2, 3},
                                     QList<int>{7, 3}, QList<int>{10}, QList<int>{0, 9, 1}}) {
        SCOPED_TRACE(pieces.size());
        PositionMap map;
        int in = 0;
        for (const int n : pieces) {
            in += n;
            // Extend gets the whole text so far, not just the new piece. Growing from 2 units to 3
            // keeps the length at 2, because the new low surrogate joins the high one already
            // counted.
            map.Extend(QStringView(text).left(in));
            EXPECT_EQ(map.Utf16Length(), in);
            EXPECT_EQ(map.Length(), PositionMap(text.left(in)).Length());
        }
        for (int i = 0; i <= whole.Length(); ++i)
            EXPECT_EQ(map.ToUtf16(i), whole.ToUtf16(i)) << i;
        for (int i = 0; i <= text.size(); ++i)
            EXPECT_EQ(map.ToCodePoint(i), whole.ToCodePoint(i)) << i;
    }
}

TEST(PositionMap, EditedWhereTheTextChangedMapsAsTheNewText)
{
    const QString pair = QStringLiteral("\U0001F600");
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    // A text with pairs around the change, and changes that make, break or move pairs at their
    // edges.
    const QString text = "a" + pair + "b" + pair + pair + "cd" + pair;
    struct Case {
        const char *name;
        int from, removed;
        QString inserted;
    };
    // Offsets and counts are UTF-16 units of the 12-unit, 8-character text. Splitting the first
    // pair with z at 2 gives 13 units and 10 characters.
    const Case cases[] = {
        {"an insertion before the pairs", 0, 0, "xy"},
        {"a pair inserted between two", 5, 0, pair},
        {"a pair's high surrogate removed", 4, 1, ""},
        {"a pair's low surrogate removed", 5, 1, ""},
        {"a pair split by an insertion", 2, 0, "z"},
        {"a lone high made whole by the next low", 1, 0, QString(high)},
        {"a lone low after a high", 3, 0, QString(low)},
        {"pairs removed and others put in", 3, 5, pair + "q" + pair},
        {"everything replaced", 0, int(text.size()), "new" + pair},
        {"appended", int(text.size()), 0, pair + pair},
        {"a high at the end", int(text.size()), 0, QString(high)},
    };
    for (const Case &c : cases) {
        const QString edited = QString(text).replace(c.from, c.removed, c.inserted);
        PositionMap map(text);
        map.Replace(c.from, c.removed, int(c.inserted.size()), edited);
        const PositionMap whole(edited);
        // Stops the test on a mismatch, as the loops below take their bounds from the fresh map
        // and text.
        ASSERT_EQ(map.Length(), whole.Length()) << c.name;
        EXPECT_EQ(map.Utf16Length(), whole.Utf16Length()) << c.name;
        for (int i = 0; i <= whole.Length(); ++i)
            EXPECT_EQ(map.ToUtf16(i), whole.ToUtf16(i)) << c.name << " at " << i;
        for (int i = 0; i <= edited.size(); ++i)
            EXPECT_EQ(map.ToCodePoint(i), whole.ToCodePoint(i)) << c.name << " at " << i;
    }
}
