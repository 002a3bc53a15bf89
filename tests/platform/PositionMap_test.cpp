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

    struct Case { int codePoint; int utf16; };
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
    for (int i = 0; i <= text.size(); ++i) {
        EXPECT_EQ(map.ToUtf16(i), i);
        EXPECT_EQ(map.ToCodePoint(i), i);
    }
    EXPECT_EQ(PositionMap::CodePointLength(QString()), 0);
}

TEST(PositionMap, LoneSurrogatesCountAsOneCharacterEach)
{
    const QString text = QString(QChar(0xD800)) + QLatin1Char('x') + QChar(0xDC00);
    EXPECT_EQ(PositionMap::CodePointLength(text), 3);
    EXPECT_EQ(PositionMap::ToUtf16(text, 2), 2);
}

TEST(PositionMap, ExtendedPieceByPieceMapsAsTheWholeText)
{
    // Pieces that split a surrogate pair, or leave a lone high surrogate at the end for a while.
    const QString text = QStringLiteral("a\U0001F600b\U0001F600") + QChar(0xD800) + QStringLiteral("x\U0001F600");
    const PositionMap whole(text);
    for (const QList<int> &pieces : {QList<int>{2, 8}, QList<int>(10, 1), QList<int>{5, 2, 3}, QList<int>{7, 3},
                                     QList<int>{10}, QList<int>{0, 9, 1}}) {
        SCOPED_TRACE(pieces.size());
        PositionMap map;
        int in = 0;
        for (const int n : pieces) {
            in += n;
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

// A map moved over a replacement of units that are no surrogates maps as one made of the new text.
TEST(PositionMap, SplicedMapsAsTheNewText)
{
    const QString smiley = QStringLiteral("\U0001F600");
    const QString text = "ab" + smiley + "cd " + smiley + smiley + " ef" + smiley;
    struct Case {
        int at;
        int removed;
        const char *inserted;
    };
    const Case cases[] = {{0, 0, "xyz"}, {0, 2, ""}, {4, 1, "QQQ"}, {6, 1, ""}, {11, 3, "w"}, {16, 0, "end"}};
    for (const Case &c : cases) {
        const QString next = QString(text).replace(c.at, c.removed, QString::fromLatin1(c.inserted));
        PositionMap spliced(text);
        spliced.Splice(c.at, c.removed, int(qstrlen(c.inserted)));
        const PositionMap whole(next);
        EXPECT_EQ(spliced.Length(), whole.Length()) << c.at;
        EXPECT_EQ(spliced.Utf16Length(), whole.Utf16Length()) << c.at;
        for (int i = 0; i <= whole.Utf16Length(); ++i)
            EXPECT_EQ(spliced.ToCodePoint(i), whole.ToCodePoint(i)) << c.at << " at " << i;
    }
}
