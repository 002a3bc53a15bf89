#include "code/M_PatternTranslation.h"

#include "platform/RegExMBS.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using M_PatternTranslation::Language;
using M_PatternTranslation::Modes;

constexpr Language kJS = Language::JavaScript;
constexpr Language kPerl = Language::Perl;
constexpr Language kPHP = Language::PHP;
constexpr Language kRuby = Language::Ruby;

Modes caseSensitive()
{
    Modes m;
    m.caseless = false;
    return m;
}

} // namespace

// What each language gets for the constructs only PCRE reads, in the window's default modes
// (case-insensitive, multi-line) unless a case says otherwise. The interpreters' test runs them;
// these pin the forms.
TEST(M_PatternTranslation, ConstructsInEachLanguage)
{
    struct Case {
        QString pattern;
        Language language;
        QString expected;
        Modes modes = Modes{};
    };
    const Case cases[] = {
        // Escapes only PCRE reads.
        {R"(7/tcp\R)", kJS, R"(7\/tcp(?:\r\n|(?!\r\n)[\n-\r\x85\u2028\u2029]))"},
        {R"(\R)", kRuby, R"((?ai)\R)"},
        {R"(/tcp\h+#)", kJS, R"(\/tcp[\t \xA0\u1680\u180E\u2000-\u200A\u202F\u205F\u3000]+#)"},
        {R"(\d\H)", kRuby, R"((?ai)\d[^\t \u{A0}\u{1680}\u{180E}\u{2000}-\u{200A}\u{202F}\u{205F}\u{3000}])"},
        {R"(7/udp\v)", kRuby, R"((?ai)7\/udp[\n-\r\u{85}\u{2028}\u{2029}])"},
        {R"(\h)", kPerl, R"((?aai)[\t \x{A0}\x{1680}\x{180E}\x{2000}-\x{200A}\x{202F}\x{205F}\x{3000}])"},
        {R"(\h\v\R)", kPHP, R"((*ANYCRLF)\h\v\R)"},
        {R"(\Agz\z|x\Z)", kJS, R"(^(?<![\s\S])gz$(?![\s\S])|x(?=\r?\n?$(?![\s\S]))(?!(?<=\r)\n))"},
        {R"(\Agz\z)", kPerl, R"((?aai)\Agz\z)"},
        {R"(\Q(a.b)\E*)", kJS, R"(\(a\.b\)*)"},
        {R"(\Q(a.b)\E)", kPHP, R"((*ANYCRLF)\Q(a.b)\E)"},
        {R"((?P<n>a)(?P=n)\g{n}\k'n')", kJS, R"((?<n>a)\k<n>\k<n>\k<n>)"},
        {R"((?P<n>a)(?'m'b))", kPHP, R"((*ANYCRLF)(?<n>a)(?<m>b))"},
        {R"(\x{1F600}\x41\o{101}\012\cj\e\a\x{2028})", kJS, R"(😀AA\n\n\x1B\x07\u2028)"},
        {R"(\x{1F600}\xe9)", kRuby, R"((?ai)😀é)"},
        {R"(\101\8)", kPHP, R"((*ANYCRLF)\x{41}8)"},
        {R"((a)\1\g{-1}\g1)", kPerl, R"((?aai)(a)\g{1}\g{1}\g{1})"},
        {R"((1)\1\x31)", kJS, R"((1)\1(?:)1)"},
        {"a{,2}b{2}c", kRuby, R"((?ai)a\{,2\}b{2}c)"},
        {"]}", kJS, R"(\]\})"},
        // The window's line ends, dot and anchors.
        {"^a.$", kJS,
         R"((?:^(?<![\s\S])|(?<=[\n\r])(?!(?<=\r)\n)(?=[\s\S]))a[^\n\r](?=[\n\r]|$(?![\s\S]))(?!(?<=\r)\n))"},
        {"^$", kPHP, R"((*ANYCRLF)^(?!(?<=\r)\n)$(?!(?<=\r)\n))"},
        {"(*CR)^.", kPerl, R"((?aai)(?:\A|(?<=[\r])(?!\z))[^\r])"},
        {"(*LF)a", kPHP, "(*LF)a"},
        {"(*UCP)\\w\\b", kJS,
         R"([\p{L}\p{N}_](?:(?<=[\p{L}\p{N}_])(?![\p{L}\p{N}_])|(?<![\p{L}\p{N}_])(?=[\p{L}\p{N}_])))"},
        // ASCII classes where PHP's u modifier makes them Unicode's.
        {R"(\w+\b[\d\s][[:alpha:]])", kPHP,
         R"((*ANYCRLF)[0-9A-Z_a-z]+(?:(?<=[0-9A-Za-z_])(?![0-9A-Za-z_])|(?<![0-9A-Za-z_])(?=[0-9A-Za-z_]))[0-9\t-\r ][A-Za-z])"},
        {R"([[:^alpha:]])", kJS, "[\\x00-@\\[-`{-\u017E\u0180-\u2129\u212B-\\u{10FFFF}]"},
        {R"([[:upper:]])", kPHP, "(*ANYCRLF)[A-Za-z]"},
        {R"([[:upper:]])", kPHP, "(*ANYCRLF)[A-Z]", caseSensitive()},
        // Properties: the script itself, not its extensions; Lu stays upper case only.
        {R"(\p{Greek}\pL\p{^Lu}\P{L&})", kJS, R"(\p{Script=Greek}\p{L}\P{Lu}\P{LC})", caseSensitive()},
        {R"(\p{Greek}[\p{Arabic}])", kPHP, R"((*ANYCRLF)\p{sc:Greek}[\p{sc:Arabic}])"},
        {R"(\p{Greek}\p{Lu})", kPerl, R"((?aai)\p{Script=Greek}(?-i:\p{Lu}))"},
        {R"(\p{Common})", kRuby, R"((?a)[\p{Common}\p{Cn}])", caseSensitive()},
        // Quantifiers: possessive, Ruby's {n}? and {n}+, the ungreedy mode.
        {"a{2}+b{2}?c*+", kRuby, "(?ai)(?>a{2})b{2}c*+"},
        {"a*b+?", kPerl, "(?aai)a*?b+", Modes{true, false, true, true}},
        // Groups, conditions, calls.
        {"(?(?=a)ab|cd)", kRuby, "(?ai)(?:(?=a)ab|(?!a)cd)"},
        {"(?(?<=a)b)", kJS, "(?=[\\s\\S]|$)(?:(?<=a)b|(?<!a))"},
        {"a\\B", kJS, "(?=[\\s\\S]|$)a\\B"},
        {"(?(DEFINE)(?<d>a))(?&d)", kPerl, "(?aai)(?(DEFINE)(?<d>a))(?>(?&d))"},
        {"(?(DEFINE)(?<d>a))\\g<d>", kRuby, "(?ai)(?:(?!)(?<d>a))?(?>\\g<d>)"},
        {"(a)(?1)(?R)", kPHP, "(*ANYCRLF)(a)(?>(?1))(?>(?R))"},
        {"(?<n>a)(b)\\2", kRuby, "(?ai)(?<n>a)(?<_2>b)\\k<_2>"},
        {"(?x) a b # c\n | d", kJS, "ab|d"},
        {"(?x) a b # c\n", kPHP, "(*ANYCRLF)(?x) a b # c\n"},
        {"a(?i)B|c", kRuby, "(?a)a(?i:B)|(?i:c)", caseSensitive()},
        {"a(?i)b", kJS, "a[Bb]", caseSensitive()},
        {"(?-i:a)b", kJS, "(?:a)[Bb]"},
        {"(?iX-sm:a)", kPHP, "(*ANYCRLF)(?i-sm:a)"},
        {"a(*MARK:m)(*FAIL)|(*F)", kJS, "a(?!)|(?!)"},
        {"a(?C1)b", kRuby, "(?ai)ab"},
        {"", kPerl, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(M_PatternTranslation::Translate(c.pattern, c.language, c.modes).pattern, c.expected)
            << M_PatternTranslation::LanguageName(c.language).toStdString() << ": "
            << c.pattern.toStdString();
    }
}

// JavaScript takes the i flag where the whole pattern is case-insensitive and no \p{Lu}, which
// the flag would widen to lower case letters, stands in it; its u flag always.
TEST(M_PatternTranslation, JavaScriptFlags)
{
    struct Case {
        QString pattern;
        bool caseless;
        bool flagI;
    };
    const Case cases[] = {
        {"abc", true, true},       {"abc", false, false}, {"(?i)abc", false, true}, {"a(?-i)b", true, false},
        {"\\p{Lu}a", true, false}, {"123", true, true},   {"(?-i)123", true, true},
    };
    for (const Case &c : cases) {
        Modes modes;
        modes.caseless = c.caseless;
        const auto t = M_PatternTranslation::Translate(c.pattern, kJS, modes);
        EXPECT_EQ(t.caseInsensitiveFlag, c.flagI) << c.pattern.toStdString();
        EXPECT_TRUE(t.unicodeFlag);
    }
}

const QString kEmptyMatchLimit = QStringLiteral(
    "%1 has no second try at the same place after an empty match (the window's then takes the longer match "
    "there of a lazy pattern that can match nothing).");

// What a language cannot express is named, once, and nothing else.
TEST(M_PatternTranslation, Limits)
{
    struct Case {
        QString pattern;
        Language language;
        QStringList limits;
    };
    const Case cases[] = {
        {"a++\\K(?>b)",
         kJS,
         {"JavaScript has no possessive quantifiers (*+, ++, ?+, {n,m}+).",
          "JavaScript has no \\K (the match starting anew).", "JavaScript has no atomic groups (?>...)."}},
        {"a*+b++", kJS, {"JavaScript has no possessive quantifiers (*+, ++, ?+, {n,m}+)."}},
        {"a++\\K(?>b)", kRuby, {}},
        {"(?|(a)|(b))", kPerl, {}},
        {"(?|(a)|(b))", kRuby, {"Ruby has no groups that number their alternatives alike (?|...)."}},
        {"(a)(?1)", kRuby, {"Ruby has no subroutine calls that leave the called group's capture as it was."}},
        {"(?R)", kRuby, {}},
        {"a(*COMMIT)b", kPerl, {}},
        {"a(*COMMIT)b",
         kJS,
         {"JavaScript has no backtracking control verbs (*ACCEPT), (*COMMIT), (*PRUNE), (*SKIP), (*THEN)."}},
        {"\\C", kPHP, {"PHP has no \\C (one byte of a character)."}},
        {"(?<a>x)|(?<a>y)", kJS, {"JavaScript has no duplicate group names."}},
        {"(a)(?(1)b)", kJS, {"JavaScript has no conditions on a group (?(1)...)."}},
        {"(a)(?(1)b)", kRuby, {}},
        {"(?i)(a)\\1", kJS, {}},
        {"(a)b(?i)\\1",
         kJS,
         {"JavaScript has no case-insensitive back references in a pattern with case-sensitive parts."}},
        {"\\h\\R\\A\\z\\Q.\\E(?P<n>a)(?P=n)", kJS, {}},
        // A lazy pattern that can match nothing: the window also takes the longer match where it
        // found an empty one.
        {"\\d*?", kJS, {kEmptyMatchLimit.arg("JavaScript")}},
        {"x|(?:\\d??)", kRuby, {kEmptyMatchLimit.arg("Ruby")}},
        {"\\d*?", kPerl, {}},
        {"\\d*?x", kJS, {}},
        {"\\d+?|\\s*", kJS, {}},
        {"(?=a)\\w*?|^", kRuby, {kEmptyMatchLimit.arg("Ruby")}},
    };
    for (const Case &c : cases) {
        Modes modes;
        modes.caseless = false;
        EXPECT_EQ(M_PatternTranslation::Translate(c.pattern, c.language, modes).limits, c.limits)
            << M_PatternTranslation::LanguageName(c.language).toStdString() << ": "
            << c.pattern.toStdString();
    }
}

// The groups counted as the window's engine counts them (which the replacement's \12 depends on).
TEST(M_PatternTranslation, CaptureCountAndNames)
{
    const QString patterns[] = {
        "(a)(?:b)(?<n>c)(?|(d)|(e)(f))",
        "\\((a)",
        "[(](a)\\Q(\\E",
        "(?x)(a) # (b)\n(c)",
        "(?#a(b)(c)",
        "(?(1)(a)|b)(?(?=(c))d)",
        "(?P<p>a)(?'q'b)(*MARK:x)(c)",
        "((((((((((a))))))))))",
        "",
    };
    for (const QString &pattern : patterns) {
        RegExMBS engine(0);
        engine.SetCompileOptionUTF8(true);
        ASSERT_TRUE(engine.Compile(pattern)) << pattern.toStdString();
        EXPECT_EQ(M_PatternTranslation::CaptureCount(pattern), engine.InfoCaptureCount())
            << pattern.toStdString();
    }
    // A pattern the engine rejects: counted as written.
    EXPECT_EQ(M_PatternTranslation::CaptureCount("(a)(b"), 2);
    const QHash<int, QString> names =
        M_PatternTranslation::Translate("(a)(?<x>b)(?P<y>c)(?'z'd)", kJS, Modes{}).groupNames;
    EXPECT_EQ(names, (QHash<int, QString>{{2, "x"}, {3, "y"}, {4, "z"}}));
}

// The highest group every match takes part in, which a replacement's \N up to it can count on:
// as the pattern shows it, and never above what a match of the engine reaches.
TEST(M_PatternTranslation, GroupEveryMatchReaches)
{
    struct Case {
        QString pattern;
        int reached;
    };
    const Case cases[] = {
        {"(a)|(b)", 1},
        {"(a)(b)?", 1},
        {"(a)?(b)", 2},
        {"(?:(a)|b)", 0},
        {"(a)*b|(b)", 0},
        {"(a){0,2}b", 0},
        {"(a)+|(b){2}", 1},
        {"(?:(a)(b)|(c))", 2},
        {"(a|(b))c", 1},
        {"(?|(a)|(b))", 1},
        {"(?>(a)|(b))c?", 1},
        {"(?i:(a))(b)?", 1},
        {"x?(a)?+", 0},
        {"(a)|", 0},
        {"(?=(a))a", 0},
        {"(?!(c))\\w", 0},
        {"(a)(?(1)(b)|(c))", 2},
        {"(?(?=a)(a))b", 0},
        {"(?(DEFINE)(?<d>a))(?&d)b", 0},
        {"(a)(*ACCEPT)(b)", 0},
    };
    const QString subject = QStringLiteral("ab abc b c aab bb ca");
    for (const Case &c : cases) {
        EXPECT_EQ(M_PatternTranslation::Translate(c.pattern, kPHP, Modes{}).reached, c.reached)
            << c.pattern.toStdString();
        RegExMBS engine(300);
        engine.SetCompileOptionUTF8(true);
        ASSERT_TRUE(engine.Compile(c.pattern)) << c.pattern.toStdString();
        int matches = 0;
        for (int count = engine.Execute(subject, 0); count > 0; count = engine.ExecuteNext(), ++matches)
            EXPECT_GT(count, c.reached) << c.pattern.toStdString() << " at " << engine.Offset(0);
        EXPECT_GT(matches, 0) << c.pattern.toStdString();
    }
}
