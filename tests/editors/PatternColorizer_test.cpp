/*
 * Feeds regex patterns to a colorizer and compares what a run leaves behind: the token list, the
 * paint operations, the rewritten patterns, the group names and the bracket pairs. Many tests are
 * tables whose rows go through run(), which sets the bracket position and then drives the
 * colorizer to its end; tests that need a text measure or single slices drive the object
 * themselves. Two position systems meet here: tokens are numbered from 1, while paints, bracket
 * positions and slice stops count from 0. Both count code points, so an emoji takes one position
 * although QString stores it as two units.
 */
#include "editors/PatternColorizer.h"
#include "platform/Clock.h"
#include "platform/PositionMap.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using T = RegExTokenList_HVN::TokenType;
using Color = PatternColorizer::Color;

namespace
{

// Patterns are written as UTF-8 literals, so they are decoded explicitly. An emoji becomes a
// surrogate pair, which makes QString::size() larger than the code point counts the expectations
// use.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One expected token. The position is one-based and counts code points: in "^a😀\b$" the "\b" is at
// 4, because "^", "a" and the emoji take 1 to 3.
struct Tok {
    const char *text;
    qint64 pos;
    T kind;
    Color color;
};

// The bracket position has to be set between construction and runToEnd(), since the pairs and the
// emphasis come out of the run itself. The default of -1 stands for no typed bracket.
std::unique_ptr<PatternColorizer> run(const QString &pattern, bool dark = false, qsizetype closingBrace = -1)
{
    auto colorizer = std::make_unique<PatternColorizer>(pattern, dark);
    colorizer->setClosingBracePos(closingBrace);
    colorizer->runToEnd(dark);
    return colorizer;
}

// Serves two purposes: it is the trace shown when a token test fails, and the slice test compares
// two of these strings to compare whole lists at once. Text, position, kind and colour must
// therefore all stay in the output, or a difference in the one left out would go unnoticed there.
std::string describe(const RegExTokenList_HVN &list)
{
    std::string out;
    // Ubound() is the last valid index, -1 for an empty list, so the inclusive bound is right and
    // an empty list gives an empty string.
    for (qsizetype i = 0; i <= list.Ubound(); ++i)
        out += QStringLiteral("[%1 @%2 k%3 #%4] ")
                   .arg(list.Token(i))
                   .arg(list.Position(i))
                   .arg(int(list.Type(i)))
                   .arg(list.TokenColor(i), 6, 16, QLatin1Char('0'))
                   .toStdString();
    return out;
}

// One letter per colour, so expected paints read as one string per pattern.
const std::map<char, Color> kLetters = {
    {'o', 0x000000}, {'m', 0x333333}, {'k', 0x800000}, {'e', 0xCE11FF}, {'a', 0xFF0AF7},
    {'r', 0xFF0000}, {'n', 0x804000}, {'v', 0x008040}, {'c', 0xA1A1A1}, {'t', 0x008080},
    {'p', 0xCC66FF}, {'y', 0xF6C462}, {'O', 0xFFFEFE}, {'M', 0xA8A8A8}, {'K', 0xA00906},
};

// The colour of every character after applying the run's paints in order ('-': never painted).
QString paintedLetters(PatternColorizer &colorizer,
                       std::vector<PatternColorizer::PaintOp> *emphasis = nullptr)
{
    // One letter per code point, not per QString unit, so the letters line up with the positions
    // in the paint operations.
    QString letters(colorizer.record().TextLen(), QLatin1Char('-'));
    // The order matters: a later operation overwrites the letters of an earlier one, so the result
    // shows the colour that remains at the end.
    for (const auto &op : colorizer.takePaints()) {
        EXPECT_GE(op.start, 0);
        EXPECT_LE(op.start + op.length, letters.size());
        // Emphasis operations are kept apart from the letters, because they mark a bracket pair
        // and would otherwise replace the colour letter of the bracket itself. Without an output
        // vector they are dropped.
        if (op.emphasis) {
            if (emphasis)
                emphasis->push_back(op);
            continue;
        }
        // Stays '?' when the colour has no entry in kLetters. A table row then fails on the odd
        // letter, and the generated-pattern test searches for exactly this character.
        char letter = '?';
        for (const auto &[l, color] : kLetters)
            if (color == op.color)
                letter = l;
        // The range is half open: start 2 with length 3 fills the letters 2, 3 and 4.
        for (qsizetype i = op.start; i < op.start + op.length; ++i)
            letters[i] = QLatin1Char(letter);
    }
    return letters;
}

} // namespace

// Checks the token list alone. The colours here are those stored with the tokens, which can differ
// from what is painted: "(?<" is stored as 0x804000, while the paint test expects its first two
// characters in red.
TEST(PatternColorizer, TokensByKindPositionAndColour)
{
    struct Case {
        const char *pattern;
        std::vector<Tok> tokens;
    };
    // Each position is the previous one plus the code points of the previous token. In
    // "a*?b{2,3}+😀|." the quantifier "{2,3}" starts at 5 and is five long, so "+" is at 10, the
    // emoji at 11 and "|" at 12. An added row must keep this sum, and adjacent literals must be
    // written as one token, as in "a😀".
    const Case cases[] = {
        {"^a😀\\b$",
         {{"^", 1, T::Anchor, 0xFF0AF7},
          {"a😀", 2, T::Literal, 0},
          {"\\b", 4, T::Anchor, 0xFF0AF7},
          {"$", 6, T::Anchor, 0xFF0AF7}}},
        {"[^a-z\\d😀]",
         {{"[", 1, T::ClassOpen, 0x800000},
          {"^", 2, T::ClassNegation, 0xCE11FF},
          {"a", 3, T::Literal, 0x333333},
          {"-", 4, T::ClassRange, 0xCE11FF},
          {"z", 5, T::Literal, 0x333333},
          {"\\d", 6, T::Escape, 0xCE11FF},
          {"😀", 8, T::Literal, 0x333333},
          {"]", 9, T::ClassClose, 0x800000}}},
        {"[]a]",
         {{"[", 1, T::ClassOpen, 0x800000},
          {"]", 2, T::ClassLeadingLiteral, 0xCE11FF},
          {"a", 3, T::Literal, 0x333333},
          {"]", 4, T::ClassClose, 0x800000}}},
        {"a*?b{2,3}+😀|.",
         {{"a", 1, T::Literal, 0},
          {"*", 2, T::Quantifier, 0xFF0000},
          {"?", 3, T::Quantifier, 0xFF0000},
          {"b", 4, T::Literal, 0},
          {"{2,3}", 5, T::CountedQuantifier, 0x800000},
          {"+", 10, T::Quantifier, 0xFF0000},
          {"😀", 11, T::Literal, 0},
          {"|", 12, T::Alternation, 0x008080},
          {".", 13, T::AnyChar, 0xFF0000}}},
        {"{a}\n{2}", {{"{a}\n", 1, T::Literal, 0xCE11FF}, {"{2}", 5, T::CountedQuantifier, 0x800000}}},
        {"(a)(?:b)(?<n>c)",
         {{"(", 1, T::CaptureGroup, 0xFF0000},
          {"a", 2, T::Literal, 0},
          {")", 3, T::GroupClose, 0xFF0000},
          {"(?:", 4, T::NonCaptureGroup, 0xFF0000},
          {"b", 7, T::Literal, 0},
          {")", 8, T::GroupClose, 0xFF0000},
          {"(?<", 9, T::GroupName, 0x804000},
          {"n", 12, T::GroupName, 0x804000},
          {">", 13, T::GroupName, 0x804000},
          {"c", 14, T::Literal, 0},
          {")", 15, T::GroupClose, 0xFF0000}}},
        {"(?=a)(?<!b)(?>c)(?i)(?|d)",
         {{"(?=", 1, T::Lookaround, 0xFF0000},
          {"a", 4, T::Literal, 0},
          {")", 5, T::GroupClose, 0xFF0000},
          {"(?<", 6, T::Lookaround, 0xFF0000},
          {"!", 9, T::Lookaround, 0xFF0000},
          {"b", 10, T::Literal, 0},
          {")", 11, T::GroupClose, 0xFF0000},
          {"(?>", 12, T::AtomicGroup, 0xFF0000},
          {"c", 15, T::Literal, 0},
          {")", 16, T::GroupClose, 0xFF0000},
          {"(?i", 17, T::ModeModifier, 0xFF0000},
          {")", 20, T::GroupClose, 0xFF0000},
          {"(?|", 21, T::BranchReset, 0xFF0000},
          {"d", 24, T::Literal, 0},
          {")", 25, T::GroupClose, 0xFF0000}}},
        {"(?i-m:a)",
         {{"(?i", 1, T::ModeModifier, 0xFF0000},
          {"-", 4, T::ModeModifier, 0xFF0000},
          {"m", 5, T::ModeModifier, 0xFF0000},
          {":", 6, T::ModeModifier, 0xFF0000},
          {"a", 7, T::Literal, 0},
          {")", 8, T::GroupClose, 0xFF0000}}},
        {"(?R)(?1)(?&w)(?C)",
         {{"(?R", 1, T::Recursion, 0xFF0000},
          {")", 4, T::GroupClose, 0xFF0000},
          {"(?1", 5, T::NameReference, 0x804000},
          {")", 8, T::GroupClose, 0xFF0000},
          {"(?&", 9, T::NameReference, 0xFF0000},
          {"w", 12, T::NameReference, 0x804000},
          {")", 13, T::GroupClose, 0xFF0000},
          {"(?C", 14, T::NameReference, 0xFF0000},
          {")", 17, T::GroupClose, 0xFF0000}}},
        {"(?P<n>x)(?P=n)(?'q'y)",
         {{"(?P", 1, T::GroupName, 0xFF0000},
          {"<", 4, T::GroupName, 0x804000},
          {"n", 5, T::GroupName, 0x804000},
          {">", 6, T::GroupName, 0x804000},
          {"x", 7, T::Literal, 0},
          {")", 8, T::GroupClose, 0xFF0000},
          {"(?P", 9, T::NameReference, 0xFF0000},
          {"=", 12, T::NameReference, 0xFF0000},
          {"n", 13, T::NameReference, 0x804000},
          {")", 14, T::GroupClose, 0xFF0000},
          {"(?'", 15, T::GroupName, 0x804000},
          {"q", 18, T::GroupName, 0x804000},
          {"'", 19, T::GroupName, 0x804000},
          {"y", 20, T::Literal, 0},
          {")", 21, T::GroupClose, 0xFF0000}}},
        {"\\x{1F600}😀\\Qa.b\\E+\\g-1\\p{L}\\pL\\1234",
         {{"\\x{1F600}", 1, T::Escape, 0xCE11FF},
          {"😀", 10, T::Literal, 0},
          {"\\Qa.b\\E", 11, T::Escape, 0xCE11FF},
          {"+", 18, T::Quantifier, 0xFF0000},
          {"\\g-1", 19, T::Escape, 0xCE11FF},
          {"\\p{", 23, T::Escape, 0xCE11FF},
          {"L", 26, T::NameReference, 0x804000},
          {"}", 27, T::NameReference, 0x804000},
          {"\\pL", 28, T::Escape, 0xCE11FF},
          {"\\123", 31, T::Escape, 0xCE11FF},
          {"4", 35, T::Literal, 0}}},
        {"\\x4g\\x{12g}\\c",
         {{"\\x4", 1, T::Escape, 0xCE11FF},
          {"g", 4, T::Literal, 0},
          {"\\x{12", 5, T::Escape, 0xCE11FF},
          {"g}", 10, T::Literal, 0},
          {"\\c", 12, T::Escape, 0xCE11FF}}},
        {"(*ACCEPT)[[:alpha:]]a(?#c😀)b",
         {{"(*ACCEPT)", 1, T::Verb, 0x008040},
          {"[", 10, T::ClassOpen, 0x800000},
          {"[:alpha:]", 11, T::PosixClass, 0x333333},
          {"]", 20, T::ClassClose, 0x800000},
          {"a", 21, T::Literal, 0},
          {"(?#c😀)", 22, T::Comment, 0xA1A1A1},
          {"b", 28, T::Literal, 0}}},
        {"(?x)a 😀# c\r\nb",
         {{"(?x", 1, T::ModeModifier, 0xFF0000},
          {")", 4, T::GroupClose, 0xFF0000},
          {"a", 5, T::Literal, 0},
          {" ", 6, T::FreeSpaceWhitespace, 0xCE11FF},
          {"😀", 7, T::Literal, 0},
          {"# c", 8, T::Comment, 0xA1A1A1},
          {"\r\n", 11, T::FreeSpaceNewline, 0xCE11FF},
          {"b", 13, T::Literal, 0}}},
        {"(?x)[a b]#c",
         {{"(?x", 1, T::ModeModifier, 0xFF0000},
          {")", 4, T::GroupClose, 0xFF0000},
          {"[", 5, T::ClassOpen, 0x800000},
          {"a b", 6, T::Literal, 0x333333},
          {"]", 9, T::ClassClose, 0x800000},
          {"#c", 10, T::Comment, 0xA1A1A1}}},
        {"(?(DEFINE)(?<d>\\d))",
         {{"(?(", 1, T::CaptureGroup, 0xFF0000},
          {"DEFINE", 4, T::DefineLabel, 0x008040},
          {")", 10, T::GroupClose, 0x008040},
          {"(?<", 11, T::GroupName, 0x804000},
          {"d", 14, T::GroupName, 0x804000},
          {">", 15, T::GroupName, 0x804000},
          {"\\d", 16, T::Escape, 0xCE11FF},
          {")", 18, T::GroupClose, 0xCC66FF},
          {")", 19, T::GroupClose, 0x008040}}},
        {"(?(1)a|b)",
         {{"(?(", 1, T::NameReference, 0xFF0000},
          {"1", 4, T::NameReference, 0x804000},
          {")", 5, T::GroupClose, 0xCC66FF},
          {"a", 6, T::Literal, 0},
          {"|", 7, T::Alternation, 0x008080},
          {"b", 8, T::Literal, 0},
          {")", 9, T::GroupClose, 0xFF0000}}},
        // Conditions on a named group in the angle-bracket and quote forms are references.
        {"(?(<n>)a)",
         {{"(?(", 1, T::NameReference, 0xFF0000},
          {"<", 4, T::NameReference, 0x804000},
          {"n", 5, T::NameReference, 0x804000},
          {">", 6, T::NameReference, 0x804000},
          {")", 7, T::GroupClose, 0xCC66FF},
          {"a", 8, T::Literal, 0},
          {")", 9, T::GroupClose, 0xFF0000}}},
        {"(?(?=a)b)",
         {{"(?(?=", 1, T::Lookaround, 0xCC66FF},
          {"a", 6, T::Literal, 0},
          {")", 7, T::GroupClose, 0xCC66FF},
          {"b", 8, T::Literal, 0},
          {")", 9, T::GroupClose, 0xFF0000}}},
        {"\\o{101}(*)😀(?-2)",
         {{"\\o", 1, T::Escape, 0xCE11FF},
          {"{101}", 3, T::CountedQuantifier, 0x800000},
          {"(", 8, T::CaptureGroup, 0xFF0000},
          {"*", 9, T::Quantifier, 0xFF0000},
          {")", 10, T::GroupClose, 0xFF0000},
          {"😀", 11, T::Literal, 0},
          {"(?-", 12, T::NameReference, 0x804000},
          {"2", 15, T::NameReference, 0x804000},
          {")", 16, T::GroupClose, 0xFF0000}}},
        // Too short for a DEFINE group: a reference condition naming DEFINE.
        {"(?(DEF",
         {{"(?(", 1, T::NameReference, 0xFF0000},
          {"D", 4, T::NameReference, 0x804000},
          {"E", 5, T::NameReference, 0x804000},
          {"F", 6, T::NameReference, 0x804000}}},
        {"a)b(", {{"a)b", 1, T::Literal, 0}, {"(", 4, T::CaptureGroup, 0xFF0000}}},
        {"(?", {{"(?", 1, T::GroupOpen, 0xFF0000}}},
        {"(?)", {{"(?)", 1, T::GroupClose, 0xFF0000}}},
        {"[a\\", {{"[", 1, T::ClassOpen, 0x800000}, {"a\\", 2, T::Literal, 0}}},
        // In free-spacing mode set inside a group, "#" after the group is a literal again.
        {"(a(?x)b)#c",
         {{"(", 1, T::CaptureGroup, 0xFF0000},
          {"a", 2, T::Literal, 0},
          {"(?x", 3, T::ModeModifier, 0xCC66FF},
          {")", 6, T::GroupClose, 0xCC66FF},
          {"b", 7, T::Literal, 0},
          {")", 8, T::GroupClose, 0xFF0000},
          {"#c", 9, T::Literal, 0}}},
    };
    for (const auto &c : cases) {
        auto colorizer = run(S(c.pattern));
        const auto &list = *colorizer->results().tokenList;
        // Adds the pattern and the complete token list to every failure below, because a single
        // wrong index says little when one extra token shifts all those after it.
        SCOPED_TRACE(std::string(c.pattern) + " -> " + describe(list));
        // Has to be fatal: the loop below indexes the list by the expected count, and a shorter
        // list would be read past its end.
        ASSERT_EQ(list.Count(), qsizetype(c.tokens.size()));
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            const auto &e = c.tokens[i];
            EXPECT_EQ(list.Token(qsizetype(i)), S(e.text)) << "token " << i;
            EXPECT_EQ(list.Position(qsizetype(i)), e.pos) << "token " << i;
            EXPECT_EQ(list.Type(qsizetype(i)), e.kind) << "token " << i;
            EXPECT_EQ(list.TokenColor(qsizetype(i)), e.color) << "token " << i;
        }
    }
}

// Checks what ends up on screen rather than what the tokens store, so a construct held as a single
// token may show several colours, and text may stay unpainted.
TEST(PatternColorizer, PaintsEveryCharacterInItsColour)
{
    struct Case {
        const char *pattern;
        const char *letters; // one per character, see kLetters
        bool dark;
    };
    // Seven open parentheses give "rpyrpyr": the group colour depends on the nesting depth and
    // repeats after three levels. In "\Qa.b\E" only the two markers are painted and the quoted
    // text keeps '-'. A bare newline also stays '-', but the one inside "(*FAIL\n)" is painted
    // with its verb. The pattern "a\n[b]{2}" appears twice to show that the dark flag changes the
    // colours and not the extents.
    const Case cases[] = {
        {"\\g-1😀", "eenno", false},
        {"[^a]", "kemk", false},
        {"[]a]", "kmmk", false},
        {"(?P=n)", "rrrrnr", false},
        {"\\Qa.b\\E", "ee---ee", false},
        {"(?(DEFINE)(?<d>\\d))", "vvvvvvvvvvppnnneepv", false},
        {"\\E[\\E]", "eokemm", false}, // the "]" after "[\E" is a member
        {"(?x)a 😀\tb", "rrrro-o-o", false},
        {"\\pL\\pl", "eeneeo", false},
        {"(((((((", "rpyrpyr", false},
        {"(?<n>a)\\k<n>", "rrnnnoreennn", false},
        {"a\n[b]{2}", "o-kmkkkk", false},
        {"a\n[b]{2}", "O-KMKKKK", true},
        {"(?i)a|(*FAIL\n)", "rrrrotvvvvvvvv", false},
    };
    for (const auto &c : cases) {
        // The row's dark flag reaches both the constructor and runToEnd() through run(), so a row
        // is never painted with a mixture of the two palettes.
        auto colorizer = run(S(c.pattern), c.dark);
        EXPECT_EQ(paintedLetters(*colorizer), QString::fromLatin1(c.letters)) << c.pattern;
    }
}

// A closing bracket at the given position must yield its partner, and only when both really act as
// brackets in the pattern.
TEST(PatternColorizer, TypedClosingBracketEmphasisesItsPair)
{
    struct Case {
        const char *pattern;
        qsizetype closing;
        qsizetype open; // -1: nothing emphasised
    };
    // In "😀(a(b))" the emoji is 0, so the parentheses open at 1 and 3 and close at 5 and 6:
    // closing 6 pairs with 1 and closing 5 with 3. The rows with -1 cover a ")" without a partner,
    // a ")" that is a member of a class, and a "}" whose "{a" is no counted quantifier.
    const Case cases[] = {
        {"😀a{2,4}", 6, 2}, {"😀[ab]", 4, 1}, {"😀(a(b))", 6, 1}, {"😀(a(b))", 5, 3},
        {"😀a)", 2, -1},    {"😀[)]", 2, -1}, {"😀{a}", 3, -1},
    };
    for (const auto &c : cases) {
        auto colorizer = run(S(c.pattern), false, c.closing);
        std::vector<PatternColorizer::PaintOp> emphasis;
        // Called only for the emphasis it collects; the letters it returns are of no interest
        // here.
        paintedLetters(*colorizer, &emphasis);
        const auto pairs = colorizer->takeBracePairs();
        if (c.open < 0) {
            EXPECT_TRUE(pairs.empty()) << c.pattern;
            EXPECT_TRUE(emphasis.empty()) << c.pattern;
            continue;
        }
        // Fatal, because pairs[0] is read next. The same holds for the emphasis count before its
        // two elements are used.
        ASSERT_EQ(pairs.size(), 1u) << c.pattern;
        EXPECT_EQ(pairs[0].open, c.open) << c.pattern;
        EXPECT_EQ(pairs[0].close, c.closing) << c.pattern;
        ASSERT_EQ(emphasis.size(), 2u) << c.pattern;
        // The opening bracket is emphasised first and the closing one second, whatever their
        // distance.
        EXPECT_EQ(emphasis[0].start, c.open) << c.pattern;
        EXPECT_EQ(emphasis[1].start, c.closing) << c.pattern;
    }
}

// Covers the three strings derived from the tokens: dots widened to match newlines, comments
// removed, and both together.
TEST(PatternColorizer, DerivedForms)
{
    struct Case {
        const char *pattern;
        const char *dotMatchAll;
        const char *withoutComments;
        const char *dotMatchAllWithoutComments;
    };
    // Removing comments also removes the line end after a free-spacing comment but keeps other
    // blanks: "(?x)a # note\nb" becomes "(?x)a b", with the blank that stood before "#". Outside
    // free-spacing mode a newline is part of the match, so "a\n." keeps it. The last rows let the
    // mode end with its group, after which " #c" is plain text and must survive. Dots in classes,
    // escapes and comments are not rewritten.
    const Case cases[] = {
        {"a.b😀", "a[\\s\\S]b😀", "a.b😀", "a[\\s\\S]b😀"},
        {"[.]\\.\\X", "[.]\\.\\X", "[.]\\.\\X", "[.]\\.\\X"},
        {"a(?#no.te)b.", "a(?#no.te)b[\\s\\S]", "ab.", "ab[\\s\\S]"},
        {"(?x)a # note\nb", "(?x)a # note\nb", "(?x)a b", "(?x)a b"},
        {"a\n.", "a\n[\\s\\S]", "a\n.", "a\n[\\s\\S]"},
        {"(a(?x)b)#c.", "(a(?x)b)#c[\\s\\S]", "(a(?x)b)#c.", "(a(?x)b)#c[\\s\\S]"},
        {"(?:a(?x)b) #c", "(?:a(?x)b) #c", "(?:a(?x)b) #c", "(?:a(?x)b) #c"},
        {"(?x:a b) #c", "(?x:a b) #c", "(?x:a b) #c", "(?x:a b) #c"},
    };
    for (const auto &c : cases) {
        auto colorizer = run(S(c.pattern));
        EXPECT_EQ(colorizer->results().dotMatchAllPattern, S(c.dotMatchAll)) << c.pattern;
        EXPECT_EQ(colorizer->results().patternWithoutComments, S(c.withoutComments)) << c.pattern;
        EXPECT_EQ(colorizer->results().dotMatchAllPatternWithoutComments, S(c.dotMatchAllWithoutComments))
            << c.pattern;
        // Checked first because the next statement dereferences the pointer, which can be null, as
        // it is after an empty pattern.
        ASSERT_TRUE(colorizer->results().tokenListWithoutComments) << c.pattern;
        EXPECT_EQ(colorizer->results().tokenListWithoutComments->StringValue(), S(c.withoutComments))
            << c.pattern;
    }

    // With the comment gone, "a" and "b" become neighbours and merge into one literal that keeps
    // the position of "a". Two tokens here would mean that the copy was filtered without merging.
    auto comment = run("a(?#note)b");
    ASSERT_EQ(comment->results().tokenListWithoutComments->Count(), 1);
    EXPECT_EQ(comment->results().tokenListWithoutComments->Position(0), 1);
}

// The index into groupNames is the group number. Entry 0 is empty, an unnamed group adds an empty
// entry, a named one is stored in quotes, and a name inside a DEFINE group gets the prefix "def ".
TEST(PatternColorizer, GroupNamesFollowGroupNumbers)
{
    struct Case {
        const char *pattern;
        QStringList names;
    };
    // In "(?|(a)(b)|(c))(?<x>d)" the first alternative takes 1 and 2, the second starts again at
    // 1, and the group after it continues at 3, so 'x' is the fourth entry. When two alternatives
    // name the same number, the later name replaces the earlier. A newline inside a name is left
    // out, and the unfinished "(?P<abc" still uses up a number but stores no name.
    const Case cases[] = {
        {"(a)(?<year>\\d+)", {"", "", "'year'"}},
        {"(a)(?:b)(?=c)(?>d)(?i)(?R)(?1)(c)", {"", "", ""}},
        {"(?P<n>x)(?'q😀'y)", {"", "'n'", "'q😀'"}},
        {"(?(DEFINE)(?<d>\\d))", {"", "def 'd'"}},
        {"(?<DEFINE>a)(?(DEFINE)b)", {"", "'DEFINE'"}},
        {"(?<define>a)(?(DEFINE)b)", {"", "'define'"}},
        {"(?|(a)|(b))(c)", {"", "", ""}},
        {"(?|(?<a>x)|(?<b>y))", {"", "'b'"}},
        {"(?|(x)|(?<b>y))", {"", "'b'"}},
        // A branch-reset group takes as many numbers as its largest alternative.
        {"(?|(a)(b)|(c))(?<x>d)", {"", "", "", "'x'"}},
        {"(?|(a)|(b)(?<y>c))(d)", {"", "", "'y'", ""}},
        {"(?|(a)|(?|(b)|(c)(d)))(e)", {"", "", "", ""}},
        // Conditions naming a group are references, not groups.
        {"(?<n>a)(?(<n>)b|c)(?('n')d)(e)", {"", "'n'", ""}},
        {"(?<_x>a)(?(_x)b)", {"", "'_x'"}},
        // The "(DEFINE)" condition takes back only what it added.
        {"(?|(a)|(?(DEFINE)x))(b)", {"", "", ""}},
        {"(?<a b)c>x)(?<ab\ncd>y)", {"", "'a b)c'", "'abcd'"}},
        {"(?(?<=a)b)(?(<n>)", {""}},
        {"(?P<abc", {"", ""}},
        {"(?P=n)(?&n)\\k<n>\\g{1}", {""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(S(c.pattern))->results().groupNames, c.names) << c.pattern;
}

// The width belongs to the stored entry, including quotes and prefix, and not to the bare name.
TEST(PatternColorizer, WidestGroupNameIsMeasuredWithQuotesAndPrefix)
{
    struct Case {
        const char *pattern;
        int width;
    };
    // Unnamed groups and unfinished names contribute nothing, hence the widths of 0. The widest
    // name is placed in the middle or first, so taking the last one measured would fail.
    const Case cases[] = {
        {"(a)(b)", 0},
        {"(?<ab>x)(?<abcd>y)(?<a>z)", 60},  // 'abcd' is six characters
        {"(?(DEFINE)(?<d>x))(?<ab>y)", 70}, // def 'd'
        {"(?<abcdefgh", 0},                 // unfinished name
    };
    for (const auto &c : cases) {
        // Built by hand because the measure has to be in place before the run, and run() offers no
        // way to set it.
        PatternColorizer colorizer(S(c.pattern), false);
        // Ten units per character plus 0.9 exposes the conversion to int: 'abcd' with its quotes
        // measures 60.9 and must give 60, so the fraction is cut off and not rounded up.
        colorizer.setTextMeasure([](const QString &entry) { return entry.size() * 10 + 0.9; });
        colorizer.runToEnd(false);
        EXPECT_EQ(colorizer.results().longestGroupNameWidth, c.width) << c.pattern;
    }
}

// An empty pattern still needs one slice: construction alone neither finishes the run nor creates
// a token list.
TEST(PatternColorizer, EmptyPatternEndsAtOnce)
{
    PatternColorizer colorizer(QString(), false);
    EXPECT_FALSE(colorizer.isFinished());
    EXPECT_EQ(colorizer.results().patternWithoutComments, "");
    EXPECT_FALSE(colorizer.results().tokenList);
    EXPECT_TRUE(colorizer.runSlice(false));
    ASSERT_TRUE(colorizer.results().tokenList);
    EXPECT_EQ(colorizer.results().tokenList->Count(), 0);
    // Unlike after a complete run over a non-empty pattern, this pointer stays null, so a caller
    // must test it before use.
    EXPECT_FALSE(colorizer.results().tokenListWithoutComments);
    EXPECT_EQ(colorizer.results().groupNames, QStringList{""});
    EXPECT_TRUE(colorizer.takePaints().empty());
    EXPECT_TRUE(colorizer.runSlice(false)); // nothing left to do
    // The second call above returned true without being counted, which shows that a finished
    // colorizer does no further work.
    EXPECT_EQ(colorizer.sliceCount(), 1);
}

// Runs one long pattern twice, once to the end and once slice by slice, and demands the same
// tokens, paints and names. A stop in the middle of a construct would show up as a different token
// list or as a stop that is no token start.
TEST(PatternColorizer, SlicesResumeWhereTheyStoppedAndNeverSplitAConstruct)
{
    // Each repetition holds a named group, a counted quantifier, a comment, a POSIX class, a hex
    // escape and a quoted run, so stops have many long tokens they could fall into. The number in
    // the name keeps the group names distinct.
    QString pattern;
    for (int i = 0; i < 300; ++i)
        pattern += S("(?<n😀%1>a{2,3}(?#c)[[:alpha:]\\]]\\x{1F600}\\Qq.\\E)|").arg(i);
    // The reference run is complete before the advancing clock below is created.
    auto whole = run(pattern);
    const QString wholePaints = paintedLetters(*whole);

    Clock::AdvancingClock clock(2000); // a tick every eight readings
    PatternColorizer sliced(pattern, false);
    QString slicedPaints(sliced.record().TextLen(), QLatin1Char('-'));
    std::vector<qsizetype> stops;
    // A result of false means that there is more to do. Until the last slice the results must look
    // untouched: no token list, and the pattern without comments still equal to the input.
    while (!sliced.runSlice(false)) {
        stops.push_back(sliced.record().CharPos);
        EXPECT_EQ(sliced.results().tokenList, nullptr);
        EXPECT_EQ(sliced.results().patternWithoutComments, pattern);
    }
    // Guards against a vacuous pass: if the clock never interrupted the run, the comparisons below
    // would compare two unsliced runs.
    ASSERT_GT(stops.size(), 20u);
    // Each slice has to move forward. A slice that stopped where it began could keep a caller
    // looping for ever.
    for (size_t s = 1; s < stops.size(); ++s)
        ASSERT_GT(stops[s], stops[s - 1]);

    EXPECT_EQ(describe(*sliced.results().tokenList), describe(*whole->results().tokenList));
    EXPECT_EQ(paintedLetters(sliced), wholePaints);
    EXPECT_EQ(sliced.results().groupNames, whole->results().groupNames);

    // Every stop lies on a token boundary.
    std::set<qint64> starts;
    const auto &list = *whole->results().tokenList;
    // Token positions count from 1 and CharPos from 0, hence the subtraction: a token at position
    // 12 is a valid stop at 11.
    for (qsizetype i = 0; i <= list.Ubound(); ++i)
        starts.insert(list.Position(i) - 1);
    for (qsizetype stop : stops)
        EXPECT_TRUE(starts.count(stop)) << "slice stopped inside a token at " << stop;
}

// Looks for no particular tokens but for rules that hold on any input, however broken: the tokens
// join up to the pattern, their positions leave no gap, every painted colour is known, and entry 0
// of the names is empty.
TEST(PatternColorizer, TokensCoverEveryGeneratedPatternExactly)
{
    // Many pieces are only the start or the end of a construct, such as "\x{", "(?<" or ":]", so
    // that joining them at random yields unfinished and wrongly nested patterns as well as valid
    // ones.
    const char *const pieces[] = {
        "a",    "😀",   "(",   ")",   "(?",     "[",        "]",    "^",     "$",   "-",   "\\",
        "\\x{", "\\x", "\\Q", "\\E", "{2}",    "{",        "}",    "|",     "*",   "?",   "+",
        ".",    "#",   " ",   "\t",  "\r",     "\n",       "(?x)", "(?-x)", "(?<", "<",   ">",
        "'",    "(?P", "=",   "(?(", "DEFINE", "(DEFINE)", "(*",   "[:",    ":]",  "\\g", "\\k<",
        "\\p{", "\\p", "C",   "R",   "1",      "&",        ":",    "!",     "_",   "L",
    };
    // The fixed seed makes a failure repeatable with the same standard library. Adding or
    // reordering pieces changes the generated patterns.
    std::mt19937 random(20261217);
    // Both bounds of the distribution are inclusive, so the upper one is the last index and not
    // the count.
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 30);
    for (int n = 0; n < 3000; ++n) {
        QString pattern;
        // A length of 0 is possible, so the empty pattern is generated too. The countdown value
        // also takes part in choosing when a surrogate replaces the piece.
        for (int k = length(random); k > 0; --k) {
            const size_t piece = pick(random);
            // Now and then a lone surrogate, which an editor can hold.
            pattern += piece == 0 && k % 3 == 0 ? QString(QChar(0xD83D)) : S(pieces[piece]);
        }
        auto colorizer = run(pattern);
        const auto &list = *colorizer->results().tokenList;
        ASSERT_EQ(list.StringValue(), pattern);
        // Running sum of the code points so far, starting at 1. For a literal "a😀" followed by
        // "(", the parenthesis is expected at 1 + 2 = 3. A token that is lost, repeated or
        // misplaced breaks the sum at once.
        qint64 expected = 1;
        for (qsizetype i = 0; i <= list.Ubound(); ++i) {
            ASSERT_EQ(list.Position(i), expected) << pattern.toStdString() << " token " << i;
            expected += PositionMap::CodePointLength(list.Token(i));
        }
        const QString letters = paintedLetters(*colorizer);
        // 0x3F is '?', the mark paintedLetters() leaves for a colour outside kLetters. The letters
        // never contain pattern text, so a "?" in the pattern cannot trigger this.
        ASSERT_FALSE(letters.contains(QLatin1Char(0x3F))) << pattern.toStdString();
        // Has to come first, because front() on an empty list is undefined.
        ASSERT_FALSE(colorizer->results().groupNames.isEmpty());
        ASSERT_EQ(colorizer->results().groupNames.front(), "");
    }
}

// An exception thrown by the text measure leaves runToEnd(), but the object must stay usable:
// finished, with the partial token list available and the derived patterns set to the full input.
TEST(PatternColorizer, FailureEndsTheRunWithWhatItHasBuilt)
{
    // The dot and the comment come after the failing name on purpose. A complete run would change
    // both derived patterns, so finding them equal to the input shows that no half-built text was
    // published.
    const QString pattern = S("(?<a>x)😀(?<bad>y).z(?#c)");
    PatternColorizer colorizer(pattern, false);
    // The measure receives the entry with its quotes, so the comparison has to include them. The
    // first name passes, which puts the failure in the middle of the run.
    colorizer.setTextMeasure([](const QString &entry) -> double {
        if (entry == "'bad'")
            throw RuntimeException("cannot measure", 7);
        return 1;
    });
    EXPECT_THROW(colorizer.runToEnd(false), RuntimeException);
    EXPECT_TRUE(colorizer.isFinished());
    const auto &results = colorizer.results();
    ASSERT_TRUE(results.tokenList);
    // The token list reaches up to and including the name whose measuring failed; nothing after it
    // is kept.
    EXPECT_EQ(results.tokenList->StringValue(), S("(?<a>x)😀(?<bad>"));
    EXPECT_FALSE(results.tokenListWithoutComments);
    EXPECT_EQ(results.patternWithoutComments, pattern);
    EXPECT_EQ(results.dotMatchAllPattern, pattern);
    // Group 2 already has its number when the measure throws, so its entry exists, but the name
    // has not been stored in it.
    EXPECT_EQ(results.groupNames, QStringList({"", "'a'", ""}));
    EXPECT_TRUE(colorizer.runSlice(false)); // nothing more happens
}

TEST(PatternColorizer, VerbShorthandIsNoGroup)
{
    // "(*:NAME)" is the engine's short form of "(*MARK:NAME)", not a group with a quantifier.
    auto colorizer = run(S("(*:m)(?<n>a😀)"));
    // Were "(*:m)" taken for a group, it would claim number 1 and push 'n' to 2.
    EXPECT_EQ(colorizer->results().groupNames, QStringList({"", "'n'"}));
    const auto &list = *colorizer->results().tokenList;
    EXPECT_EQ(list.Token(0), "(*:m)");
    EXPECT_EQ(list.Type(0), T::Verb);
    // Five letters are exactly "(*:m)"; the colours of the group that follows are not the subject
    // here.
    EXPECT_EQ(paintedLetters(*colorizer).left(5), "vvvvv");
    // Still no verb: "(*" followed by neither a letter nor a colon.
    EXPECT_EQ(run(S("(*)😀"))->results().groupNames, QStringList({"", ""}));
}

// The visible effect is on the groups: while a comment goes on, "(a)" is part of it and gets no
// number. Each row therefore checks the names together with the text of the comment.
TEST(PatternColorizer, NewlineSettingsDecideWhereAFreeSpacingCommentEnds)
{
    struct Case {
        QString pattern;
        QStringList names;
        QString comment; // the first comment token
    };
    const QString nel = QString(QChar(0x85));
    // With "(*CRLF)" the single "\n" and "\r" are swallowed and only the pair ends the comment, so
    // of the three groups just "(c)" is counted. In the row with "(*LIMIT_MATCH=x)" the malformed
    // setting ends the list of leading settings, so the "(*CR)" after it has no effect and the
    // "\n" ends the comment.
    const Case cases[] = {
        {S("(*LF)(?x)#\r(a)"), {""}, S("#\r(a)")},
        {S("(*CR)(?x)#😀\n(a)"), {""}, S("#😀\n(a)")},
        {S("(*ANY)(?x)#") + nel + "(a)", {"", ""}, S("#")},
        {S("(*ANY)(?x)#\u2028(a)"), {"", ""}, S("#")},
        // After a line end of its own kind the validated constructs are read again.
        {S("(*ANY)(?x)#") + nel + "(*:x)(a)", {"", ""}, S("#")},
        {S("(*CRLF)(?x)#\n(a)\r(b)\r\n(c)"), {"", ""}, S("#\n(a)\r(b)")},
        {S("(*ANYCRLF)(?x)#\r(a)"), {"", ""}, S("#")},
        // Settings combine; the last newline setting wins.
        {S("(*UTF8)(*LIMIT_MATCH=9)(*CR)(*LF)(?x)#\r(a)\n(b)"), {"", ""}, S("#\r(a)")},
        // Only settings at the very start count; without one, CR and LF end a comment.
        {S("(?x)(*LF)#\r(a)"), {"", ""}, S("#")},
        {S("a(*CR)(?x)#\n(a)"), {"", ""}, S("#")},
        {S("(*LIMIT_MATCH=x)(*CR)(?x)#\n(a)"), {"", ""}, S("#")},
        {S("(?x)#😀\r\n(a)"), {"", ""}, S("#😀")},
    };
    for (const auto &c : cases) {
        auto colorizer = run(c.pattern);
        const std::string label = c.pattern.toStdString();
        EXPECT_EQ(colorizer->results().groupNames, c.names) << label;
        const auto &list = *colorizer->results().tokenList;
        EXPECT_EQ(list.StringValue(), c.pattern) << label;
        QString comment;
        // The extra condition stops the loop at the first comment, since a later one would
        // overwrite the text.
        for (qsizetype i = 0; i <= list.Ubound() && comment.isEmpty(); ++i)
            if (list.Type(i) == T::Comment)
                comment = list.Token(i);
        EXPECT_EQ(comment, c.comment) << label;
    }
}

// Where the class ends decides whether a following parenthesis opens a group, so the group names
// reveal a class that was closed too early or too late.
TEST(PatternColorizer, PosixClassEndsWhereTheEngineEndsIt)
{
    // A "]" or another "[:" before the closing ":]" makes "[:" two ordinary class members.
    struct Case {
        const char *pattern;
        QStringList names;
        const char *posix; // the POSIX-class token, or ""
    };
    // In "[[:a](b):]]" the first "]" closes the class and "(b)" becomes group 1. An escaped "\]"
    // does not count as such an end, so "[:a\]b:]" stays one token. The last row leaves the outer
    // class open and still expects the inner token.
    const Case cases[] = {
        {"[[:a](b):]]", {"", ""}, ""},
        {"[[:a]b:]]", {""}, ""},
        {"[[:a[:alpha:]](c)", {"", ""}, "[:alpha:]"},
        {"[[:a\\]b:]](c)", {"", ""}, "[:a\\]b:]"},
        {"[[:^alpha😀:]]", {""}, "[:^alpha😀:]"},
        {"[[:alpha:]", {""}, "[:alpha:]"},
    };
    for (const auto &c : cases) {
        auto colorizer = run(S(c.pattern));
        EXPECT_EQ(colorizer->results().groupNames, c.names) << c.pattern;
        const auto &list = *colorizer->results().tokenList;
        QString posix;
        for (qsizetype i = 0; i <= list.Ubound(); ++i)
            if (list.Type(i) == T::PosixClass)
                posix = list.Token(i);
        // Without a POSIX token the variable is still a null QString, which compares equal to the
        // empty string in the row.
        EXPECT_EQ(posix, S(c.posix)) << c.pattern;
    }
}

// The rows expect the condition to be a reference only if the first group whose name matches
// DEFINE in any case is spelled exactly "DEFINE". With 'define' as group 1 and 'DEFINE' as group
// 2, the first match has the wrong case, so "(?(DEFINE)" opens a DEFINE group.
TEST(PatternColorizer, DefineRuleAsksForTheFirstGroupNamedDefineInAnyCase)
{
    struct Case {
        const char *pattern;
        QStringList names;
        T condition; // kind of the "(?(" token of the last condition
    };
    const Case cases[] = {
        {"(?<DEFINE>a)(?(DEFINE)b)", {"", "'DEFINE'"}, T::NameReference},
        {"(?<define>a)(?<DEFINE>b)(?(DEFINE)c)", {"", "'define'", "'DEFINE'"}, T::CaptureGroup},
        // A branch-reset group overwrites an entry: the name it held no longer counts.
        {"(?|(?<DEFINE>a)|(?<x>b))(?(DEFINE)(?<d>😀))", {"", "'x'", "def 'd'"}, T::CaptureGroup},
        {"(?|(?<x>a)|(?<DEFINE>b))(?(DEFINE)c)", {"", "'DEFINE'"}, T::NameReference},
    };
    for (const auto &c : cases) {
        auto colorizer = run(S(c.pattern));
        EXPECT_EQ(colorizer->results().groupNames, c.names) << c.pattern;
        const auto &list = *colorizer->results().tokenList;
        T condition = T(0);
        // There is no early exit, so the last "(?(" token decides, as the field comment says.
        for (qsizetype i = 0; i <= list.Ubound(); ++i)
            if (list.Token(i).startsWith("(?("))
                condition = list.Type(i);
        EXPECT_EQ(condition, c.condition) << c.pattern;
    }

    // Many groups and many DEFINE groups: every condition still finds no group named DEFINE.
    QString many = QString("(a)").repeated(2000) + QString("(?(DEFINE)").repeated(2000);
    auto colorizer = run(many);
    // Entry 0 plus 2000 groups: the DEFINE conditions themselves must not add an entry.
    EXPECT_EQ(colorizer->results().groupNames.size(), 2001);
    EXPECT_EQ(colorizer->results().tokenList->StringValue(), many);
}

// As above, the group names show where the class ended: "(z" adds an entry only when it lies
// outside.
TEST(PatternColorizer, ClassStartSkipsEmptyQuotesLikeTheEngine)
{
    // A "]" right after "[", "[^" and any "\E" or "\Q\E" is a member, not the end of the class.
    struct Case {
        const char *pattern;
        QStringList names;
    };
    // In "[\E^](z]" the "^" still negates after the empty quote, so the "]" is a member and the
    // class runs to the last "]". In "[\E^^](z)]" the second "^" is already a member, so the next
    // "]" closes the class and "(z)" is group 1. The same happens after the "a" in "[\Ea](z)".
    const Case cases[] = {
        {"[\\E](z]", {""}},
        {"[\\Q\\E](z]", {""}},
        {"[^\\E](z]", {""}},
        {"[\\E^\\E](z]😀", {""}},
        {"[\\E^](z]", {""}},
        {"[\\E^^](z)]", {"", ""}},
        {"[[:alph\\Q(\\Q(\\E](x$)[\\E](z]", {"", ""}},
        {"[\\Ea](z)", {"", ""}},
    };
    for (const auto &c : cases) {
        auto colorizer = run(S(c.pattern));
        EXPECT_EQ(colorizer->results().groupNames, c.names) << c.pattern;
        // Guards the text as well: the skipped "\E" and "\Q\E" have to stay in some token.
        EXPECT_EQ(colorizer->results().tokenList->StringValue(), S(c.pattern)) << c.pattern;
    }
}
