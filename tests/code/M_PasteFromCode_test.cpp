/*
 * Checks what the paste readers make of clipboard text that holds a string or regex literal of
 * JavaScript, PHP, Ruby, Objective-C or Xojo. Readers that return a plain QString go through one
 * helper, which runs a table of clipboard and expected texts; Xojo's may give no result, so it has
 * its own table and loop. Broken literals stand beside whole ones, so the tables also fix what
 * happens when a quote or delimiter is missing. Rows do not depend on each other.
 */
#include "code/M_PasteFromCode.h"

#include <gtest/gtest.h>

namespace
{

// Outside the BMP, so it takes two QChars: a reader that steps over a backslash one QChar at a
// time would split it.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

struct Case {
    QString clipboard, expected;
};

// The plain function pointer admits only readers of this exact signature. EXPECT_EQ lets the loop
// go on after a failure, so the message carries the reader's name and the clipboard text to tell
// rows apart.
void check(QString (*read)(const QString &), const char *name, std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(read(c.clipboard), c.expected) << name << ": " << c.clipboard.toStdString();
}

} // namespace

// "\t" is a tab; "\r" and "\n" are a line end each, so "\r\n" gives two (the Objective-C reader
// makes them CR and LF, one pair).
TEST(M_PasteFromCode, JavaScript)
{
    // Only a quote at the very start and one at the very end are taken off, each without needing
    // the other: "abc"; loses the first, abc" the last, and "x" + "y" keeps its inner quotes. A
    // last quote after a backslash belongs to the text, and a lone backslash at the end is
    // dropped. A raw CR LF is one line end, unlike the escapes \r\n.
    check(M_PasteFromCode::FromJavaScript, "JavaScript",
          {
              {R"("a\\d+")", R"(a\d+)"},
              {R"("x" + "y")", R"(x" + "y)"},
              {R"("a\"b")", R"(a"b)"},
              {R"("a\tb")", "a\tb"},
              {"\"ab\\n\\\ncd\"", "ab\ncd"},
              {"\"ab\\n\\\r\ncd\"", "ab\ncd"},
              {R"("abc";)", R"(abc";)"},
              {R"("")", ""},
              {R"(")", ""},
              {R"(  "a")", R"(  "a)"},
              {"\"abc\"\r\n", "abc\"\n"},
              {R"(abc")", "abc"},
              {R"("a\")", R"(a")"},
              {R"("a\r\nb")", "a\n\nb"},
              {"\"a\r\\nb\"", "a\n\nb"},
              {R"("a\rb\nc")", "a\nb\nc"},
              {"\"a\\\rb\"", "ab"},
              {R"("\T\R\N\d")", "TRNd"},
              {R"("\x41\u00e9\xZ1\f")", "A\u00e9xZ1\f"},
              {"\"\\" + kSmiley + "\"", kSmiley},
              {R"("a\)", "a"},
          });
}

// JavaScript's string escapes \0 (NUL) and the octal ones, and the regex escapes \uHHHH (a
// surrogate pair as one character) that PCRE lacks, read as the pattern means them.
TEST(M_PasteFromCode, JavaScriptCharacterEscapes)
{
    check(M_PasteFromCode::FromJavaScript, "JavaScript",
          {
              {R"("[^\0-\\x7f]")", QStringLiteral("[^") + QChar(0) + QStringLiteral(R"(-\x7f])")},
              {R"("\101\1010\08\477\8")", QStringLiteral("AA0") + QChar(0) + QStringLiteral("8'7") + "8"},
              {R"("\\u00F6|\\u0159|\\uD83D\\uDE00|\\u{1F600}")", R"(\x{F6}|\x{159}|\x{1F600}|\x{1F600})"},
              {R"("\\\\u00F6\\u12")", R"(\\u00F6\u12)"},
              {R"("a\x20b")", "a b"},
          });
}

// Every string escape JavaScript reads: \u{H...} by any number of digits, \b a backspace, a
// backslash before a line or paragraph separator a continued line; \u{} and \u{110000} are no
// escape and give the letter.
TEST(M_PasteFromCode, JavaScriptStringEscapes)
{
    check(M_PasteFromCode::FromJavaScript, "JavaScript",
          {
              {R"("a\u{1F600}b\u00F6")", "a" + kSmiley + "b\u00f6"},
              {R"("\u{41}\u{0000e9}\u{10FFFF}")", "A\u00e9" + QString::fromUcs4(U"\U0010FFFF")},
              {R"("\u{}\u{110000}\u{12")", "u{}u{110000}u{12"},
              {R"("a\bb\v")", QStringLiteral("a") + QChar(8) + "b\v"},
              {"\"a\\" + QString(QChar(0x2028)) + "b\\" + QChar(0x2029) + "c\"", "abc"},
          });
}

// The copies' own property names (JavaScript's Script=, PHP's sc:, Ruby's LC), Ruby's ASCII and
// Unicode modifiers and its groups by number come back as PCRE writes them.
TEST(M_PasteFromCode, TheCopiesTermsComeBack)
{
    check(M_PasteFromCode::FromJavaScript, "JavaScript",
          {
              {R"("\\p{Script=Greek}\\P{Script=Han}[\\p{LC}]\\p{Lu}")", R"(\p{Greek}\P{Han}[\p{L&}]\p{Lu})"},
              {R"("\\\\p{Script=Greek}")", R"(\\p{Script=Greek})"},
          });
    check(M_PasteFromCode::FromPHPSearch, "search PHP",
          {{R"(|(*ANYCRLF)\\p{sc:Greek}\\P{^sc:Latin}|u)", R"((*ANYCRLF)\p{Greek}\P{^Latin})"}});
    // Only the letter a leaves the option group, and a group left with no letters goes altogether.
    // An escaped backslash before k<2> keeps that text from being read as a back reference.
    check(M_PasteFromCode::FromRubySearch, "search Ruby",
          {
              {R"(/(?ai)a/)", "(?i)a"},
              {R"(/(?a)a\p{LC}/)", R"(a\p{L&})"},
              {R"(/(?i)a/)", "(?i)a"},
              {R"(/(a)\k<1>\k<n>\\k<2>/)", R"((a)\g{1}\k<n>\\k<2>)"},
          });
}

TEST(M_PasteFromCode, ObjectiveC)
{
    // Text that does not begin with a literal is read as if already inside one, and each bare
    // quote then switches sides. So s = @"x"; keeps s = @ and drops the x, then keeps the
    // semicolon. What stands between two literals is dropped, line ends included.
    check(M_PasteFromCode::FromObjectiveC, "Objective-C",
          {
              {R"(@"a\tb")", "a\tb"},
              {R"(@"a\\d" @"+")", R"(a\d+)"},
              {R"("x" "y")", "xy"},
              {"@\"ab\\r\"\r\n\"cd\"", "ab\ncd"},
              {R"(a\tb)", "a\tb"},
              {R"(s = @"x";)", "s = @;"},
              {"  @ \"q\"", "q"},
              {R"(@"abc)", "abc"},
              {R"(@"")", ""},
              {R"(x\"y"z)", R"(x"y)"},
              {R"(@"\T")", "T"},
              {"@\"a\\\nb\"", "a\nb"},
              {R"(@"a\r\nb")", "a\nb"},
              {"@\"\\" + kSmiley + "\u00e9\"", kSmiley + "\u00e9"},
          });
}

TEST(M_PasteFromCode, PHPAndRuby)
{
    // The delimiters must be the same character, / or |, at both ends, with at most a u after
    // them; otherwise the text stays as it is but for its line ends. Only doubled backslashes are
    // halved: a\\\b becomes a\\b.
    check(M_PasteFromCode::FromPHPSearch, "search PHP",
          {
              {R"(/a\\d+/)", R"(a\d+)"},
              {"/abc/i", "/abc/i"},
              {"'/abc/'", "'/abc/'"},
              {"#abc#", "#abc#"},
              {R"(|\\w+|)", R"(\w+)"},
              {R"(/a\/b|c/)", R"(a\/b|c)"},
              {"/abc|", "/abc|"},
              {"//", ""},
              {"||", ""},
              {"/|", "/|"},
              {"/", "/"},
              {R"(/a\\\b/)", R"(a\\b)"},
              {"/abc/\r\n", "/abc/\n"},
              {"/\u00e9/", "\u00e9"},
              {"/" + kSmiley + "/", kSmiley},
              {R"(|(?mi-Us)\x{F6}|u)", R"((?mi-Us)\x{F6})"},
              {"/a|b/u", "a|b"},
              {"|a/u", "|a/u"},
          });
    check(M_PasteFromCode::FromRubySearch, "search Ruby",
          {
              {R"(/\d+/)", R"(\d+)"},
              {R"(/a\/b/)", R"(a\/b)"},
              {"/abc/m", "/abc/m"},
              {"|abc|", "|abc|"},
              {"/a/b/", "a/b"},
              {"/", "/"},
              {"/a\r\nb/", "a\nb"},
              {R"(/\u{F6}\u{61 62}\u00E9\\u{F6}/)", R"(\x{F6}\x{61}\x{62}\x{E9}\\u{F6})"},
          });
    // Replacements have no delimiters, so /x/ keeps its slashes.
    check(M_PasteFromCode::FromPHP, "replace PHP",
          {{R"(\\1-\\2)", R"(\1-\2)"}, {R"(it\'s)", R"(it\'s)"}, {"/x/", "/x/"}});
    check(M_PasteFromCode::FromRubyReplace, "replace Ruby",
          {{R"(a\"b)", R"(a"b)"}, {R"("a\"b")", R"("a"b")"}, {R"(a\\"b)", R"(a\"b)"}});
}

TEST(M_PasteFromCode, Xojo)
{
    struct XCase {
        QString clipboard;
        std::optional<QString> expected;
    };
    // The text is evaluated as an expression: comparing "a" with "A" ignores case and gives True.
    // A line may go on only after an underscore; without it there is no result. Text with no
    // quotes, such as \d+, comes back unchanged.
    const XCase cases[] = {
        {"", std::nullopt},
        {"\"a\" + EndOfLine + _\r\n\"b\"", QStringLiteral("a\nb")},
        {R"(\d+)", QStringLiteral(R"(\d+)")},
        {R"("a""b")", QStringLiteral(R"(a"b)")},
        {"\"a\" +\n\"b\"", std::nullopt},
        {"a\"b", std::nullopt},
        {"\"" + kSmiley + "\" + Chr(233)", kSmiley + "\u00e9"},
        {"\"a\" = \"A\"", QStringLiteral("True")},
    };
    for (const XCase &c : cases)
        EXPECT_EQ(M_PasteFromCode::FromXojo(c.clipboard), c.expected) << c.clipboard.toStdString();
}
