/*
 * Checks that scrambling can be undone, gives one character up to 0xFF for each UTF-8 byte, and
 * spreads a change at the end of a text to both ends of the output.
 */
#include "core/M_Scrambler.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(M_Scrambler, RoundTripKeepsEveryTextAndItsByteCount)
{
    QString spread;
    // Steps through code points 1 to 2045, so the text mixes characters of one and of two UTF-8
    // bytes.
    for (int i = 1; i < 0x800; i += 7)
        spread += QChar(i);
    const QString texts[] = {
        "",         "x",
        "password", QStringLiteral("Gr\u00fc\u00dfe \U0001F600 \u20ac\r\n\t"),
        spread,     QString(QChar(0)) + "after nul",
        QStringLiteral("\uFEFF"), QStringLiteral("\uFEFF\U0001F600 mark first"),
    };
    for (const auto &plain : texts) {
        const QString scrambled = M_Scrambler::Scramble(plain);
        EXPECT_EQ(scrambled.size(), plain.toUtf8().size()) << plain.toStdString();
        for (QChar c : scrambled)
            ASSERT_LE(c.unicode(), 0xFF) << "one byte per character";
        EXPECT_EQ(M_Scrambler::Unscramble(scrambled), plain) << plain.toStdString();
        // The empty text equals its own output, so a difference is asked only of texts with more
        // than three characters.
        if (plain.size() > 3) {
            EXPECT_NE(scrambled, plain);
        }
    }
}

TEST(M_Scrambler, ChangeAtTheEndShowsAtBothEnds)
{
    struct Case {
        QString a, b;
    };
    const Case cases[] = {{"ab", "ac"},
                          {"secret1", "secret2"},
                          {QStringLiteral("\U0001F600xy"), QStringLiteral("\U0001F600xz")}};
    for (const auto &c : cases) {
        const QString sa = M_Scrambler::Scramble(c.a), sb = M_Scrambler::Scramble(c.b);
        ASSERT_EQ(sa.size(), sb.size());
        for (qsizetype i = 0; i < sa.size(); ++i) {
            // The inputs differ in their last byte alone. For the emoji pair, six bytes long,
            // outputs must differ at 0 and 5 and agree from 1 to 4.
            const bool edge = i == 0 || i == sa.size() - 1;
            EXPECT_EQ(sa[i] != sb[i], edge) << c.a.toStdString() << " byte " << i;
        }
    }
}

TEST(M_Scrambler, OneByteIsCombinedWithTheStartByte)
{
    // Same length, same start byte: the difference of the outputs is the difference of the inputs.
    const QString a = M_Scrambler::Scramble("A"), b = M_Scrambler::Scramble("B");
    ASSERT_EQ(a.size(), 1);
    // 0x41 ^ 0x42 is 3; a start byte mixed into both outputs by XOR cancels out here.
    EXPECT_EQ(a[0].unicode() ^ b[0].unicode(), 'A' ^ 'B');
    EXPECT_EQ(M_Scrambler::Unscramble(a), "A");
}
