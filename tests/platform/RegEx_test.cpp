/*
 * Tests the search and replace layer over the PCRE-based engine: its options are applied to an
 * engine and read back through the engine's getters, then searches and replacements run on targets
 * that start with a four-byte emoji, so byte and character positions differ. A search given a
 * target starts afresh; one without continues in the same target, so the order of those calls
 * matters.
 */
#include "platform/RegEx.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(RegEx, OptionsStartWithTheToolkitDefaultsAndReachTheEngine)
{
    const RegExOptions options;
    EXPECT_FALSE(options.CaseSensitive);
    EXPECT_FALSE(options.DotMatchAll);
    EXPECT_TRUE(options.Greedy);
    EXPECT_EQ(options.LineEndType, 0);
    EXPECT_TRUE(options.MatchEmpty);
    EXPECT_FALSE(options.ReplaceAllMatches);
    EXPECT_TRUE(options.StringBeginIsLineBegin);
    EXPECT_TRUE(options.StringEndIsLineEnd);
    EXPECT_FALSE(options.TreatTargetAsOneLine);

    RegExMBS engine;
    options.ApplyTo(engine);
    // Several options reach the engine inverted: CaseSensitive false sets caseless, Greedy true
    // leaves ungreedy off, MatchEmpty true leaves not-empty off.
    EXPECT_TRUE(engine.CompileOptionCaseLess());
    EXPECT_TRUE(engine.CompileOptionMultiline());
    EXPECT_TRUE(engine.CompileOptionNewLineAnyCRLF());
    EXPECT_FALSE(engine.CompileOptionUngreedy());
    EXPECT_FALSE(engine.ExecuteOptionNotEmpty());

    RegExOptions changed;
    changed.LineEndType = 2;
    changed.Greedy = false;
    changed.StringBeginIsLineBegin = false;
    // The same engine is used again, so applying must also clear the line end set before, not just
    // add the new one.
    changed.ApplyTo(engine);
    EXPECT_TRUE(engine.CompileOptionNewLineCR());
    EXPECT_FALSE(engine.CompileOptionNewLineAnyCRLF());
    EXPECT_TRUE(engine.CompileOptionUngreedy());
    EXPECT_TRUE(engine.ExecuteOptionNotBOL());
}

TEST(RegEx, SearchesOnAndReportsSubexpressions)
{
    RegEx rx;
    rx.SearchPattern = QStringLiteral("(\\d)(x)?");
    const QString target = QStringLiteral("\U0001F6001x 2");
    auto match = rx.Search(target);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->SubExpressionCount(), 3);
    EXPECT_EQ(match->SubExpressionString(0), QStringLiteral("1x"));
    // Starts are counted in bytes: the emoji takes four, so "1x" starts at 4, though it is
    // character 1.
    EXPECT_EQ(match->SubExpressionStartB(0), 4);
    match = rx.Search();
    ASSERT_TRUE(match);
    EXPECT_EQ(match->SubExpressionCount(), 2) << "group 2 took no part and is the last group";
    EXPECT_EQ(match->SubExpressionString(1), QStringLiteral("2"));
    EXPECT_EQ(match->SubExpressionString(2), QString());
    EXPECT_FALSE(rx.Search());

    rx.SearchPattern = QStringLiteral("(");
    // Assigning a bad pattern does not throw; the search does.
    EXPECT_THROW(rx.Search(target), RegExSearchPatternException);
}

TEST(RegEx, ReplacesTheFirstOrEveryMatch)
{
    struct Case {
        QString pattern;
        QString replacement;
        bool all;
        QString expected;
    };
    // Both $2 and \1 name groups, so "a1" becomes "1a". For x*, the target's seven characters give
    // eight empty matches, none inside the emoji's bytes.
    const Case cases[] = {
        {"(\\w)(\\d)", "$2\\1", false, QStringLiteral("\U0001F600 1a b2")},
        {"(\\w)(\\d)", "$2\\1", true, QStringLiteral("\U0001F600 1a 2b")},
        {"\\d", "[$&]\\\\", true, QStringLiteral("\U0001F600 a[1]\\ b[2]\\")},
        {"x*", "-", true, QStringLiteral("-\U0001F600- -a-1- -b-2-")},
    };
    for (const auto &c : cases) {
        RegEx rx;
        rx.SearchPattern = c.pattern;
        rx.ReplacementPattern = c.replacement;
        rx.Options.ReplaceAllMatches = c.all;
        EXPECT_EQ(rx.Replace(QStringLiteral("\U0001F600 a1 b2")), c.expected) << c.pattern.toStdString();
    }
}
