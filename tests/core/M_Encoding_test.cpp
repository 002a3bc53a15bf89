/*
 * Pins down, mostly in tables of cases, how M_Encoding recognises, converts and steps through
 * text. Raw bytes are tagged by their byte order mark or, without one, by a guess from their
 * validity and zero bytes; DecodeWithBOM strips the mark and yields an EncodedText, which is bytes
 * plus an encoding tag. Decode, Encode, ToUTF8 and EnsureEncoding then move between such tagged
 * bytes and QString or another encoding. UTF16 and UTF32 mean the machine's native order, while
 * the LE and BE forms name theirs, so several expected values differ only in that tag.
 */
#include "core/M_Encoding.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSysInfo>

using M_Encoding::EncodedText;
using M_Encoding::Encoding;

namespace
{

// Lets a case hold zero bytes, at which a plain literal would end. QByteArray::fromHex skips
// characters that are not hex digits, so a typing error changes the data without any complaint.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// F0 9F 98 80 in UTF-8 and the pair D83D DE00 in UTF-16, which reads 3D D8 00 DE in little-endian
// bytes.
const QString kEmoji = QStringLiteral("\U0001F600");
// C3 A9 in UTF-8, but the single byte E9 in Latin-1 and Windows-1252.
const QString kEAcute = QStringLiteral("\u00e9");

// The test machine is little-endian; the native handles below assume it.
static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian);

} // namespace

TEST(M_Encoding, GuessEncoding)
{
    struct Case {
        QByteArray bytes;
        bool skipBOM;
        Encoding expected;
        const char *why;
    };
    // Without a mark, the place of the zero bytes settles the order: 41 00 has them at odd offsets
    // and is little-endian, 00 41 is big-endian. Such a little-endian guess gives the native tag
    // UTF16, while a mark gives UTF16LE. ABCD with an emoji has four zeros at odd offsets against
    // one at an even offset; the lone emoji has just one, at an even offset, and falls back.
    const Case cases[] = {
        {{}, false, M_Encoding::kEmptyTextEncoding, "empty"},
        {hex("EFBBBF41"), false, Encoding::UTF8, "UTF-8 mark"},
        {hex("FFFE0000"), false, Encoding::UTF32LE, "UTF-32LE mark wins over UTF-16LE"},
        {hex("FEFF0041"), false, Encoding::UTF16BE, "UTF-16BE mark"},
        {hex("FFFE4100"), false, Encoding::UTF16LE, "UTF-16LE mark, made explicit"},
        {hex("0000FEFF"), false, Encoding::UTF32BE, "UTF-32BE mark"},
        {"plain ascii", false, Encoding::UTF8, "no zero bytes"},
        {hex("41004200"), false, Encoding::UTF16, "UTF-16LE without mark: zero bytes at odd offsets"},
        {hex("00410042"), false, Encoding::UTF16BE, "UTF-16BE without mark"},
        {hex("4100000042000000"), false, Encoding::UTF32, "UTF-32LE without mark"},
        {hex("0000004100000042"), false, Encoding::UTF32BE, "UTF-32BE without mark"},
        {hex("00000000"), false, Encoding::UTF8, "only zero bytes: the zero test does not run"},
        {hex("FF"), false, M_Encoding::kFallbackEncoding, "single FF is no mark and no valid form"},
        {hex("41FF42"), false, M_Encoding::kFallbackEncoding, "valid in none of the forms"},
        {hex("C3A9"), false, Encoding::UTF8, "C3A9 is valid UTF-16 (both orders) and UTF-8, no zeros"},
        {hex("F09F9880"), false, Encoding::UTF8, "emoji: UTF-8 and UTF-16, no zeros"},
        {hex("41004200430044003DD800DE"), false, Encoding::UTF16, "ABCD and an emoji in UTF-16LE"},
        {hex("3DD800DE"), false, M_Encoding::kFallbackEncoding, "a lone emoji in UTF-16LE: too few zeros"},
        {hex("EFBBBF4142"), true, Encoding::UTF8, "mark skipped: only UTF-8 is valid"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_Encoding::GuessEncoding(c.bytes, c.skipBOM), c.expected) << c.why;
}

TEST(M_Encoding, GuessEncodingLooksAtTheStartOfALargeText)
{
    // The guess reads the first MiB only; a character cut at its end counts as whole. (UTF16 is
    // the native little-endian form.)
    const qsizetype prefix = 1 << 20;
    // One unit is two bytes, so n units make 2n bytes; the cases below count on this.
    const auto utf16LE = [](qsizetype units) { return hex("4100").repeated(units); };
    struct Case {
        QByteArray bytes;
        Encoding expected;
        const char *why;
    };
    // The prefix is 1048576 bytes. The first case puts a lone low surrogate after 2 MiB, far
    // outside it. In the second, C3 is the last byte inside and A9 the first outside. In the
    // third, prefix / 2 - 1 units leave two bytes free, which the high surrogate fills, while its
    // partner falls outside.
    const Case cases[] = {
        {utf16LE(prefix) + hex("00DC") + utf16LE(8), Encoding::UTF16,
         "a broken pair after the start does not count"},
        {QByteArray(prefix - 1, 'a') + kEAcute.toUtf8() + "b", Encoding::UTF8, "a UTF-8 character cut"},
        {utf16LE(prefix / 2 - 1) + hex("3DD800DE") + utf16LE(8), Encoding::UTF16, "a surrogate pair cut"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_Encoding::GuessEncoding(c.bytes), c.expected) << c.why;
}

TEST(M_Encoding, DecodeWithBOM)
{
    struct Case {
        QByteArray bytes;
        bool skipBOM;
        EncodedText expected;
    };
    // The mark is cut off and names the tag: FFFE0000 removes four bytes, not just the two of the
    // shorter UTF-16 mark it begins with. Bytes without a mark come back whole with the guessed
    // tag.
    const Case cases[] = {
        {hex("EFBBBF4142"), false, {"AB", Encoding::UTF8}},
        {hex("FFFE41003DD800DE"), false, {hex("41003DD800DE"), Encoding::UTF16LE}},
        {hex("FEFF0041"), false, {hex("0041"), Encoding::UTF16BE}},
        {hex("FFFE000041000000"), false, {hex("41000000"), Encoding::UTF32LE}},
        {"plain", false, {"plain", Encoding::UTF8}},
        {{}, false, {{}, M_Encoding::kEmptyTextEncoding}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_Encoding::DecodeWithBOM(c.bytes, c.skipBOM), c.expected) << c.bytes.toHex().constData();

    // With the marks skipped the bytes stay whole, tagged by the guess without marks.
    const QByteArray withMark = hex("EFBBBF4142");
    const EncodedText kept = M_Encoding::DecodeWithBOM(withMark, true);
    EXPECT_EQ(kept.bytes, withMark);
    EXPECT_EQ(kept.encoding, M_Encoding::GuessEncoding(withMark, true));

    // The two steps together: the mark picks UTF-16LE and is dropped, so the decoded text starts
    // with A and not with U+FEFF.
    EXPECT_EQ(M_Encoding::Decode(M_Encoding::DecodeWithBOM(hex("FFFE41003DD800DE"))), "A" + kEmoji);
}

TEST(M_Encoding, MarksAndByteOrders)
{
    EXPECT_EQ(M_Encoding::EncodingFromBOM(hex("FF")), Encoding::None);
    // Three bytes are too few for the UTF-32 mark FFFE0000, so the shorter one matches. The result
    // is the native tag, where GuessEncoding reports UTF16LE for a UTF-16 mark.
    EXPECT_EQ(M_Encoding::EncodingFromBOM(hex("FFFE00")), Encoding::UTF16);
    EXPECT_EQ(M_Encoding::EncodingFromBOM(hex("FFFE0000")), Encoding::UTF32);
    EXPECT_EQ(M_Encoding::EncodingFromBOM(hex("0000FEFF")), Encoding::UTF32BE);
    EXPECT_EQ(M_Encoding::EncodingFromBOM(hex("EFBB")), Encoding::None);

    struct Case {
        Encoding e;
        QByteArray bom;
        bool little;
        Encoding explicitForm, nativeForm;
        int width;
    };
    // ToExplicitByteOrder exchanges the two little-endian tags: UTF16 becomes UTF16LE, but UTF16LE
    // becomes UTF16, so calling it twice leads back to the start. ToNativeByteOrder turns both
    // into UTF16 and can be repeated. Big-endian and single-byte tags pass through both unchanged.
    // The width class is 2 for UTF-8, 0 for the UTF-16 and UTF-32 forms, and 1 for the other two,
    // None included.
    const Case cases[] = {
        {Encoding::UTF8, hex("EFBBBF"), false, Encoding::UTF8, Encoding::UTF8, 2},
        {Encoding::UTF16, hex("FFFE"), true, Encoding::UTF16LE, Encoding::UTF16, 0},
        {Encoding::UTF16LE, hex("FFFE"), true, Encoding::UTF16, Encoding::UTF16, 0},
        {Encoding::UTF16BE, hex("FEFF"), false, Encoding::UTF16BE, Encoding::UTF16BE, 0},
        {Encoding::UTF32, hex("FFFE0000"), true, Encoding::UTF32LE, Encoding::UTF32, 0},
        {Encoding::UTF32LE, hex("FFFE0000"), true, Encoding::UTF32, Encoding::UTF32, 0},
        {Encoding::UTF32BE, hex("0000FEFF"), false, Encoding::UTF32BE, Encoding::UTF32BE, 0},
        {Encoding::Windows1252, {}, false, Encoding::Windows1252, Encoding::Windows1252, 1},
        {Encoding::None, {}, false, Encoding::None, Encoding::None, 1},
    };
    for (const auto &c : cases) {
        const int id = static_cast<int>(c.e);
        EXPECT_EQ(M_Encoding::BOMForEncoding(c.e), c.bom) << id;
        EXPECT_EQ(M_Encoding::IsLittleEndian(c.e), c.little) << id;
        EXPECT_EQ(M_Encoding::ToExplicitByteOrder(c.e), c.explicitForm) << id;
        EXPECT_EQ(M_Encoding::ToNativeByteOrder(c.e), c.nativeForm) << id;
        EXPECT_EQ(M_Encoding::EncodingWidthClass(c.e), c.width) << id;
    }
}

TEST(M_Encoding, ZeroRatioBoundsAreStrict)
{
    // Either count may be the larger one: 0 and 2 of 4 pass, and so do 31 and 0 of 100. With 3 and
    // 1 of 10, or 0 and 6 of 10, the answer is no, and a total of zero is never plausible.
    EXPECT_TRUE(M_Encoding::IsPlausibleZeroRatio(0, 2, 4));
    EXPECT_TRUE(M_Encoding::IsPlausibleZeroRatio(31, 0, 100));
    EXPECT_FALSE(M_Encoding::IsPlausibleZeroRatio(3, 1, 10));
    EXPECT_FALSE(M_Encoding::IsPlausibleZeroRatio(0, 6, 10));
    EXPECT_FALSE(M_Encoding::IsPlausibleZeroRatio(0, 0, 0));
}

TEST(M_Encoding, ValidityOfTheUnicodeForms)
{
    struct Case {
        QByteArray bytes;
        Encoding e;
        bool valid;
    };
    // In code points: C0AF spells U+002F in two bytes where one is enough, EDA080 is the surrogate
    // U+D800, and F4908080 is U+110000, one past the last. The UTF-32LE rows read as U+1F600,
    // U+110000 and U+D800. In 00DE3DD8 both halves of a pair are there, but in the wrong order.
    const Case cases[] = {
        {hex("F09F9880"), Encoding::UTF8, true},
        {hex("C0AF"), Encoding::UTF8, false},     // overlong
        {hex("EDA080"), Encoding::UTF8, false},   // surrogate
        {hex("F4908080"), Encoding::UTF8, false}, // past U+10FFFF
        {hex("F09F98"), Encoding::UTF8, false},   // cut short
        {hex("3DD800DE"), Encoding::UTF16LE, true},
        {hex("3DD8"), Encoding::UTF16LE, false}, // unpaired high surrogate
        {hex("00DE3DD8"), Encoding::UTF16LE, false},
        {hex("410042"), Encoding::UTF16LE, false}, // odd length
        {hex("00F60100"), Encoding::UTF32LE, true},
        {hex("00001100"), Encoding::UTF32LE, false},
        {hex("00D80000"), Encoding::UTF32LE, false},
        {hex("41FF"), Encoding::ASCII, false},
        {hex("41FF"), Encoding::Windows1252, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_Encoding::IsValidData(c.bytes, c.e), c.valid) << c.bytes.toHex().constData();
}

TEST(M_Encoding, ConversionsKeepTheCharacters)
{
    // One character for each UTF-8 length: A takes one byte, the accented letter two, the euro
    // sign three and the emoji four.
    const QString text = "A" + kEAcute + kEmoji + "\u20ac";
    for (Encoding e : {Encoding::UTF8, Encoding::UTF16, Encoding::UTF16BE, Encoding::UTF16LE, Encoding::UTF32,
                       Encoding::UTF32BE, Encoding::UTF32LE}) {
        const EncodedText encoded = M_Encoding::Encode(text, e);
        // Encode adds no mark; a caller that wants one has to put it in front.
        EXPECT_FALSE(encoded.bytes.startsWith(M_Encoding::BOMForEncoding(e))) << static_cast<int>(e);
        EXPECT_EQ(M_Encoding::Decode(encoded), text) << static_cast<int>(e);
        const EncodedText utf8 = M_Encoding::ToUTF8(encoded);
        EXPECT_EQ(utf8, (EncodedText{text.toUtf8(), Encoding::UTF8})) << static_cast<int>(e);
    }
    // Five units for four characters, since the emoji takes the pair D83D DE00.
    EXPECT_EQ(M_Encoding::Encode(text, Encoding::UTF16BE).bytes, hex("004100E9D83DDE0020AC"));

    // Single-byte encodings: what they cannot hold becomes one '?' per character.
    EXPECT_EQ(M_Encoding::Encode(text, Encoding::Windows1252).bytes, hex("41E93F80"));
    // Latin-1 has no euro sign, so it becomes a question mark too, where Windows-1252 has it at
    // 80. The emoji gives one question mark although it is two UTF-16 units.
    EXPECT_EQ(M_Encoding::Encode(text, Encoding::Latin1).bytes, hex("41E93F3F"));
    // Windows-1252 assigns no character to 81. It decodes to the control character of the same
    // value instead of being lost.
    EXPECT_EQ(M_Encoding::Decode({hex("41E98081"), Encoding::Windows1252}), "A" + kEAcute + "\u20ac\u0081");

    // A leading mark stays a character: DecodeWithBOM is what removes it.
    EXPECT_EQ(M_Encoding::Decode({hex("EFBBBF41"), Encoding::UTF8}), "\uFEFFA");

    // Untagged bytes get the encoding without conversion; same encoding comes back unchanged.
    const EncodedText raw{hex("C3A9"), Encoding::None};
    EXPECT_EQ(M_Encoding::ToUTF8(raw), (EncodedText{hex("C3A9"), Encoding::UTF8}));
    EXPECT_EQ(M_Encoding::EnsureEncoding(raw, Encoding::Latin1),
              (EncodedText{hex("C3A9"), Encoding::Latin1}));
    // A tagged text is really converted: the one byte E9 becomes two.
    EXPECT_EQ(M_Encoding::EnsureEncoding({hex("E9"), Encoding::Latin1}, Encoding::UTF8),
              (EncodedText{hex("C3A9"), Encoding::UTF8}));
}

TEST(M_Encoding, IsMultiByte)
{
    struct Case {
        EncodedText text;
        bool expected;
    };
    // For UTF-8 the content decides, so plain "ab" is not multi-byte, while the same letters in
    // UTF-16 are. C3A9 without a tag is not taken for UTF-8.
    const Case cases[] = {
        {{hex("C3A9"), Encoding::UTF8}, true},
        {{"e", Encoding::UTF8}, false},
        {{"ab", Encoding::UTF8}, false},
        {{hex("61006200"), Encoding::UTF16LE}, true},
        {{hex("C3A9"), Encoding::None}, false},
        {{hex("E9E9"), Encoding::Latin1}, false},
        {{M_Encoding::Encode("a" + kEmoji, Encoding::UTF8)}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_Encoding::IsMultiByte(c.text), c.expected) << c.text.bytes.toHex().constData();
}

TEST(M_Encoding, NextUTF8CharStart)
{
    // 61 | F0 9F 98 80 | C3 A9
    const QByteArray bytes = hex("61F09F9880C3A9");
    struct Case {
        QByteArray bytes;
        qsizetype offset, expected;
    };
    // Positions count from 1, and 0 means there is no further character. In the seven bytes above,
    // characters start at positions 1, 2 and 6: from 2 the next is 6, from 4, inside the emoji, it
    // is 6 as well, and from 6 there is none. A negative offset gives the first character, as 0
    // does, except in an empty text.
    const Case cases[] = {
        {hex("61C3A9"), 1, 2}, {hex("61C3A9"), 2, 0}, {hex("61C3A9"), 3, 0},
        {hex("61C3A9"), 0, 1}, {bytes, 1, 2},         {bytes, 2, 6},
        {bytes, 4, 6},         {bytes, 6, 0},         {{}, 0, 0},
        {bytes, 99, 0},        {bytes, -4, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(M_Encoding::NextUTF8CharStart(c.bytes, c.offset), c.expected)
            << c.bytes.toHex().constData() << " from " << c.offset;
        EXPECT_EQ(M_Encoding::NextUTF8CharStart(EncodedText{c.bytes, Encoding::UTF8}, c.offset), c.expected);
    }

    // Only tagged UTF-8 may be stepped; the length test comes first.
    for (Encoding e : {Encoding::None, Encoding::UTF16LE}) {
        try {
            M_Encoding::NextUTF8CharStart(EncodedText{hex("61C3A9"), e}, 1);
            ADD_FAILURE() << "no exception for " << static_cast<int>(e);
        } catch (const TypeMismatchException &ex) {
            EXPECT_EQ(ex.Message(), "This function will only work on UTF8-encoded strings.");
        }
        // Offset 3 is the length of the text, so the answer is 0 before the tag is looked at, and
        // no exception comes.
        EXPECT_EQ(M_Encoding::NextUTF8CharStart(EncodedText{hex("61C3A9"), e}, 3), 0);
        EXPECT_EQ(M_Encoding::NextUTF8CharStart(EncodedText{{}, e}, 0), 0);
    }
}

TEST(M_Encoding, HexOfUtf8)
{
    struct Case {
        QString text, hexForm;
    };
    // Two digits per UTF-8 byte, in upper case and without separators. A zero character is content
    // like any other and does not end the text.
    const Case cases[] = {
        {kEAcute, "C3A9"},
        {"", ""},
        {"a=b\n" + kEmoji, "613D620AF09F9880"},
        {QString(QChar(0)), "00"},
        {QStringLiteral("\uFEFF"), "EFBBBF"},
        {QStringLiteral("\uFEFF\uFEFFa") + kEmoji, "EFBBBFEFBBBF61F09F9880"},
        {QString(QChar(0xFEFF)) + "a", "EFBBBF61"}, // a leading U+FEFF is text, kept both ways
    };
    for (const auto &c : cases) {
        EXPECT_EQ(M_Encoding::HexEncodeUTF8(c.text), c.hexForm) << c.hexForm.toStdString();
        EXPECT_EQ(M_Encoding::HexDecodeUTF8(c.hexForm), c.text) << c.hexForm.toStdString();
    }
    // Lower case is read too; broken pairs and a lone trailing digit are skipped.
    EXPECT_EQ(M_Encoding::HexDecodeUTF8("c3a9"), kEAcute);
    // The pair zz is dropped as a whole, and the digits after it stay in step.
    EXPECT_EQ(M_Encoding::HexDecodeUTF8("41zz42"), "AB");
    EXPECT_EQ(M_Encoding::HexDecodeUTF8("414"), "A");
    // The length is given because the array starts with a zero byte. The literal is split because
    // \xFFA would be read as one escape.
    EXPECT_EQ(M_Encoding::HexDecode("00ff41"), QByteArray("\x00\xFF" "A", 3));
}

TEST(M_Encoding, DetectLineEnding)
{
    struct Case {
        QString text;
        QString expected;
    };
    // The last line ending in the text decides, not the first or the most frequent. A carriage
    // return directly followed by a line feed counts as one ending, but the reverse order is two,
    // so "a\n\rb" gives "\r". Text without any ending returns the given default.
    const Case cases[] = {
        {"a\r\nb\n", "\n"},
        {"a\nb\r\n", "\r\n"},
        {"a\r", "\r"},
        {"\n", "\n"},
        {"abc", "<default>"},
        {"", "<default>"},
        {"a\r\nb" + kEmoji, "\r\n"},
        {"a\n\rb", "\r"},
        {"a\rb\n", "\n"},
        {"\r\n", "\r\n"},
        {"a\n\n", "\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_Encoding::DetectLineEnding(c.text, "<default>"), c.expected) << c.text.toStdString();
}
