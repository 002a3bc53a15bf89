/*
 * Runs the string helpers of M_TextUtils over tables of inputs and expected results. Many rows
 * hold a character outside the BMP, which takes two UTF-16 units in a QString but four bytes in
 * UTF-8, so a helper that counted in the wrong measure would give a different answer. The loops
 * use EXPECT checks and put the row's input into the failure message, so one failing row is named
 * and does not stop the others. The tests share nothing but two constant strings and can run in
 * any order.
 */
#include "core/M_TextUtils.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace
{
// One character, two UTF-16 units and four UTF-8 bytes, so counts by character, by unit and by
// byte all differ for it.
const QString kEmoji = QStringLiteral("\U0001F600");
// One character and one unit but two UTF-8 bytes, and outside ASCII although it is a letter.
const QString kEAcute = QStringLiteral("\u00e9");
} // namespace

// A text belongs to a class only if every character does, and the empty text is in none of the
// three classes tried with it.
TEST(M_TextUtils, CharacterClassesLookAtEveryByte)
{
    enum Fn { Hex, Alnum, Upper, Digits };
    struct Case {
        Fn fn;
        QString text;
        bool expected;
    };
    // The rows aim at near misses. "123\n" would pass a regular expression ending in a plain $,
    // U+0663 is a decimal digit in Unicode but not in ASCII, and U+00C4 is an upper-case letter
    // outside ASCII.
    const Case cases[] = {
        {Hex, "0aF", true},         {Hex, "0x1", false},           {Hex, "", false},
        {Hex, "a" + kEmoji, false}, {Alnum, "aZ09", true},         {Alnum, "a_b", false},
        {Alnum, "", false},         {Alnum, "a" + kEAcute, false}, {Upper, "ABC", true},
        {Upper, "AB\u00c4", false}, {Upper, "ABc", false},         {Digits, "123", true},
        {Digits, "123\n", false},   {Digits, " 1", false},         {Digits, "", false},
        {Digits, "\u0663", false},  {Digits, "1" + kEmoji, false},
    };
    for (const auto &c : cases) {
        bool got = false;
        switch (c.fn) {
        case Hex:
            got = M_TextUtils::IsHexDigits(c.text);
            break;
        case Alnum:
            got = M_TextUtils::IsAlphanumericASCII(c.text);
            break;
        case Upper:
            got = M_TextUtils::IsUppercaseASCII(c.text);
            break;
        case Digits:
            got = M_TextUtils::IsAllDigits(c.text);
            break;
        }
        // The unscoped enum prints as its number: 0 is Hex, 1 Alnum, 2 Upper and 3 Digits.
        EXPECT_EQ(got, c.expected) << "fn " << c.fn << " of " << c.text.toStdString();
    }
}

// Two threads call the function at the same time, so working state kept between calls, such as a
// shared matcher, could show up as a wrong answer.
TEST(M_TextUtils, IsAllDigitsFromTwoThreadsAtOnce)
{
    // Both threads may count into this, which would be a data race with a plain int.
    std::atomic<int> wrong{0};
    auto work = [&wrong] {
        for (int i = 0; i < 20000; ++i) {
            // Each round asks for one true and one false answer, so a result mixed up with the
            // other thread's call is counted whichever way it goes wrong.
            if (!M_TextUtils::IsAllDigits(QString::number(i)) ||
                M_TextUtils::IsAllDigits(QStringLiteral("1a")))
                ++wrong;
        }
    };
    std::thread a(work), b(work);
    // Both threads hold a reference to the counter, so they must have ended before it is read and
    // before it goes out of scope.
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

// First and last are 1-based and both inclusive. The two character functions must agree on every
// row, while the byte function differs in how it takes a last position of 0.
TEST(M_TextUtils, SubstringsByCharacterAndByteRanges)
{
    // "a😀cdef": the emoji is one character.
    const QString text = "a" + kEmoji + "cdef";
    struct Case {
        qsizetype first, last;
        QString expected;
    };
    // A last position of 0 means up to the end, a first one below 1 starts at the first character,
    // and a last one before the first gives an empty text. {5, 99} is cut at the sixth character
    // and gives "ef". In the final row, positions cut to 32 bits would become 2 and 0, and the
    // result would be everything from the emoji on instead of nothing.
    const Case chars[] = {
        {0, 3, "a" + kEmoji + "c"},
        {3, 0, "cdef"},
        {2, 2, kEmoji},
        {1, 0, text},
        {5, 99, "ef"},
        {4, 2, ""},
        {-5, 1, "a"},
        // Positions are 64-bit: ranges beyond 32 bits must not wrap.
        {5, (qsizetype(1) << 32) + 6, "ef"},
        {(qsizetype(1) << 32) + 2, qsizetype(1) << 33, ""},
    };
    for (const auto &c : chars) {
        EXPECT_EQ(M_TextUtils::MidFromTo(text, c.first, c.last), c.expected) << c.first << ".." << c.last;
        EXPECT_EQ(M_TextUtils::SubstringFromTo(text, c.first, c.last), c.expected)
            << c.first << ".." << c.last;
    }

    // Bytes of "a😀c": a=1, emoji=2..5, c=6.
    const QString small = "a" + kEmoji + "c";
    // Here a last position of 0 is an ordinary position before the first byte, so {1, 0} is empty,
    // where the character functions return the whole text. {6, 40} is cut at byte 6.
    const Case bytes[] = {{2, 5, kEmoji}, {0, 1, "a"}, {1, 0, ""}, {6, 6, "c"}, {6, 40, "c"}};
    for (const auto &c : bytes)
        EXPECT_EQ(M_TextUtils::MidBFromTo(small, c.first, c.last), c.expected) << c.first << ".." << c.last;

    // U+FEFF (bytes EF BB BF) is a character like any other, also at the start of a piece.
    const QString marked = QStringLiteral("\uFEFFa\uFEFF") + kEmoji;
    const QString mark = QStringLiteral("\uFEFF");
    // The bytes are mark=1..3, a=4, mark=5..7, emoji=8..11. A decoder that takes a leading EF BB
    // BF for a byte order mark would drop it, and the first two rows would come out empty.
    const Case markBytes[] = {{1, 3, mark}, {5, 7, mark}, {1, 4, mark + "a"}, {5, 11, mark + kEmoji}};
    for (const auto &c : markBytes)
        EXPECT_EQ(M_TextUtils::MidBFromTo(marked, c.first, c.last), c.expected) << c.first << ".." << c.last;
    EXPECT_EQ(M_TextUtils::MidFromTo(marked, 1, 1), mark);
}

// Start is a 1-based character position and length a number of characters, but the result is in
// UTF-8 bytes. A negative length means up to the end.
TEST(M_TextUtils, LenBOfMidCountsUtf8Bytes)
{
    const QString aeb = "a" + kEAcute + "b";
    const QString withEmoji = "a" + kEmoji + "b";
    struct Case {
        QString text;
        qsizetype start, length, expected;
    };
    // In withEmoji the characters take 1, 4 and 1 bytes, so {1, 2} gives 1 + 4 = 5 and {3, -1}
    // gives 1. A start past the last character gives 0. With the largest qsizetype as length,
    // start + length would overflow, so the length has to be limited by what is left of the text.
    const Case cases[] = {
        {aeb, 2, 1, 2},
        {aeb, 4, 1, 0},
        {aeb, 4, -1, 0},
        {aeb, 1, -1, 4},
        {"", 1, -1, 0},
        {withEmoji, 2, 1, 4},
        {withEmoji, 1, 2, 5},
        {withEmoji, 2, 99, 5},
        {withEmoji, 3, -1, 1},
        {withEmoji, 2, std::numeric_limits<qsizetype>::max(), 5},
        {withEmoji, std::numeric_limits<qsizetype>::max(), 2, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_TextUtils::LenBOfMid(c.text, c.start, c.length), c.expected)
            << c.text.toStdString() << " " << c.start << "/" << c.length;
}

// A text that fits the limit comes back unchanged. Otherwise a left part, the marker and a right
// part are joined, and the marker does not count towards the limit.
TEST(M_TextUtils, TruncateMiddle)
{
    struct Case {
        QString text;
        qsizetype limit;
        QString expected;
    };
    // In these rows the left part has half the limit, rounded down, and the right part one
    // character fewer. Limit 6 gives 3 and 2, so "abc" and "ij"; limit 3 gives 1 and 0, so only
    // "a" before the marker. The row with "" and limit 0 shows that the check for a fitting text
    // comes before the check of the limit.
    const Case cases[] = {
        {"abcdefghij", 6, "abc...ij"},
        {"abcdefghij", 3, "a..."},
        {"ab", 2, "ab"},
        {"", 0, ""},
        {"ab cdefg hij", 7, "ab...ij"}, // each part trimmed
        {kEmoji + kEmoji + "cdef", 4, kEmoji + kEmoji + "...f"},
        {kEmoji + "b", 2, kEmoji + "b"}, // two characters, not three units
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_TextUtils::TruncateMiddle(c.text, c.limit, "..."), c.expected) << c.text.toStdString();

    // "abc" is longer than each of these limits, so it cannot be returned unchanged and the limit
    // itself is refused.
    for (qsizetype limit : {2, 0, -1}) {
        try {
            M_TextUtils::TruncateMiddle("abc", limit, "...");
            ADD_FAILURE() << "no exception for limit " << limit;
        } catch (const RuntimeException &e) {
            EXPECT_EQ(e.Message(), "The character limit must be at least 3 for truncation in the middle.");
            EXPECT_EQ(e.ErrorNumber(), 0);
        }
    }
}

// Lines keep their delimiter, so the result is a leading piece of the text. A count of -1 gives
// the whole text and 0 gives nothing.
TEST(M_TextUtils, FirstLines)
{
    struct Case {
        QString text;
        qsizetype count;
        QString delimiter;
        QString expected;
    };
    // With an empty delimiter the line ending is found in the text itself: CR, LF or CR LF. Taking
    // CR alone in "a\r\nb\r\nc" would return "a\r" and cut the pair. A delimiter may also be a
    // character of two units, and a leading U+FEFF must stay in the result.
    const Case cases[] = {
        {"a\rb\rc", 2, "", "a\rb\r"},
        {"abc", 2, "", "abc"},
        {"a\rb", 0, "", ""},
        {"a\rb", -1, "", "a\rb"},
        {"", 3, "", ""},
        {"a\r\nb\r\nc", 1, "", "a\r\n"}, // own line ending is CR LF
        {"a\nb\nc", 5, "", "a\nb\nc"},   // fewer lines than asked
        {kEmoji + "|b|c", 2, "|", kEmoji + "|b|"},
        {"x" + kEmoji + "y" + kEmoji, 1, kEmoji, "x" + kEmoji},
        {QStringLiteral("\uFEFFa\rb\r"), 1, "", QStringLiteral("\uFEFFa\r")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_TextUtils::FirstLines(c.text, c.count, c.delimiter), c.expected) << c.text.toStdString();
}

// The size counts characters, only the last chunk may be shorter, and the chunks joined again give
// the text.
TEST(M_TextUtils, SplitIntoChunks)
{
    struct Case {
        QString text;
        qsizetype size;
        QStringList expected;
    };
    // An empty text gives an empty list, not a list with one empty chunk. "a😀b" in chunks of 1
    // gives three pieces; cutting by units would give four and split the emoji.
    const Case cases[] = {
        {"abcdefg", 3, {"abc", "def", "g"}},
        {"abcdef", 3, {"abc", "def"}},
        {"ab", 5, {"ab"}},
        {"", 2, {}},
        {"a" + kEmoji + "b", 1, {"a", kEmoji, "b"}},
        {kEmoji + kEmoji + kEmoji, 2, {kEmoji + kEmoji, kEmoji}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_TextUtils::SplitIntoChunks(c.text, c.size), c.expected) << c.text.toStdString();

    // The size is checked even when there is nothing to split: "" with size 2 gives an empty list
    // above, but with size 0 it throws.
    EXPECT_THROW(M_TextUtils::SplitIntoChunks("", 0), OutOfBoundsException);
    EXPECT_THROW(M_TextUtils::SplitIntoChunks("abc", -2), OutOfBoundsException);
}

// Both positions are 1-based, and the two functions undo each other at the first byte of a
// character.
TEST(M_TextUtils, ByteAndCharacterPositionsMapBothWays)
{
    // "a😀é": bytes a=1, emoji=2..5, é=6..7; characters a=1, emoji=2, é=3.
    const QString text = "a" + kEmoji + kEAcute;
    struct Case {
        qsizetype byte, character;
    };
    // The table is read in both directions, so it lists only bytes that begin a character. Byte 3
    // lies inside the emoji, and character 2 can lead back only to byte 2. Beyond the 7 bytes and
    // 3 characters both sides go on one by one, so byte 9 is 2 past the end and becomes 3 + 2 = 5.
    // Positions below 1 map to themselves.
    const Case cases[] = {{1, 1}, {2, 2}, {6, 3}, {8, 4}, {9, 5}, {0, 0}, {-3, -3}};
    for (const auto &c : cases) {
        EXPECT_EQ(M_TextUtils::BytePosToCharPos(text, c.byte), c.character) << "byte " << c.byte;
        EXPECT_EQ(M_TextUtils::CharPosToBytePos(text, c.character), c.byte) << "char " << c.character;
    }
    const QString aeb = "a" + kEAcute + "b";
    // Here a=1, é=2..3 and b=4, so byte 4 is character 3, and byte 6, two past the end, is 3 + 2 =
    // 5.
    EXPECT_EQ(M_TextUtils::BytePosToCharPos(aeb, 4), 3);
    EXPECT_EQ(M_TextUtils::BytePosToCharPos(aeb, 6), 5);
    EXPECT_EQ(M_TextUtils::CharPosToBytePos(aeb, 3), 4);
    EXPECT_EQ(M_TextUtils::CharPosToBytePos(aeb, 5), 6);
    // In a text without characters every positive position is past the end and stays as it is.
    EXPECT_EQ(M_TextUtils::BytePosToCharPos(QString(), 2), 2);
}

// The result is the 1-based byte position of the nth match, or 0 if there is none.
TEST(M_TextUtils, NthInStrB)
{
    struct Case {
        QString text, delimiter;
        qsizetype n, expected;
    };
    // The search goes on after a match, not inside it, so "aaaa" holds "aa" at 1 and 3 but "aaa"
    // holds it once. Case counts. An empty delimiter or an n below 1 gives 0. In the emoji row the
    // second x follows 4 + 1 + 4 bytes and so stands at 10.
    const Case cases[] = {
        {"aaaa", "aa", 2, 3}, {"aaa", "aa", 2, 0},
        {"abab", "b", 1, 2},  {"abab", "B", 1, 0},
        {"abc", "", 1, 0},    {"abc", "b", 0, 0},
        {"abc", "b", -1, 0},  {kEmoji + "x" + kEmoji + "x", "x", 2, 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_TextUtils::NthInStrB(c.text, c.delimiter, c.n), c.expected)
            << c.text.toStdString() << " / " << c.delimiter.toStdString() << " n=" << c.n;
}

TEST(M_TextUtils, ComparisonFamilies)
{
    // Character level ignores case; byte level and EqualsExactly do not.
    EXPECT_TRUE(M_TextUtils::Contains("ABC", "b"));
    EXPECT_FALSE(M_TextUtils::ContainsB("ABC", "b"));
    EXPECT_TRUE(M_TextUtils::ContainsB("ABC", "B"));
    EXPECT_TRUE(M_TextUtils::Contains("ABC", ""));
    EXPECT_TRUE(M_TextUtils::ContainsB("ABC", ""));
    // Case folding has to reach beyond ASCII: U+00C9 is the capital of U+00E9.
    EXPECT_TRUE(M_TextUtils::Contains("x" + kEmoji + "\u00c9", kEmoji + kEAcute));
    EXPECT_FALSE(M_TextUtils::ContainsB("x" + kEmoji + "\u00c9", kEmoji + kEAcute));
    // Case is ignored outside the BMP too (Deseret capital and small long I).
    const QString deseretCapital = QStringLiteral("\U00010400"), deseretSmall = QStringLiteral("\U00010428");
    // These letters differ in the second unit of their surrogate pair, so folding one unit at a
    // time would not match them.
    EXPECT_TRUE(M_TextUtils::Contains("x" + deseretCapital, deseretSmall));
    EXPECT_TRUE(M_TextUtils::EndsWith("x" + deseretCapital, deseretSmall));
    EXPECT_FALSE(M_TextUtils::ContainsB("x" + deseretCapital, deseretSmall));

    EXPECT_TRUE(M_TextUtils::BeginsWith("Hello", "hE"));
    EXPECT_TRUE(M_TextUtils::BeginsWith("Hello", ""));
    EXPECT_FALSE(M_TextUtils::BeginsWith("He", "Hello"));
    EXPECT_TRUE(M_TextUtils::EndsWith("Report.TXT", ".txt"));
    EXPECT_TRUE(M_TextUtils::EndsWith("Report", ""));
    EXPECT_FALSE(M_TextUtils::EndsWith("txt", ".txt"));

    // The text looked for comes first here, the reverse of Contains.
    EXPECT_TRUE(M_TextUtils::IsIn("", "abc"));
    EXPECT_TRUE(M_TextUtils::IsIn("", ""));
    EXPECT_TRUE(M_TextUtils::IsIn("B", "abc"));
    EXPECT_TRUE(M_TextUtils::IsIn("bc", "abc"));
    EXPECT_FALSE(M_TextUtils::IsIn("d", "abc"));
    EXPECT_TRUE(M_TextUtils::IsInB("n", "rn"));
    EXPECT_FALSE(M_TextUtils::IsInB("N", "rn"));
    // An empty text is not in the list at byte level, although ContainsB finds an empty text in
    // "ABC". Swapping one call for the other would change this case.
    EXPECT_FALSE(M_TextUtils::IsInB("", "rn"));

    EXPECT_FALSE(M_TextUtils::EqualsExactly("t", "T"));
    EXPECT_TRUE(M_TextUtils::EqualsExactly(kEmoji, kEmoji));

    const QStringList list = {"Alpha", kEmoji, "beta"};
    EXPECT_TRUE(M_TextUtils::ArrayContains(list, "BETA"));
    EXPECT_TRUE(M_TextUtils::ArrayContains(list, kEmoji));
    EXPECT_FALSE(M_TextUtils::ArrayContains(list, "gamma"));
    // An empty list holds nothing, not even the empty text.
    EXPECT_FALSE(M_TextUtils::ArrayContains({}, ""));
}

TEST(M_TextUtils, KeepOnlyChars)
{
    // Only capitals are listed, yet the first row keeps "abc": a letter is allowed if either of
    // its cases is listed.
    const QString fieldNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
    struct Case {
        QString text, allowed, expected;
    };
    // The result keeps the order and the repeats of the text, and an empty set of allowed
    // characters removes everything. Filtering by units would leave the first half of the emoji
    // behind in the last row.
    const Case cases[] = {
        {"abc-1", fieldNameChars, "abc1"},
        {"12a3", "0123456789", "123"},
        {"", "abc", ""},
        {"abc", "", ""},
        {"a" + kEmoji + "b" + kEmoji, kEmoji + "b", kEmoji + "b" + kEmoji},
        // A lone half of a surrogate pair must not match the whole character.
        {kEmoji, QString(kEmoji[0]), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_TextUtils::KeepOnlyChars(c.text, c.allowed), c.expected) << c.text.toStdString();
}

TEST(M_TextUtils, OneCharacterTextsAndAppend)
{
    EXPECT_EQ(M_TextUtils::CR(), QString(QChar(13)));
    EXPECT_EQ(M_TextUtils::LF(), QString(QChar(10)));
    EXPECT_EQ(M_TextUtils::Tab(), QString(QChar(9)));
    QString target = "a";
    // The first argument is changed in place.
    M_TextUtils::AppendTo(target, kEmoji);
    EXPECT_EQ(target, "a" + kEmoji);
}

// The span is zero-based, with its end one past the number. Leading white space is skipped, and
// begin equals end if no number follows.
TEST(M_TextUtils, LeadingNumberSpan)
{
    struct Case {
        QString text;
        qsizetype begin, end;
    };
    // In "  \t-3.5e+2x" three blanks are skipped and the number takes seven places, so the span is
    // 3 to 10. An exponent counts only with digits, so "7e+" ends after the 7. A sign or a point
    // without a digit is no number, and the end falls back to begin.
    const Case cases[] = {
        {"42", 0, 2},
        {"  \t-3.5e+2x", 3, 10},
        {"+.5", 0, 3},
        {"7e", 0, 1},
        {"7e+", 0, 1},
        {"1.", 0, 2},
        {".", 0, 0},
        {"-", 0, 0},
        {"  x1", 2, 2},
        {"", 0, 0},
        {QStringLiteral(u"\U0001F6001"), 0, 0},
        {QStringLiteral(u"12\U0001F600"), 0, 2},
        // Only ASCII digits count.
        {QStringLiteral(u"\u0661\u0662"), 0, 0},
    };
    for (const Case &c : cases) {
        const M_TextUtils::Span span = M_TextUtils::LeadingNumberSpan(c.text);
        EXPECT_EQ(span.begin, c.begin) << c.text.toStdString();
        EXPECT_EQ(span.end, c.end) << c.text.toStdString();
    }
}

TEST(M_TextUtils, ToPlatformLineBreaksTurnsOnlyLoneCarriageReturnsIntoLineFeeds)
{
    struct Case {
        QString fieldText, expected;
    };
    // In the third row the first CR is followed by another CR and becomes LF, the second belongs
    // to a CR LF pair and stays, the next LF stays, and the last CR becomes LF. Replacing every CR
    // would break the pair.
    const Case cases[] = {
        {"a\rb\r", "a\nb\n"},
        {"a\r\nb", "a\r\nb"},
        {"\r\r\n\n\r", "\n\r\n\n\n"},
        {"no break " + kEmoji, "no break " + kEmoji},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_TextUtils::ToPlatformLineBreaks(c.fieldText), c.expected) << c.fieldText.toStdString();
}
