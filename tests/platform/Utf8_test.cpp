/*
 * Tests the UTF-8 helpers with byte sequences written out by hand and with Qt's own toUtf8 as the
 * reference. Two kinds of decoding are kept apart: decode takes what it is given and puts U+FFFD
 * in place of bad bytes, while decodeNext and isValid refuse them. The rest covers the way back to
 * bytes and finding characters in either form.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, DecodeKeepsEveryCharacter)
{
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\xBFabc"
    // would be one escape, not a byte and three letters. A cut sequence gives one U+FFFD per byte,
    // so F0 9F 80 becomes three.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "abc",
         QStringLiteral(u"\uFEFFabc")},
        {"a\xEF\xBB\xBF"
         "b",
         QStringLiteral(u"a\uFEFFb")},
        {"\xF0\x9F\x98\x80x", QStringLiteral(u"\U0001F600x")},
        {"a\xFF"
         "b",
         QStringLiteral(u"a\uFFFDb")},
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
    // The last argument is an end, not a length: bytes 1 to 6 are the two of U+00E9 and the four
    // of U+1F600, while seven bytes from 1 would take in z.
    EXPECT_EQ(Utf8::charCount(bytes.constData(), 1, 7), 2);
}

TEST(Utf8, DecodeNextIsStrict)
{
    struct Case {
        const char *label;
        QByteArray bytes;
        int length;
        char32_t codePoint;
    };
    const Case cases[] = {
        {"ascii", "a", 1, U'a'},
        {"two bytes", "\xC3\xA9", 2, 0xE9},
        {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
        {"outside the BMP", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"U+FEFF", "\xEF\xBB\xBF", 3, 0xFEFF},
        {"continuation byte", "\x80", 0, 0},
        {"overlong slash", "\xC0\xAF", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"cut sequence", "\xF0\x9F\x98", 0, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0},
    };
    for (const Case &c : cases) {
        char32_t codePoint = 0;
        EXPECT_EQ(Utf8::decodeNext(c.bytes, 0, codePoint), c.length) << c.label;
        if (c.length > 0) {
            EXPECT_EQ(codePoint, c.codePoint) << c.label;
        }
        // Each case is a single sequence, so it is valid exactly when the decoded length covers
        // all its bytes; a refused one gives 0, which is no case's size.
        EXPECT_EQ(Utf8::isValid(c.bytes), c.length == c.bytes.size()) << c.label;
    }
    EXPECT_TRUE(Utf8::isValid(QByteArray()));
    // Runs of ASCII are checked a word at a time: what comes before, after and across the words.
    const struct {
        // Counted in eights, the first case has its bad byte right after a full word, the third
        // splits C3 A9 over offsets 7 and 8, and the last leaves one letter over after sixteen.
        QByteArray bytes;
        bool valid;
    } runs[] = {
        {"abcdefgh\x80", false},
        {"\x80"
         "abcdefghijklmnop",
         false},
        {"abcdefg\xC3\xA9hijklmnop", true},
        {"abcdefg\xC3", false},
        {"abcdefghijklmno\xF0\x9F\x98\x80", true},
        {"abcdefghijklmnop\xED\xA0\x80", false},
        {"abcdefghijklmnopq", true},
    };
    for (const auto &run : runs)
        EXPECT_EQ(Utf8::isValid(run.bytes), run.valid) << run.bytes.toHex().constData();
}

TEST(Utf8, AppendIsTheInverseOfDecodeNext)
{
    // The values sit on both sides of each change in encoded length: 0x7F takes one byte and 0x80
    // two, 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four.
    for (const char32_t c :
         {char32_t(0), char32_t(0x7F), char32_t(0x80), char32_t(0x7FF), char32_t(0x800), char32_t(0xFEFF),
          char32_t(0xFFFF), char32_t(0x10000), char32_t(0x1F600), char32_t(0x10FFFF)}) {
        QByteArray bytes;
        Utf8::append(bytes, c);
        char32_t back = 0;
        EXPECT_EQ(Utf8::decodeNext(bytes, 0, back), bytes.size()) << uint(c);
        EXPECT_EQ(back, c);
        EXPECT_EQ(bytes, Utf8::fromCodePoint(c).toUtf8()) << uint(c);
    }
    QByteArray surrogate;
    // A surrogate has no UTF-8 form, so the bytes of U+FFFD are appended in its place.
    Utf8::append(surrogate, 0xD800);
    EXPECT_EQ(surrogate, QByteArray("\xEF\xBF\xBD"));
}

TEST(Utf8, WalksCharactersOfATextAndOfItsBytes)
{
    const QString text = QStringLiteral(u"a\U0001F600") + QChar(0xD800) + QStringLiteral(u"\u00E9");
    EXPECT_EQ(Utf8::codePoints(text), (std::vector<char32_t>{U'a', 0x1F600, 0xD800, 0xE9}));
    EXPECT_EQ(Utf8::charLengthAt(text, 1), 2);
    EXPECT_EQ(Utf8::charLengthAt(text, 3), 1) << "an unpaired surrogate is one character";
    const QByteArray bytes = "a\xC3\xA9\xF0\x9F\x98\x80z";
    // Character 2 starts at 3, after one byte and two; index 4 is the end of the text at 8, and an
    // index past it stays there.
    const qsizetype offsets[] = {0, 1, 3, 7, 8, 8};
    for (qsizetype index = 0; index < 6; ++index)
        EXPECT_EQ(Utf8::offsetOfChar(bytes, index), offsets[index]) << index;
    EXPECT_EQ(Utf8::charCount(bytes), 4);
}

TEST(Utf8, EncodeGivesToUtf8sBytesAtEverySize)
{
    // Each piece repeated to a short text and to one past the size where the room is advised
    // into huge pages; the unpaired surrogates are where the two encoders of Qt differ.
    const QString pieces[] = {
        QStringLiteral("plain ascii words "),
        QStringLiteral(u"\u00e9t\u00e9 \u20ac \U0001F600 \uFEFF"),
        QString(QChar(0)) + QStringLiteral("nul"),
        QStringLiteral("lone high ") + QChar(0xD83D) + QStringLiteral("x"),
        QStringLiteral("lone low ") + QChar(0xDE00),
        QStringLiteral("ends high ") + QChar(0xD83D),
    };
    for (const QString &piece : pieces) {
        for (const qsizetype size : {qsizetype(0), qsizetype(40), qsizetype(2) << 20, (qsizetype(2) << 20) + 7}) {
            QString text;
            while (text.size() < size)
                text += piece;
            text.truncate(size);
            // The cut can fall anywhere in a piece: 40 units of the last one are three times 11
            // and then "ends hi", so the final unit is overwritten. An empty text has none to
            // replace.
            if (size > 0 && piece.back().isHighSurrogate())
                text.back() = piece.back(); // the text itself ends inside a pair
            const QByteArray encoded = Utf8::encode(text);
            EXPECT_EQ(encoded, text.toUtf8()) << piece.toStdString() << " " << size;
        }
    }
}
