#include "code/M_CodeQuoting.h"
#include "core/M_TextUtils.h"

#include <gtest/gtest.h>

namespace
{

using Fix = QString (*)(const QString &);

struct Case {
    const char *name;
    Fix fix;
    QString text, expected;
};

const QString kSampleOne = QStringLiteral(R"(a\d"b/c|d'e)");
const QString kSampleTwo = QStringLiteral("f g\rh");
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

QString searchJavaScript(const QString &text)
{
    return M_CodeQuoting::Search::FixStringForJavaScript(text, QStringLiteral("\n"));
}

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
        {"escaped space", searchJavaScript, R"(a\ b)", R"(a\x20b)"},
        {"character escape", searchJavaScript, R"(\x{F6}\x{159})", R"(\\xF6\\u0159)"},
    };
    check(cases, std::size(cases));
    EXPECT_EQ(M_CodeQuoting::Search::FixStringForJavaScript("a\nb", "\r\n"), "a\\n\\\r\nb");
}

// What PCRE reads as a character JavaScript gets in its own escapes, valid with and without the
// u flag; the flag is taken where the pattern keeps its meaning under it.
TEST(M_CodeQuoting, JavaScriptPattern)
{
    struct Case {
        QString pcre, javaScript;
        bool unicode;
    };
    const Case cases[] = {
        {R"-("name": "([^"]*(?:é|\x{F6}|\x{159})[^"]*)")-", R"-("name": "([^"]*(?:é|\xF6|\u0159)[^"]*)")-",
         true},
        {R"(\x{1F600}\x41\x4\x\o{101}\012\cj\e)", R"(\uD83D\uDE00\x41\x04\x00\x41\x0A\x0A\x1B)", true},
        {R"(\"\:\-\#\/\.[\-\]])", R"(":-#\/\.[\-\]])", true},
        {"a{b}{2}c{3,}d{,1}]", R"(a\{b\}{2}c{3,}d\{,1\}\])", true},
        {"[]a][^]b]", R"([\]a][^\]b])", true},
        {"[[:digit:][:space:]][[:^alpha:]]", R"([0-9\t\n\v\f\r\x20][[:^alpha:\]])", true},
        {R"(\pL\p{Lu}\P{^N}\p{Greek}\p{L&})", R"(\p{L}\p{Lu}\p{N}\p{Script=Greek}\p{LC})", true},
        {R"(\p{Xan})", R"(\p{Script=Xan})", false},
        {R"((a)\1(?<n>b)\k<n>)", R"((a)\1(?<n>b)\k<n>)", true},
        {R"(\2(a))", R"(\2(a))", false},
        {R"(\k<n>)", R"(\k<n>)", false},
        {R"([\w-]x[a-z-])", R"([\w-]x[a-z-])", true},
        {R"([\w-.])", R"([\w-.])", false},
        {R"([a-\d])", R"([a-\d])", false},
        {R"(\Aa\z\h)", R"(\Aa\z\h)", false},
        {R"(\0)", R"(\x00)", true},
        {R"(x\)", R"(x\)", false},
    };
    for (const Case &c : cases) {
        const QString javaScript = M_CodeQuoting::Search::JavaScriptPattern(c.pcre);
        EXPECT_EQ(javaScript, c.javaScript) << c.pcre.toStdString();
        EXPECT_EQ(M_CodeQuoting::Search::JavaScriptTakesUnicodeFlag(javaScript), c.unicode)
            << c.pcre.toStdString();
    }
}

// Delimiters are escaped on the raw text, where an escaped one is recognised, then the text is
// quoted for a single-quoted PHP string.
TEST(M_CodeQuoting, SearchPatternPHP)
{
    using M_CodeQuoting::Search::FixStringForPHP;
    const Case cases[] = {
        {"sample one: slash delimiter", FixStringForPHP, kSampleOne, R"(a\\d"b\\/c|d\'e)"},
        {"no bar: bar delimiter", FixStringForPHP, "a/b", "a/b"},
        {"escaped slash not escaped again", FixStringForPHP, R"(a\/b|c)", R"(a\\/b|c)"},
        {"bar and slashes", FixStringForPHP, "a/b|c/d", R"(a\\/b|c\\/d)"},
        {"empty", FixStringForPHP, "", ""},
    };
    check(cases, std::size(cases));
    EXPECT_EQ(M_CodeQuoting::Search::PHPDelimiter("a|b"), "/");
    EXPECT_EQ(M_CodeQuoting::Search::PHPDelimiter(""), "|");
}

// Slashes, interpolation and a trailing backslash could end a Ruby regex literal or run code.
TEST(M_CodeQuoting, SearchPatternRuby)
{
    using M_CodeQuoting::Search::FixStringForRuby;
    const Case cases[] = {
        {"sample one", FixStringForRuby, kSampleOne, R"(a\d"b\/c|d'e)"},
        {"escaped slash stays", FixStringForRuby, R"(x\/y)", R"(x\/y)"},
        {"interpolation", FixStringForRuby, "#{`id`}", R"(\#{`id`})"},
        {"instance and global variables", FixStringForRuby, "#@a#$b", R"(\#@a\#$b)"},
        {"plain hash", FixStringForRuby, "a#b", "a#b"},
        {"already escaped hash", FixStringForRuby, R"(\#{x})", R"(\#{x})"},
        {"lone backslash at end", FixStringForRuby, R"(a\)", R"(a\\)"},
        {"character escapes", FixStringForRuby, R"(\x{F6}\xe9\x{1F600}\x41\x4\x\o{101}[\x{159}])",
         R"(\u{F6}\u{E9}\u{1F600}\x41\x04\x00\x41[\u{159}])"},
        {"escaped backslash before x", FixStringForRuby, R"(\\x{F6})", R"(\\x{F6})"},
    };
    check(cases, std::size(cases));
}

TEST(M_CodeQuoting, ReplacePatternVariants)
{
    using namespace M_CodeQuoting;
    const Case cases[] = {
        {"JavaScript sample one", Replace::FixStringForJavaScript, kSampleOne, R"(a\d\"b/c|d'e)"},
        {"JavaScript sample two", Replace::FixStringForJavaScript, kSampleTwo, R"(f g\nh)"},
        {"JavaScript CR LF", Replace::FixStringForJavaScript, "a\r\nb", R"(a\n\nb)"},
        {"JavaScript escapes stay single", Replace::FixStringForJavaScript, R"(\n\\\x41\f)", R"(\n\\\x41\f)"},
        {"JavaScript references", Replace::FixStringForJavaScript, R"($1\2$&\0$`$')", R"($1$2$&$&$`$')"},
        {"JavaScript literal dollar", Replace::FixStringForJavaScript, "$$1 $x $", "$$$1 $x $"},
        {"JavaScript escapes it cannot read", Replace::FixStringForJavaScript, R"(\x4\cA\101\u41)",
         R"(\x04\x01A\\u41)"},
        {"JavaScript quote after backslash", Replace::FixStringForJavaScript, R"(\"; x(); ")",
         R"(\\\"; x(); \")"},
        {"JavaScript backslash at end", Replace::FixStringForJavaScript, R"(a\)", R"(a\\)"},
        {"JavaScript controls", Replace::FixStringForJavaScript,
         QStringLiteral("\t\f") + QChar(0) + QChar(0x7F), R"(\t\f\x00\x7F)"},
        {"JavaScript line separators", Replace::FixStringForJavaScript, QString(QChar(0x2029)), R"(\u2029)"},
        {"JavaScript beyond the BMP", Replace::FixStringForJavaScript, kSmiley + "$1", kSmiley + "$1"},
        {"Ruby sample one", Replace::FixStringForRuby, kSampleOne, R"(a\d\"b/c|d'e)"},
        {"Ruby interpolation", Replace::FixStringForRuby, "#{x}#@y#$1", R"(\#{x}\#@y#\\1)"},
        {"Ruby references", Replace::FixStringForRuby, R"(\1$2$&$`$')", R"(\\1\\2\\0\\`\\')"},
        {"Ruby escapes", Replace::FixStringForRuby, R"(\n\x41\\\cA)", R"(\n\x41\\\\\x01)"},
        {"Ruby backslash before a reference", Replace::FixStringForRuby, R"(\$1)", R"(\\\\\\1)"},
        {"Ruby backslash at end", Replace::FixStringForRuby, R"(a\)", R"(a\\)"},
        {"PHP sample one", Replace::FixStringForPHP, kSampleOne, R"(a\\d"b/c|d\'e)"},
        {"PHP references", Replace::FixStringForPHP, R"($1\2$&$1\x30)", R"($1\\2$0${1}0)"},
        {"PHP escapes as characters", Replace::FixStringForPHP, R"(\n\x41\\)", "\nA\\\\\\\\"},
        {"PHP dollar before a digit", Replace::FixStringForPHP, R"($\x31)", R"(\\$1)"},
        {"Xojo sample one", Replace::FixStringForXojo, kSampleOne, R"(a\d""b/c|d'e)"},
        {"Xojo sample two", Replace::FixStringForXojo, kSampleTwo, R"(f g\rh)"},
        {"Xojo CR LF", Replace::FixStringForXojo, "a\r\nb", R"(a\r\nb)"},
    };
    check(cases, std::size(cases));
}

// Perl interpolates "$" and "@" inside patterns and replacements and runs code blocks; anchors,
// group references and escapes keep their meaning.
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
        {"references stay", PerlGuardReplacement, "$1-$&-${2}", "$1-$&-${2}"},
        {"variable", PerlGuardReplacement, "$x", R"(\$x)"},
        {"code in an array", PerlGuardReplacement, "@{[ system(1) ]}", R"(\@{[ system(1) ]})"},
        {"code in a scalar", PerlGuardReplacement, R"(${\ f()})", R"(\${\ f()})"},
        {"named brace", PerlGuardReplacement, "${name}", R"(\${name})"},
        {"replacement backslash at end", PerlGuardReplacement, R"(a\)", R"(a\\)"},
    };
    check(cases, std::size(cases));
}

TEST(M_CodeQuoting, ReplaceLineEndings)
{
    EXPECT_EQ(M_TextUtils::ReplaceLineEndings("a\r\nb\rc\nd\n\r", "\r\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(M_TextUtils::ReplaceLineEndings("", "\n"), "");
}
