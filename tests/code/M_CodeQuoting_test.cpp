/*
 * Checks the escaping functions one at a time, below the level of whole literals or snippets. Most
 * tests are tables: each row names a function, an input and the exact output, and check runs the
 * rows through one shared loop. Functions with a second argument are wrapped or called directly,
 * because a row can hold only a one-argument function pointer. Two sample texts return in many
 * rows, so the languages can be compared on the same input. The last test covers the line-end
 * conversion in M_TextUtils.
 */
#include "code/M_CodeQuoting.h"
#include "core/M_TextUtils.h"

#include <gtest/gtest.h>

namespace
{

using Fix = QString (*)(const QString &);

// The function pointer sits in the row itself, so one table can mix several languages and one loop
// can run them all.
struct Case {
    const char *name;
    Fix fix;
    QString text, expected;
};

// Holds the characters that one language or another treats specially: a backslash, both quotes, a
// slash and a bar. The bar also makes PHP choose the slash as its delimiter.
const QString kSampleOne = QStringLiteral(R"(a\d"b/c|d'e)");
const QString kSampleTwo = QStringLiteral("f g\rh");
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Binds the source line end to LF so that the two-argument function fits the one-argument pointer
// in a row.
QString searchJavaScript(const QString &text)
{
    return M_CodeQuoting::Search::FixStringForJavaScript(text, QStringLiteral("\n"));
}

// Takes a pointer and a count because the tables are plain arrays of different lengths. A failing
// row is reported by name and does not stop the rows after it.
void check(const Case *cases, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const Case &c = cases[k];
        EXPECT_EQ(c.fix(c.text), c.expected) << c.name << ": " << c.text.toStdString();
    }
}

} // namespace

TEST(M_CodeQuoting, BaseAndFourD)
{
    using namespace M_CodeQuoting;
    // Perl escapes a slash only when it is not escaped yet: x\/y stays as it is, while in \\/ the
    // two backslashes pair up, so the slash is bare and gets its own. AppleScript, 4D, Objective-C
    // and PHP double every backslash without looking at what follows.
    const Case cases[] = {
        {"AppleScript", Base::FixStringForAppleScript, kSampleOne, R"(a\\d\"b/c|d'e)"},
        {"AppleScript escaped quote", Base::FixStringForAppleScript, R"(\")", R"(\\\")"},
        {"AppleScript line break kept", Base::FixStringForAppleScript, kSampleTwo, kSampleTwo},
        {"Objective-C", Base::FixStringForObjectiveC, kSampleOne, R"(a\\d\"b/c|d'e)"},
        {"4D", Search::FixStringFor4D, kSampleOne, R"(a\\d\"b/c|d'e)"},
        {"Perl", Base::FixStringForPerl, kSampleOne, R"(a\d"b\/c|d'e)"},
        {"Perl escaped slash", Base::FixStringForPerl, R"(x\/y)", R"(x\/y)"},
        {"Perl slash", Base::FixStringForPerl, "a/b", R"(a\/b)"},
        {"Perl backslashes then slash", Base::FixStringForPerl, R"(\\/)", R"(\\\/)"},
        {"Perl lone backslash at end", Base::FixStringForPerl, R"(a\)", R"(a\)"},
        {"PHP", Base::FixStringForPHP, kSampleOne, R"(a\\d"b/c|d\'e)"},
        {"PHP escaped quote", Base::FixStringForPHP, R"(p\'q)", R"(p\\\'q)"},
        {"PHP backslash at end", Base::FixStringForPHP, R"(a\)", R"(a\\)"},
        {"Xojo", Base::FixStringForXojo, kSampleOne, R"(a\d""b/c|d'e)"},
        {"Xojo line break kept", Base::FixStringForXojo, kSampleTwo, kSampleTwo},
        {"empty", Base::FixStringForPHP, "", ""},
    };
    check(cases, std::size(cases));
}

// The pattern's backslashes are doubled, then invisible characters become string escapes, so
// the string's value holds the pattern with those characters in it; a space stays a space.
TEST(M_CodeQuoting, SearchPatternJavaScript)
{
    // CR, LF and CR LF each become the escape \n, then a backslash and a real line break, which
    // JavaScript drops as a line continuation. The string's value therefore holds exactly one LF
    // per break.
    const Case cases[] = {
        {"sample one", searchJavaScript, kSampleOne, R"(a\\d\"b/c|d'e)"},
        {"sample two", searchJavaScript, kSampleTwo, "f\\x20g\\n\\\nh"},
        {"CR LF is one break", searchJavaScript, "a\r\nb", "a\\n\\\nb"},
        {"LF", searchJavaScript, "a\nb", "a\\n\\\nb"},
        {"break at the end", searchJavaScript, "a\r", "a\\n\\\n"},
        {"tab", searchJavaScript, "\t", R"(\t)"},
        {"control A", searchJavaScript, QString(QChar(1)), R"(\x01)"},
        {"control K", searchJavaScript, QString(QChar(11)), R"(\x0B)"},
        {"escape", searchJavaScript, QString(QChar(27)), R"(\x1B)"},
        {"NUL", searchJavaScript, QString(QChar(0)), R"(\x00)"},
        {"line separator", searchJavaScript, QString(QChar(0x2028)), R"(\u2028)"},
        {"outside the BMP", searchJavaScript, "\u00e9" + kSmiley, "\u00e9" + kSmiley},
        {"escapes", searchJavaScript, R"(\xF6\u{159})", R"(\\xF6\\u{159})"},
    };
    check(cases, std::size(cases));
    // The second argument changes only the real line break after the continuation backslash; the
    // \n escape, and so the string's value, stays the same.
    EXPECT_EQ(M_CodeQuoting::Search::FixStringForJavaScript("a\nb", "\r\n"), "a\\n\\\r\nb");
}

// Delimiters are escaped on the raw text, where an escaped one is recognised, then the text is
// quoted for a single-quoted PHP string.
TEST(M_CodeQuoting, SearchPatternPHP)
{
    using M_CodeQuoting::Search::FixStringForPHP;
    // In sample one the bare slash becomes \/ and then \\/ once backslashes are doubled. If the
    // doubling came first, an already escaped slash such as a\/b would no longer be recognised and
    // would be escaped twice.
    const Case cases[] = {
        {"sample one: slash delimiter", FixStringForPHP, kSampleOne, R"(a\\d"b\\/c|d\'e)"},
        {"no bar: bar delimiter", FixStringForPHP, "a/b", "a/b"},
        {"escaped slash not escaped again", FixStringForPHP, R"(a\/b|c)", R"(a\\/b|c)"},
        {"bar and slashes", FixStringForPHP, "a/b|c/d", R"(a\\/b|c\\/d)"},
        {"empty", FixStringForPHP, "", ""},
    };
    check(cases, std::size(cases));
    // The bar is preferred, even for an empty pattern, and gives way to the slash as soon as the
    // pattern contains a bar.
    EXPECT_EQ(M_CodeQuoting::Search::PHPDelimiter("a|b"), "/");
    EXPECT_EQ(M_CodeQuoting::Search::PHPDelimiter(""), "|");
}

// Slashes, interpolation and a trailing backslash could end a Ruby regex literal or run code.
TEST(M_CodeQuoting, SearchPatternRuby)
{
    using M_CodeQuoting::Search::FixStringForRuby;
    // A hash is escaped only before {, @ or $, where Ruby would interpolate, so a#b is untouched.
    // A lone backslash at the end is doubled, since it would otherwise escape the closing slash of
    // the literal.
    const Case cases[] = {
        {"sample one", FixStringForRuby, kSampleOne, R"(a\d"b\/c|d'e)"},
        {"escaped slash stays", FixStringForRuby, R"(x\/y)", R"(x\/y)"},
        {"interpolation", FixStringForRuby, "#{`id`}", R"(\#{`id`})"},
        {"instance and global variables", FixStringForRuby, "#@a#$b", R"(\#@a\#$b)"},
        {"plain hash", FixStringForRuby, "a#b", "a#b"},
        {"already escaped hash", FixStringForRuby, R"(\#{x})", R"(\#{x})"},
        {"lone backslash at end", FixStringForRuby, R"(a\)", R"(a\\)"},
        {"escapes stay", FixStringForRuby, R"(\\x{F6}\u{E9})", R"(\\x{F6}\u{E9})"},
    };
    check(cases, std::size(cases));
}

TEST(M_CodeQuoting, ReplacePatternXojo)
{
    using namespace M_CodeQuoting;
    // A CR becomes \r and a CR LF becomes \r\n: the breaks are spelled as they stand, not
    // converted to a platform line end. Existing backslashes are not doubled.
    const Case cases[] = {
        {"Xojo sample one", Replace::FixStringForXojo, kSampleOne, R"(a\d""b/c|d'e)"},
        {"Xojo sample two", Replace::FixStringForXojo, kSampleTwo, R"(f g\rh)"},
        {"Xojo CR LF", Replace::FixStringForXojo, "a\r\nb", R"(a\r\nb)"},
    };
    check(cases, std::size(cases));
}

// Perl interpolates "$" and "@" inside patterns and runs code blocks; anchors and escapes keep
// their meaning.
TEST(M_CodeQuoting, PerlGuards)
{
    using namespace M_CodeQuoting;
    const Case cases[] = {
        {"anchor at end", PerlGuardPattern, "a$", "a$"},
        {"anchor before bar and paren", PerlGuardPattern, "(a$|b$)", "(a$|b$)"},
        {"anchor before a letter", PerlGuardPattern, "a$b", "a(?:$)b"},
        {"anchor before a brace", PerlGuardPattern, "${2}", "(?:$){2}"},
        {"at sign", PerlGuardPattern, "a@b", R"(a\@b)"},
        {"in a class", PerlGuardPattern, "[$@]x", R"([\$\@]x)"},
        {"bracket first in a class", PerlGuardPattern, "[]$]", R"([]\$])"},
        {"POSIX class", PerlGuardPattern, "[[:alpha:]$]", R"([[:alpha:]\$])"},
        {"escaped stays", PerlGuardPattern, R"(\$a\@b)", R"(\$a\@b)"},
        {"quoted run", PerlGuardPattern, R"(\Q$x\E)", R"(\Q\E\$\Qx\E)"},
        {"code block", PerlGuardPattern, "(?{ system(1) })", R"((?\{ system(1) }))"},
        {"postponed code", PerlGuardPattern, "(??{ 1 })", R"((??\{ 1 }))"},
        {"optimistic code", PerlGuardPattern, "(*{ 1 })", R"((*\{ 1 }))"},
        {"lone backslash at end", PerlGuardPattern, R"(a\)", R"(a\\)"},
    };
    check(cases, std::size(cases));
}

TEST(M_CodeQuoting, ReplaceLineEndings)
{
    // CR LF counts as one break, but LF CR counts as two, so the input's final pair gives two CR
    // LF.
    EXPECT_EQ(M_TextUtils::ReplaceLineEndings("a\r\nb\rc\nd\n\r", "\r\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(M_TextUtils::ReplaceLineEndings("", "\n"), "");
}
