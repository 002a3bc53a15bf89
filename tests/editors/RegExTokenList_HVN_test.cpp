/*
 * Builds token lists through Append() and checks the rules by which neighbours merge, then the
 * copies and strings made from such a list. Merging happens as tokens arrive and depends on the
 * last one, so the order of the calls decides the result, and filtering tokens out can make new
 * neighbours merge. The last test covers the record that holds a pattern as code points together
 * with its token list.
 */
#include "editors/RegExSearchPatternColorizeRecord_HVN.h"
#include "editors/RegExTokenList_HVN.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using T = RegExTokenList_HVN::TokenType;

namespace
{

// The arguments of one Append() call, before any merging.
struct Piece {
    QString text;
    qint64 pos;
    T kind;
    quint32 color;
};

// Appends strictly in the given order, because each call may extend the token before it. The
// resulting list can be shorter than the input.
RegExTokenList_HVN listOf(std::initializer_list<Piece> pieces)
{
    RegExTokenList_HVN list;
    for (const auto &p : pieces)
        list.Append(p.text, p.pos, p.kind, p.color);
    return list;
}

// What is left after merging, which is why the expected count may differ from the number of
// pieces.
struct Expected {
    QString text;
    qint64 pos;
    T kind;
    quint32 color;
};

// Returns void because a fatal assertion leaves its function with a plain return. It ends only
// this helper, not the calling test, and here it keeps the loop from indexing past a shorter list.
void expectTokens(const RegExTokenList_HVN &list, const std::vector<Expected> &expected, const char *label)
{
    ASSERT_EQ(list.Count(), qsizetype(expected.size())) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.Token(qsizetype(i)), expected[i].text) << label << " token " << i;
        EXPECT_EQ(list.Position(qsizetype(i)), expected[i].pos) << label << " token " << i;
        EXPECT_EQ(list.Type(qsizetype(i)), expected[i].kind) << label << " token " << i;
        EXPECT_EQ(list.TokenColor(qsizetype(i)), expected[i].color) << label << " token " << i;
    }
}

} // namespace

TEST(RegExTokenList_HVN, AppendMergesByTheListRules)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char *label;
        std::initializer_list<Piece> pieces;
        std::vector<Expected> expected;
    };
    // Merged literals keep the first position and take the last colour. An open group behaves
    // differently: "(" and "?" of the same open kind keep colour 7 of the first, and only the
    // piece that settles the kind brings its own, so "(?=" ends as a lookaround with colour 9.
    const Case cases[] = {
        {"literal run keeps first position, takes last colour",
         {{"a", 1, T::Literal, 1}, {smile, 2, T::Literal, 2}, {"c", 3, T::Literal, 3}},
         {{"a" + smile + "c", 1, T::Literal, 3}}},
        {"escape separates literals",
         {{"a", 1, T::Literal, 1}, {"\\d", 2, T::Escape, 2}, {"b", 4, T::Literal, 1}},
         {{"a", 1, T::Literal, 1}, {"\\d", 2, T::Escape, 2}, {"b", 4, T::Literal, 1}}},
        {"open group absorbs the next kind",
         {{"(", 1, T::GroupOpen, 7}, {"?", 2, T::GroupOpen, 8}, {"=", 3, T::Lookaround, 9}},
         {{"(?=", 1, T::Lookaround, 9}}},
        {"group open stays open at the end",
         {{"a", 1, T::Literal, 1}, {"(", 2, T::GroupOpen, 7}, {"?", 3, T::GroupOpen, 8}},
         {{"a", 1, T::Literal, 1}, {"(?", 2, T::GroupOpen, 7}}},
        {"non-mergeable kinds never merge",
         {{"|", 1, T::Alternation, 5},
          {"|", 2, T::Alternation, 5},
          {"+", 3, T::Quantifier, 4},
          {"+", 4, T::Quantifier, 4}},
         {{"|", 1, T::Alternation, 5},
          {"|", 2, T::Alternation, 5},
          {"+", 3, T::Quantifier, 4},
          {"+", 4, T::Quantifier, 4}}},
        {"whitespace and newlines merge only with their own kind",
         {{" ", 1, T::FreeSpaceWhitespace, 1},
          {"\t", 2, T::FreeSpaceWhitespace, 1},
          {"\r", 3, T::FreeSpaceNewline, 1},
          {"\n", 4, T::FreeSpaceNewline, 1},
          {"x", 5, T::Literal, 0}},
         {{" \t", 1, T::FreeSpaceWhitespace, 1},
          {"\r\n", 3, T::FreeSpaceNewline, 1},
          {"x", 5, T::Literal, 0}}},
    };
    for (const auto &c : cases) {
        RegExTokenList_HVN list = listOf(c.pieces);
        expectTokens(list, c.expected, c.label);
    }
}

// On an empty list the getters return fixed fallback values, while the setters throw because there
// is no token to change.
TEST(RegExTokenList_HVN, LastTypeSettlesAnOpenGroup)
{
    RegExTokenList_HVN list;
    EXPECT_EQ(list.LastType(), T(0));
    EXPECT_EQ(list.LastColor(), 0xFFFFFFFFu);
    EXPECT_EQ(list.Ubound(), -1);
    EXPECT_THROW(list.SetLastType(T::CaptureGroup), OutOfBoundsException);
    EXPECT_THROW(list.SetLastColor(1), OutOfBoundsException);

    list.Append("(", 1, T::GroupOpen, 7);
    // Changing the kind closes the group. Left as GroupOpen, the "(" would absorb the following
    // "a" and take over its kind.
    list.SetLastType(T::CaptureGroup);
    list.Append("a", 2, T::Literal, 0);
    expectTokens(list, {{"(", 1, T::CaptureGroup, 7}, {"a", 2, T::Literal, 0}}, "settled");
    list.SetLastColor(3);
    EXPECT_EQ(list.LastColor(), 3u);
}

TEST(RegExTokenList_HVN, BadIndexesThrowAndLeaveTheListAlone)
{
    RegExTokenList_HVN list = listOf({{"a", 1, T::Literal, 0}});
    // The list has one token, so these are the nearest invalid indexes on either side of 0.
    for (qsizetype index : {qsizetype(-1), qsizetype(1)}) {
        EXPECT_THROW(list.Token(index), OutOfBoundsException) << index;
        EXPECT_THROW(list.Position(index), OutOfBoundsException) << index;
        EXPECT_THROW(list.Type(index), OutOfBoundsException) << index;
        EXPECT_THROW(list.TokenColor(index), OutOfBoundsException) << index;
    }
    EXPECT_EQ(list.StringValue(), "a");
}

TEST(RegExTokenList_HVN, TextIsCurrentAfterEveryMergeAndTokensIsACopy)
{
    RegExTokenList_HVN list;
    QString expected;
    for (int i = 0; i < 5; ++i) {
        list.Append("x", i + 1, T::Literal, 0);
        expected += "x";
        // Read after each append and not only at the end, so that text which is joined late or
        // cached too long is noticed at the step where it happens.
        ASSERT_EQ(list.Token(0), expected);
    }
    QStringList tokens = list.Tokens();
    // Writing to the returned list must not reach the stored token.
    tokens[0] = "changed";
    EXPECT_EQ(list.Token(0), "xxxxx");
}

// A filtered copy has to look as if the dropped tokens had never been appended.
TEST(RegExTokenList_HVN, CloneDropsKindsAndMergesNewNeighbours)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const std::vector<T> drop = {T::Comment, T::FreeSpaceNewline};
    RegExTokenList_HVN comment =
        listOf({{"a", 1, T::Literal, 1}, {"(?#x)", 2, T::Comment, 2}, {smile + "b", 7, T::Literal, 3}});
    // Without the comment the two literals touch and merge: the position comes from "a", the
    // colour 3 from the second piece.
    expectTokens(*comment.Clone(drop), {{"a" + smile + "b", 1, T::Literal, 3}}, "comment dropped");
    expectTokens(*comment.Clone(),
                 {{"a", 1, T::Literal, 1}, {"(?#x)", 2, T::Comment, 2}, {smile + "b", 7, T::Literal, 3}},
                 "full copy");

    RegExTokenList_HVN spaces = listOf({{" ", 1, T::FreeSpaceWhitespace, 4},
                                        {"\n", 2, T::FreeSpaceNewline, 4},
                                        {" ", 3, T::FreeSpaceWhitespace, 4}});
    // The second blank stood at 3 but now belongs to a token that starts at 1, so positions inside
    // a merged token no longer map back to the source text.
    expectTokens(*spaces.Clone(drop), {{"  ", 1, T::FreeSpaceWhitespace, 4}}, "blanks rejoin");

    EXPECT_EQ(RegExTokenList_HVN().Clone(drop)->Count(), 0);
}

TEST(RegExTokenList_HVN, DotMatchAllRewritesOnlyAnyCharDots)
{
    // Both the kind and the text count. The "." in the class is a literal, and "\X" has the kind
    // AnyChar but a different text, so neither is rewritten; only the dot at position 2 is.
    RegExTokenList_HVN list = listOf({{"a", 1, T::Literal, 0},
                                      {".", 2, T::AnyChar, 0},
                                      {"\\.", 3, T::Escape, 0},
                                      {"[", 5, T::ClassOpen, 0},
                                      {".", 6, T::Literal, 0},
                                      {"]", 7, T::ClassClose, 0},
                                      {"\\X", 8, T::AnyChar, 0},
                                      {"(?#.)", 10, T::Comment, 0}});
    EXPECT_EQ(list.StringValue(), "a.\\.[.]\\X(?#.)");
    EXPECT_EQ(list.StringValueDotMatchAll(), "a[\\s\\S]\\.[.]\\X(?#.)");
    EXPECT_EQ(RegExTokenList_HVN().StringValueDotMatchAll(), "");
}

// Copying and rewriting a list in ranges must give the same result as doing it in one go, whatever
// the size of the ranges.
TEST(RegExTokenList_HVN, PiecewiseCloneAndDotMatchAllEqualTheWhole)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const std::vector<T> drop = {T::Comment, T::FreeSpaceNewline};
    RegExTokenList_HVN list = listOf({{"a", 1, T::Literal, 1},
                                      {".", 2, T::AnyChar, 0},
                                      {"(?#x)", 3, T::Comment, 2},
                                      {smile, 8, T::Literal, 3},
                                      {"\n", 9, T::FreeSpaceNewline, 4},
                                      {".", 10, T::AnyChar, 0},
                                      {"b", 11, T::Literal, 1}});
    for (qsizetype step = 1; step <= list.Count(); ++step) {
        RegExTokenList_HVN pieces;
        QString dots;
        // The end of the last range may lie beyond the list: with 7 tokens and a step of 2 it is 6
        // to 8. Both calls have to stop at the end of the list by themselves.
        for (qsizetype first = 0; first < list.Count(); first += step) {
            list.AppendTokensTo(pieces, drop, first, first + step);
            list.AppendDotMatchAll(dots, first, first + step);
        }
        EXPECT_EQ(pieces.StringValue(), list.Clone(drop)->StringValue()) << step;
        EXPECT_EQ(pieces.Count(), list.Clone(drop)->Count()) << step;
        // The dot rewriting takes no drop list, so the comment and the newline are still in this
        // text although they are missing from the copied pieces.
        EXPECT_EQ(dots, "a[\\s\\S](?#x)" + smile + "\n[\\s\\S]b") << step;
    }
    // 0xD800 is half of a surrogate pair and no valid character. It has to come back as that
    // single unit and not as a replacement character.
    const char32_t codePoints[] = {U'x', 0x1F600, 0xD800};
    RegExTokenList_HVN fromCodePoints;
    fromCodePoints.Append(codePoints, 3, 1, T::Literal, 0);
    EXPECT_EQ(fromCodePoints.Token(0), "x" + smile + QChar(0xD800));
}

TEST(RegExSearchPatternColorizeRecord_HVN, TextSplitsIntoCodePoints)
{
    RegExSearchPatternColorizeRecord_HVN record;
    // The values before any text is set; -1 here, and as the last index, is the state of a record
    // with nothing in it.
    EXPECT_EQ(record.ParenLevel, -1);
    EXPECT_EQ(record.OpenSquareBracketPos, -1);
    EXPECT_EQ(record.LastIndex(), -1);
    ASSERT_TRUE(record.TokenList);
    EXPECT_EQ(record.TokenList->Count(), 0);

    // Five code points but six QString units. Index 3 must be the whole emoji, and the "c" after
    // it is at 4.
    const QString text = QString::fromUcs4(U"ab(\U0001F600c");
    record.SetText(text);
    EXPECT_EQ(record.Text(), text);
    EXPECT_EQ(record.TextLen(), 5);
    EXPECT_EQ(record.LastIndex(), 4);
    EXPECT_EQ(record.Chars()[3], char32_t(0x1F600));

    record.CharPos = 3;
    record.SetText("");
    EXPECT_EQ(record.TextLen(), 0);
    EXPECT_EQ(record.LastIndex(), -1);
    // Setting a new text leaves CharPos alone, so it can point past the end, as it does here at 3
    // in an empty text. Code that reuses a record has to reset it.
    EXPECT_EQ(record.CharPos, 3);
}
