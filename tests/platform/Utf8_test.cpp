#include "platform/Utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, DecodeKeepsEveryCharacter)
{
    struct Case { QByteArray bytes; QString expected; };
    const Case cases[] = {
        {"\xEF\xBB\xBF" "abc", QStringLiteral(u"\uFEFFabc")},
        {"a\xEF\xBB\xBF" "b", QStringLiteral(u"a\uFEFFb")},
        {"\xF0\x9F\x98\x80x", QStringLiteral(u"\U0001F600x")},
        {"a\xFF" "b", QStringLiteral(u"a\uFFFDb")},
        {"a\xF0\x9F\x80", QStringLiteral(u"a\uFFFD\uFFFD\uFFFD")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utf8::decode(c.bytes), c.expected) << c.bytes.toHex().toStdString();
}

TEST(Utf8, CodePointsAndCounts)
{
    EXPECT_EQ(Utf8::fromCodePoint(0xFEFF), QStringLiteral(u"\uFEFF"));
    EXPECT_EQ(Utf8::fromCodePoint(0x1F600), QStringLiteral(u"\U0001F600"));
    const QByteArray bytes = "a\xC3\xA9\xF0\x9F\x98\x80z";
    EXPECT_EQ(Utf8::charCount(bytes.constData(), 0, bytes.size()), 4);
    EXPECT_EQ(Utf8::charCount(bytes.constData(), 1, 7), 2);
}
