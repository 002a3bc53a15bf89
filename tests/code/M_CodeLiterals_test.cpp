/*
 * Checks the literal text that M_CodeLiterals builds for each target language from one
 * CopyAsCodeState. A test fills a state, by hand or through stateWith, passes it to a literal
 * function and compares the whole returned string, quotes, continuation marks and line breaks
 * included. The same small patterns go through several languages, so the differences in escaping,
 * option letters and line-break handling show side by side. Later tests pin the edges: empty
 * patterns, trailing line ends and the 120-character wrap limit. The tests share no mutable state,
 * but some change their own state step by step, so the order of lines within them matters.
 */
#include "code/M_CodeLiterals.h"

#include "code/CopyStateFixture.h"

#include <gtest/gtest.h>

namespace
{

// One code point above U+FFFF takes two QChars, so a cut that counted QChars, or split a pair,
// would show up in the wrapping cases.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

QString repeated(const QString &piece, int count)
{
    return piece.repeated(count);
}

} // namespace

TEST(M_CodeLiterals, CopySourcesFollowAltAndDotMatchAll)
{
    CopyAsCodeState s;
    // Each of the four forms has different text, so a wrong choice of source cannot pass
    // unnoticed. The CR inside them tells converted line ends from raw ones.
    s.pattern = QStringLiteral("a.\rb # c");
    s.patternWithoutComments = QStringLiteral("a.\rb");
    s.dotMatchAllPattern = QStringLiteral("a[\\s\\S]\rb # c");
    s.dotMatchAllPatternWithoutComments = QStringLiteral("a[\\s\\S]\rb");
    s.platformLineEnd = QStringLiteral("\r\n");
    struct Case {
        bool alt, dotAll;
        QString copy, dotMatchAll;
    };
    // The copy text depends on alt alone and has its CR turned into the platform's CR LF. The
    // dot-match-all text depends on both flags and keeps the bare CR.
    const Case cases[] = {
        {false, false, "a.\r\nb # c", "a.\rb # c"},
        {false, true, "a.\r\nb # c", "a[\\s\\S]\rb # c"},
        {true, false, "a.\r\nb", "a.\rb"},
        {true, true, "a.\r\nb", "a[\\s\\S]\rb"},
    };
    for (const Case &c : cases) {
        s.alt = c.alt;
        s.setOption(CopyOption::DotMatchAll, c.dotAll);
        EXPECT_EQ(M_CodeLiterals::CopySearchPattern(s), c.copy) << c.alt << c.dotAll;
        EXPECT_EQ(M_CodeLiterals::CopySearchPatternDotMatchAll(s), c.dotMatchAll) << c.alt << c.dotAll;
    }
}

TEST(M_CodeLiterals, OptionGroup)
{
    struct Case {
        const char *name;
        QString pattern;
        std::array<bool, 7> options;
        // These two say whether the letters s and U may be written at all; the options decide
        // which side of the minus sign they land on. With greedy false no U appears, with greedy
        // true the defaults give "-U".
        bool dotAll, greedy;
        QString expected;
    };
    const std::array<bool, 7> defaults{false, false, true, true, true, true, false};
    // Differs from the defaults at indexes 0, 1, 2 and 6, while the three values between them stay
    // true. That moves U and s in front of the minus sign and m and i behind it.
    const std::array<bool, 7> flipped{true, true, false, true, true, true, true};
    const Case cases[] = {
        {"4D and Perl", "x", defaults, true, false, "(?mi-s)x"},
        {"PHP and Xojo", "x", defaults, true, true, "(?mi-Us)x"},
        {"every option flipped", "x", flipped, true, true, "(?Us-mi)x"},
        {"the pattern's own letter wins", "(?-i)abc", defaults, true, false, "(?m-is)abc"},
        {"directives stay in front", "(*UCP)\\w+", defaults, true, false, "(*UCP)(?mi-s)\\w+"},
        {"empty pattern", "", defaults, true, true, ""},
    };
    for (const Case &c : cases) {
        CopyAsCodeState s;
        s.options = c.options;
        // The group is merged with one the pattern already opens with: "(?-i)abc" has settled i,
        // so only m and s are added, giving "(?m-is)abc" rather than two groups. An empty pattern
        // gets no group.
        EXPECT_EQ(M_CodeLiterals::InsertOptionsIntoSearchPattern(s, c.pattern, c.dotAll, c.greedy),
                  c.expected)
            << c.name;
    }
}

// The worked examples: two-line patterns with the defaults (Greedy checked, the rest unchecked
// but for the three always-checked items), for the platform line end and for CR LF.
TEST(M_CodeLiterals, WorkedExamples)
{
    for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        const CopyAsCodeState s = stateWith("a(b)c\nd\"e", "\\1\nd\"e", false, lineEnd);
        const std::string le = lineEnd == "\n" ? "LF" : "CRLF";
        // The 4D value always spells the break as carriage return plus line feed here, whichever
        // platform line end is set. The platform's line end only breaks the source line after the
        // backslash.
        EXPECT_EQ(M_CodeLiterals::SearchPattern4D(s),
                  "\"(?mi-s)a(b)c\"+Char(Carriage return)+Char(Line feed)+\\" + lineEnd + "\"d\\\"e\"")
            << le;
        // Perl gets the line break as an escape, PHP as it stands.
        EXPECT_EQ(M_CodeLiterals::SearchPatternPerl(s),
                  "(?aai)a(b)c" + QString(lineEnd).replace("\r", "\\r").replace("\n", "\\n") + "d\"e")
            << le;
        // The pattern has no bar, so the bar is the delimiter and nothing needs escaping for it.
        // The break stays raw inside the single-quoted text.
        EXPECT_EQ(M_CodeLiterals::SearchPatternPHP(s), "|(*ANYCRLF)(?mi-Us)a(b)c" + lineEnd + "d\"e|u") << le;
        EXPECT_EQ(M_CodeLiterals::SearchPatternXojo(s),
                  "\"(?mi-Us)a(b)c\" + EndOfLine + _" + lineEnd + "\"d\"\"e\"")
            << le;
        // Unlike the search literal, the replacement stays on one line: its break becomes \n or
        // \r\n as an escape, and the quote is doubled.
        EXPECT_EQ(M_CodeLiterals::ReplacePatternXojo(s),
                  lineEnd == "\n" ? QStringLiteral(R"("\1\nd""e")") : QStringLiteral(R"("\1\r\nd""e")"))
            << le;
        EXPECT_EQ(M_CodeLiterals::SearchPatternAppleScript(s), "\"a(b)c" + lineEnd + "d\\\"e\"") << le;
    }
    // Ruby takes the platform's line ends, as Perl does.
    EXPECT_EQ(M_CodeLiterals::SearchPatternRuby(stateWith("a(b)c\rd\"e")), "/(?ai)a(b)c\\nd\"e/");

    // The bar in this pattern forces PHP to the slash delimiter. The slash is first escaped to \/
    // and the backslash then doubled for the PHP string, which gives a\\/b, while Perl and Ruby
    // need only a\/b.
    const CopyAsCodeState slash = stateWith("a/b|c");
    EXPECT_EQ(M_CodeLiterals::SearchPatternPerl(slash), R"((?aai)a\/b|c)");
    EXPECT_EQ(M_CodeLiterals::SearchPatternPHP(slash), R"(/(*ANYCRLF)(?mi-Us)a\\/b|c/u)");
    EXPECT_EQ(M_CodeLiterals::SearchPatternRuby(slash), R"(/(?ai)a\/b|c/)");
    EXPECT_EQ(M_CodeLiterals::SearchPatternPHP(stateWith("a/b")), "|(*ANYCRLF)(?mi-Us)a/b|u");
    EXPECT_EQ(M_CodeLiterals::SearchPattern4D(stateWith("(?-i)abc")), "\"(?m-is)abc\"");
    EXPECT_EQ(M_CodeLiterals::SearchPattern4D(stateWith("(*UCP)\\w+")), "\"(*UCP)(?mi-s)\\\\w+\"");
}

// Ruby's anchors match at every line and its "m" is dot-matches-newline: the window's line options
// reach Ruby as the anchors and the dot written out, never as "m".
TEST(M_CodeLiterals, RubyAnchorsAndDotWrittenOut)
{
    // The line-begin form matches at the text start or after a CR or LF, but not between the two
    // halves of a CR LF and not at the very end. The line-end form has the same guard against
    // splitting CR LF.
    CopyAsCodeState s = stateWith("^a.b$");
    EXPECT_EQ(M_CodeLiterals::SearchPatternRuby(s),
              R"(/(?ai)(?:\A|(?<=[\n\r])(?!(?<=\r)\n)(?!\z))a[^\n\r]b(?=[\n\r]|\z)(?!(?<=\r)\n)/)");
    s.setOption(CopyOption::CaseSensitive, true);
    // With one line, "^" shrinks to \A and "$" accepts the end or one final line break before it.
    // Case sensitivity set just above drops the i, leaving (?a); both settings stay on for the
    // last check.
    s.setOption(CopyOption::TreatTargetAsOneLine, true);
    EXPECT_EQ(M_CodeLiterals::SearchPatternRuby(s), R"(/(?a)\Aa[^\n\r]b(?=\r?\n?\z)(?!(?<=\r)\n)/)");
    s.setOption(CopyOption::DotMatchAll, true);
    EXPECT_EQ(M_CodeLiterals::SearchPatternRuby(s), R"(/(?a)\Aa[\s\S]b(?=\r?\n?\z)(?!(?<=\r)\n)/)");
}

// An empty pattern gets no option group in any language, so no letters appear between the quotes.
// PHP still has to emit its delimiters and the u modifier, and Perl's text is wholly empty.
TEST(M_CodeLiterals, EmptyPatterns)
{
    const CopyAsCodeState s = stateWith(QString());
    EXPECT_EQ(M_CodeLiterals::SearchPattern4D(s), "\"\"");
    EXPECT_EQ(M_CodeLiterals::SearchPatternXojo(s), "\"\"");
    EXPECT_EQ(M_CodeLiterals::SearchPatternPerl(s), "");
    EXPECT_EQ(M_CodeLiterals::SearchPatternPHP(s), "||u");
    EXPECT_EQ(M_CodeLiterals::SearchPatternRuby(s), "//");
    EXPECT_EQ(M_CodeLiterals::ReplacePatternXojo(s), "\"\"");
    EXPECT_EQ(M_CodeLiterals::SearchPatternAppleScript(s), "\"\"");
    EXPECT_EQ(M_CodeLiterals::ReplacePatternAppleScript(s), "\"\"");
    EXPECT_EQ(M_CodeLiterals::SearchPatternObjectiveC(s), "@\"\"");
    EXPECT_EQ(M_CodeLiterals::ReplacePatternObjectiveC(s), "@\"\"");
}

TEST(M_CodeLiterals, AppleScriptJoinerAndWrapping)
{
    // Compared as bytes, because the joiner holds characters that are hard to see in source. The
    // expected strings below are built from it, so this check has to hold for them to mean
    // anything.
    EXPECT_EQ(M_CodeLiterals::AppleScriptJoiner().toUtf8(), QByteArray::fromHex("22202620c2ac0d0922"));
    const QString joiner = M_CodeLiterals::AppleScriptJoiner();
    const QString a = QStringLiteral("a");
    const QString e = QStringLiteral("\u00e9");
    struct Case {
        const char *name;
        QString line, expected;
    };
    // The limit is 120 code points of escaped text. In the escape pair case 118 letters and the
    // doubled backslash make exactly 120, yet the pair moves on together with the x, because a
    // piece does not end on a backslash.
    const Case cases[] = {
        {"120 stays whole", repeated(a, 120), "\"" + repeated(a, 120) + "\""},
        {"121 letters", repeated(a, 121), "\"" + repeated(a, 120) + joiner + "a\""},
        {"130 letters", repeated(a, 130), "\"" + repeated(a, 120) + joiner + repeated(a, 10) + "\""},
        {"121 e-acute count as characters", repeated(e, 121), "\"" + repeated(e, 120) + joiner + e + "\""},
        {"escape pair not cut", repeated(a, 118) + "\\x", "\"" + repeated(a, 118) + joiner + "\\\\x\""},
        {"outside the BMP", repeated(kSmiley, 121), "\"" + repeated(kSmiley, 120) + joiner + kSmiley + "\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_CodeLiterals::SearchPatternAppleScript(stateWith(c.line)), c.expected) << c.name;

    // The replace pattern is wrapped as one text; its line ends are CRs, each ending its piece.
    const QString replace = repeated(a, 13) + "\n" + repeated(QStringLiteral("b"), 60) + "\r\n" +
                            repeated(QStringLiteral("c"), 70);
    // The text counts 13 + 1 + 60 + 1 + 70 = 145 characters, over 120, so it is wrapped although
    // no single line is that long. The CR LF counts as one CR.
    EXPECT_EQ(M_CodeLiterals::ReplacePatternAppleScript(stateWith("x", replace)),
              "\"" + repeated(a, 13) + "\r" + joiner + repeated(QStringLiteral("b"), 60) + "\r" + joiner +
                  repeated(QStringLiteral("c"), 70) + "\"");
    // Three characters fit the limit, so the CR stays inside a single literal and no joiner is
    // added.
    EXPECT_EQ(M_CodeLiterals::ReplacePatternAppleScript(stateWith("x", "a\nb")), "\"a\rb\"");
}

TEST(M_CodeLiterals, ObjectiveCAdjacentLiterals)
{
    // The search pattern's LF first becomes the platform's CR LF, and then CR and LF each close a
    // literal of their own. The literals are separated by a plain LF even on a CR LF platform.
    EXPECT_EQ(M_CodeLiterals::SearchPatternObjectiveC(stateWith("a(b)c\nd\"e", {}, false, "\r\n")),
              "@\"a(b)c\\r\"\n\"\\n\"\n\"d\\\"e\"");
    EXPECT_EQ(M_CodeLiterals::SearchPatternObjectiveC(stateWith("a\tb\n")), "@\"a\tb\\n\"\n\"\"");
    // A replacement keeps its own line ends: the CR stays \r although the platform line end is LF.
    // Its tab is written as an escape below, whereas a search pattern's tab stays raw.
    EXPECT_EQ(M_CodeLiterals::ReplacePatternObjectiveC(stateWith("x", "a(b)c\rd\"e")),
              "@\"a(b)c\\r\"\n\"d\\\"e\"");
    EXPECT_EQ(M_CodeLiterals::ReplacePatternObjectiveC(stateWith("x", "$1\t$2")), R"(@"$1\t$2")");
    EXPECT_EQ(M_CodeLiterals::ReplacePatternObjectiveC(stateWith("x", "a\r\nb\\\"")),
              "@\"a\\r\"\n\"\\n\"\n\"b\\\\\\\"\"");
    // No line of an Objective-C literal is ever cut.
    EXPECT_EQ(M_CodeLiterals::SearchPatternObjectiveC(stateWith(repeated(QStringLiteral("a"), 300))),
              "@\"" + repeated(QStringLiteral("a"), 300) + "\"");
}

TEST(M_CodeLiterals, FourDAndXojoWrapping)
{
    const QString a = QStringLiteral("a");
    // The group "(?mi-s)" has 7 characters; 113 letters make a line of exactly 120.
    EXPECT_EQ(M_CodeLiterals::SearchPattern4D(stateWith(repeated(a, 113))),
              "\"(?mi-s)" + repeated(a, 113) + "\"");
    EXPECT_EQ(M_CodeLiterals::SearchPattern4D(stateWith(repeated(a, 114))),
              "\"(?mi-s)" + repeated(a, 113) + "\"+\\\n\"a\"");
    // The 120th character a backslash: the first piece ends before it.
    EXPECT_EQ(M_CodeLiterals::SearchPattern4D(stateWith(repeated(a, 112) + "\\d")),
              "\"(?mi-s)" + repeated(a, 112) + "\"+\\\n\"\\\\d\"");
    // A line ending in a doubled quote keeps it on the piece before.
    const QString xojo = M_CodeLiterals::SearchPatternXojo(stateWith(repeated(a, 162) + "\""));
    // "(?mi-Us)" has 8 characters, so 112 letters fill the first piece and 50 remain. The doubled
    // quote is counted with them on the second piece.
    EXPECT_EQ(xojo, "\"(?mi-Us)" + repeated(a, 112) + "\" + _\n\"" + repeated(a, 50) + "\"\"\"");
    // A pattern that ends with a line end ends with an empty literal.
    EXPECT_EQ(M_CodeLiterals::SearchPatternXojo(stateWith("a\n")), "\"(?mi-Us)a\" + EndOfLine + _\n\"\"");
    EXPECT_EQ(M_CodeLiterals::SearchPattern4D(stateWith("a\r")),
              "\"(?mi-s)a\"+Char(Carriage return)+Char(Line feed)+\\\n\"\"");
}
