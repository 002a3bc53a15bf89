#include "code/M_CopyAsCode.h"

#include "code/M_CodeLiterals.h"
#include "code/M_CodeQuoting.h"
#include "code/M_PasteFromCode.h"

#include "code/CopyStateFixture.h"
#include "core/M_TextUtils.h"

#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

} // namespace

TEST(M_CopyAsCode, EveryCommandHasItsText)
{
    const QStringList names = M_CopyAsCode::CommandNames();
    EXPECT_EQ(names.size(), 31);
    const CopyAsCodeState s = stateWith("a", "b");
    for (const QString &name : names)
        EXPECT_TRUE(M_CopyAsCode::TextFor(name, s).has_value()) << name.toStdString();
    // The single-quote handler is registered under a name in other letter case.
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyasSearchPatternEscapedSingleQuote", stateWith("it's")), R"(it\'s)");
    EXPECT_FALSE(M_CopyAsCode::TextFor("EditCopy", s).has_value());
}

TEST(M_CopyAsCode, RawAndEscapedForms)
{
    CopyAsCodeState s = stateWith(
        "a\\d \"x\"\t'y'\r" + QString(QChar(1)) + QChar(27) + QChar(127) + "\u00e9" + kSmiley, "p q\n\\1");
    s.platformLineEnd = QStringLiteral("\r\n");
    const QString tail = QString(QChar(127)) + "\u00e9" + kSmiley;
    struct Case {
        const char *name;
        QString expected;
    };
    const Case cases[] = {
        {"CopyAsSearchPatternRaw", "a\\d \"x\"\t'y'\r\n" + QString(QChar(1)) + QChar(27) + tail},
        {"CopyAsSearchPatternEscapedDoubleQuote", R"(a\\d\\s\"x\"\\t'y'\\r\\n\\cA\\x1B)" + tail},
        {"CopyAsSearchPatternEscapedSingleQuote", R"(a\\d\\s"x"\\t\'y\'\\r\\n\\cA\\x1B)" + tail},
        {"CopyAsReplacePatternRaw", "p q\n\\1"},
        {"CopyAsReplacePatternEscapedDoubleQuote", R"(p\\sq\\n\\1)"},
        {"CopyAsReplacePatternEscapedSingleQuote", R"(p\\sq\\n\\1)"},
        // The pattern has no group: \1 is the character 1; a line break typed in the replacement is
        // the platform's.
        {"CopyAsJavaScriptReplacePattern", R"("p q\r\n\x01")"},
        {"CopyAsPerlReplacePattern", R"(p q\r\n\x{01})"},
        {"CopyAsPHPReplacePattern", "p q\r\n" + QString(QChar(1))},
        {"CopyAsRubyReplacePattern", R"("p q\r\n\x01")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_CopyAsCode::TextFor(c.name, s), c.expected) << c.name;

    // An empty replace pattern.
    s.replacePattern.clear();
    for (const char *name : {"CopyAsReplacePatternRaw", "CopyAsReplacePatternEscapedDoubleQuote",
                             "CopyAsPerlReplacePattern", "CopyAsPHPReplacePattern"})
        EXPECT_EQ(M_CopyAsCode::TextFor(name, s), "") << name;
    for (const char *name : {"CopyAsAppleScriptReplacePattern", "CopyAsJavaScriptReplacePattern",
                             "CopyAsRubyReplacePattern", "CopyAsXojoReplacePattern"})
        EXPECT_EQ(M_CopyAsCode::TextFor(name, s), "\"\"") << name;
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsObjectiveCReplacePattern", s), "@\"\"");
}

// Alt leaves the comments out of every search command; the translations write the dot as what
// it matches while Dot Matches Newline is on.
TEST(M_CopyAsCode, SourcesOfTheSearchCommands)
{
    CopyAsCodeState s;
    s.pattern = QStringLiteral("a.b(?#c)");
    s.patternWithoutComments = QStringLiteral("a.b");
    s.dotMatchAllPattern = QStringLiteral("a[\\s\\S]b(?#c)");
    s.dotMatchAllPatternWithoutComments = QStringLiteral("a[\\s\\S]b");
    s.setOption(CopyOption::DotMatchAll, true);
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsSearchPatternRaw", s), "a.b(?#c)");
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsJavaScriptSearchPattern", s), R"x("a[\\s\\S]b")x");
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsRubySearchPattern", s), R"(/(?ai)a[\s\S]b/)");
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsPHPSearchPattern", s), R"(|(*ANYCRLF)(?msi-U)a.b(?#c)|u)");
    s.alt = true;
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsSearchPatternRaw", s), "a.b");
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsPerlSearchPattern", s), "(?aai)a[\\s\\S]b");
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsJavaScriptSearchPattern", s), R"("a[\\s\\S]b")");
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsRubyCode", s), R"(/(?ai)a[\s\S]b/)");
}

// Copy the search pattern as Xojo code, paste it from Xojo: the pattern comes back with its
// option group, line breaks, quotes and characters outside the BMP.
TEST(M_CopyAsCode, XojoRoundTrip)
{
    const QString longLine = QString(150, QLatin1Char('q')) + "\"\"" + QString(20, QLatin1Char('w'));
    const QString patterns[] = {
        QStringLiteral("a\\d+\"x\""),
        "(?-i)\u00e9" + kSmiley + "\r\nsecond \"line\"\n\nlast",
        longLine,
        QStringLiteral("(*UCP)\\w+"),
    };
    for (const QString &pattern : patterns) {
        for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
            CopyAsCodeState s = stateWith(pattern);
            s.platformLineEnd = lineEnd;
            const QString code = *M_CopyAsCode::TextFor("CopyAsXojoSearchPattern", s);
            const std::optional<QString> pasted = M_PasteFromCode::FromXojo(code);
            ASSERT_TRUE(pasted.has_value()) << code.toStdString();
            const QString expected = M_CodeLiterals::InsertOptionsIntoSearchPattern(
                s, M_TextUtils::ReplaceLineEndings(pattern, "\n"), true, true);
            EXPECT_EQ(*pasted, expected) << code.toStdString();
        }
    }
    EXPECT_EQ(
        M_PasteFromCode::FromXojo(*M_CopyAsCode::TextFor("CopyAsXojoSearchPattern", stateWith("(?-i)a\nb"))),
        "(?m-iUs)a\nb");
}

// Copy the search pattern as a JavaScript string, paste it from JavaScript: a pattern whose
// escapes JavaScript reads alike comes back as it was, spaces and invisible characters included.
TEST(M_CopyAsCode, JavaScriptRoundTrip)
{
    const QString patterns[] = {
        QStringLiteral(R"("name": ")"),
        "a b\tc \"q\" \\d+ [\\w ]+ \u00e9" + kSmiley,
        QStringLiteral("line one\nline two\n"),
        QString(QChar(1)) + QChar(0) + QChar(0x1B) + QChar(0x2028) + QChar(0x7F),
    };
    for (const QString &pattern : patterns) {
        const QString code = *M_CopyAsCode::TextFor("CopyAsJavaScriptSearchPattern", stateWith(pattern));
        EXPECT_EQ(M_PasteFromCode::FromJavaScript(code), pattern) << code.toStdString();
    }
}

// The search items tell of the pattern's limits, the replace items of the replacement's, the Code
// items of both (the replacement in replace mode only); other targets' items of none.
TEST(M_CopyAsCode, LimitsOfEachItem)
{
    CopyAsCodeState s = stateWith("a++", "$`", true);
    const QString possessive = "JavaScript has no possessive quantifiers (*+, ++, ?+, {n,m}+).";
    const QString around = "PHP's preg_replace has no $` or $' (the text before or after the match).";
    EXPECT_EQ(M_CopyAsCode::LimitsFor("CopyAsJavaScriptSearchPattern", s), QStringList{possessive});
    EXPECT_EQ(M_CopyAsCode::LimitsFor("CopyAsJavaScriptReplacePattern", s), QStringList{});
    EXPECT_EQ(M_CopyAsCode::LimitsFor("copyasjavascriptcode", s), QStringList{possessive});
    EXPECT_EQ(M_CopyAsCode::LimitsFor("CopyAsPHPSearchPattern", s), QStringList{});
    EXPECT_EQ(M_CopyAsCode::LimitsFor("CopyAsPHPReplacePattern", s), QStringList{around});
    EXPECT_EQ(M_CopyAsCode::LimitsFor("CopyAsPHPCode", s), QStringList{around});
    EXPECT_EQ(M_CopyAsCode::TextFor("CopyAsPHPCode", s)->section('\n', 0, 0),
              "// Not as in the window: " + around);
    s.doReplace = false;
    EXPECT_EQ(M_CopyAsCode::LimitsFor("CopyAsPHPCode", s), QStringList{});
    for (const char *other : {"CopyAsXojoCode", "CopyAsObjectiveCCode", "CopyAsSearchPatternRaw", "EditCopy"})
        EXPECT_EQ(M_CopyAsCode::LimitsFor(other, s), QStringList{}) << other;
}
