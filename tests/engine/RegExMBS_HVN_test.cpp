/*
 * Checks a PCRE engine class: its options, its error codes and messages, cloning, and the
 * replacing of matches by templates. The usual path is Compile, Study, Execute. Execute leaves the
 * current match in the engine, and ReplaceSelection and Replace read it from there, so they need a
 * successful Execute first. ReplaceAll does its own searching over the target and returns the
 * target unchanged when it fails, with the reason in Lasterror.
 */
#include "engine/RegExMBS_HVN.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// Gives a pattern with exactly n capturing groups. Each is optional, so only their number matters
// to the compile.
QString groups(int n)
{
    QString pattern;
    for (int i = 0; i < n; ++i)
        pattern += QStringLiteral("(a)?");
    return pattern;
}

} // namespace

TEST(RegExMBS_HVN, ConstructsWithTheWorkbenchOptions)
{
    // PCRE needs three vector entries per group, the whole match included: 300 entries hold 100
    // groups, numbered 0 to 99.
    RegExMBS_HVN re(300);
    EXPECT_TRUE(re.CompileOptionMultiline());
    EXPECT_TRUE(re.CompileOptionCaseLess());
    EXPECT_FALSE(re.CompileOptionCaseSensitive());
    EXPECT_TRUE(re.CompileOptionGreedy());
    EXPECT_TRUE(re.CompileOptionNewLineAnyCRLF());
    EXPECT_TRUE(re.CompileOptionBSRUnicode());
    EXPECT_TRUE(re.CompileOptionUTF8());
    EXPECT_TRUE(re.CompileOptionNoUTF8Check());
    EXPECT_FALSE(re.CompileOptionDotAll());
    EXPECT_EQ(re.MaxGroupIndex(), 99);

    // Case sensitive and caseless are two views of one setting, as are greedy and ungreedy:
    // setting one side must flip the other.
    re.SetCompileOptionCaseSensitive(true);
    EXPECT_FALSE(re.CompileOptionCaseLess());
    re.SetCompileOptionGreedy(false);
    EXPECT_TRUE(re.CompileOptionUngreedy());

    struct Case {
        int written;
        int read;
    };
    // Values outside the accepted range read back as 0 instead of keeping the earlier setting; 4
    // is still accepted.
    for (const Case c : {Case{5, 0}, Case{7, 0}, Case{-1, 0}, Case{4, 4}, Case{2, 2}}) {
        re.SetReplaceLineEndType(c.written);
        EXPECT_EQ(re.ReplaceLineEndType(), c.read) << c.written;
    }
}

TEST(RegExMBS_HVN, RefusesMoreGroupsThanTheVectorReportsAndRecovers)
{
    RegExMBS_HVN re(300);
    EXPECT_TRUE(re.Compile(groups(99)));
    EXPECT_EQ(re.Lasterror(), 0);

    EXPECT_FALSE(re.Compile(groups(100)));
    // The class's own code for too many groups. It is negative, while PCRE's compile errors are
    // positive, as the unclosed parenthesis below shows.
    EXPECT_EQ(re.Lasterror(), -99999);
    EXPECT_EQ(re.ErrorMessage(), QStringLiteral("The pattern defines 100 subgroups, but only 99 allowed."));
    EXPECT_EQ(re.ErrorMessageInterpreted(), re.ErrorMessage());

    // A good compile after a refused one must clear both the code and the message.
    ASSERT_TRUE(re.Compile(QStringLiteral("a")));
    EXPECT_EQ(re.Lasterror(), 0);
    EXPECT_TRUE(re.ErrorMessageInterpreted().isEmpty());

    EXPECT_FALSE(re.Compile(QStringLiteral("a(")));
    EXPECT_GT(re.Lasterror(), 0);
    EXPECT_EQ(re.ErrorMessageInterpreted(), re.ErrorMessage());
    EXPECT_FALSE(re.ErrorMessage().isEmpty());
}

TEST(RegExMBS_HVN, InterpretsExecutionErrors)
{
    RegExMBS_HVN re(300);
    // Nested repeats can share out thirty a's in a vast number of ways, and the b at the end makes
    // each fail, so the limit of 5000 is reached long before the search is done.
    ASSERT_TRUE(re.Compile(QStringLiteral("(a+)+$")));
    ASSERT_TRUE(re.Study());
    re.SetMatchLimit(5000);
    EXPECT_EQ(re.Execute(QString(30, QLatin1Char('a')) + QLatin1Char('b'), 0), -8);
    EXPECT_EQ(re.ErrorMessageInterpreted(),
              QStringLiteral("PCRE Error -8: The backtracking limit was exceeded."));

    // Here depth is the limit: each round of the repeated group nests further, and a hundred
    // rounds exceed 20.
    ASSERT_TRUE(re.Compile(QStringLiteral("(a)*b?")));
    re.SetMatchLimitRecursion(20);
    EXPECT_EQ(re.Execute(QString(100, QLatin1Char('a')), 0), -21);
    EXPECT_EQ(re.ErrorMessageInterpreted(),
              QStringLiteral("PCRE Error -21: The recursion limit was exceeded."));

    // Offsets are bytes. The emoji takes four, so 2 lies inside it.
    EXPECT_EQ(re.Execute(QStringLiteral("\U0001F600"), 2), -11);
    EXPECT_TRUE(re.ErrorMessageInterpreted().startsWith(QStringLiteral("PCRE Error -11: The UTF-8 byte")));
    EXPECT_EQ(re.Execute(QStringLiteral("a"), 9), -24);
    EXPECT_TRUE(re.ErrorMessageInterpreted().startsWith(QStringLiteral("PCRE Error -24: ")));

    // Never compiled, so there is no pattern to run.
    RegExMBS_HVN empty(300);
    EXPECT_EQ(empty.Execute(QStringLiteral("a"), 0), -2);
    EXPECT_TRUE(empty.ErrorMessageInterpreted().startsWith(QStringLiteral("PCRE Error -2: Either code")));

    // No match is not an interpreted error text of its own.
    ASSERT_TRUE(re.Compile(QStringLiteral("q")));
    EXPECT_EQ(re.Execute(QStringLiteral("xyz"), 0), -1);
    EXPECT_EQ(re.ErrorMessageInterpreted(), QStringLiteral("Unknown error"));
}

TEST(RegExMBS_HVN, CloneCarriesOptionsButNoPatternOrLimits)
{
    RegExMBS_HVN re(300);
    re.SetCompileOptionDotAll(true);
    re.SetCompileOptionCaseSensitive(true);
    re.SetExecuteOptionNotEmpty(true);
    re.SetReplaceLineEndType(2);
    re.SetMatchLimit(77);
    re.SetMatchLimitRecursion(88);
    ASSERT_TRUE(re.Compile(QStringLiteral("a")));

    // The copy takes over options, line end type and vector size. The limits fall back to the
    // library's configured values rather than 77 and 88, so whoever clones must compile and set
    // limits again.
    const auto copy = re.Clone();
    EXPECT_EQ(copy->CompileOptions(), re.CompileOptions());
    EXPECT_EQ(copy->ExecuteOptions(), re.ExecuteOptions());
    EXPECT_EQ(copy->ReplaceLineEndType(), 2);
    EXPECT_EQ(copy->VectorSize(), 300);
    EXPECT_EQ(copy->MatchLimit(), RegExMBS::ConfigMatchLimit());
    EXPECT_EQ(copy->MatchLimitRecursion(), RegExMBS::ConfigMatchLimitRecursion());
    EXPECT_FALSE(copy->IsCompiled());
}

// The piece must match from the first character but need not reach the end: "12ab" passes for
// digits, "ab12" does not. A pattern that does not compile counts as no match.
TEST(RegExMBS_HVN, ValidatesTemplatePiecesOnAnAnchoredEngine)
{
    RegExMBS_HVN re(300);
    EXPECT_TRUE(re.pValidateString(QStringLiteral("12ab"), QStringLiteral("\\d+")));
    EXPECT_FALSE(re.pValidateString(QStringLiteral("ab12"), QStringLiteral("\\d+")));
    EXPECT_FALSE(re.pValidateString(QStringLiteral("ab"), QStringLiteral("(")));
    EXPECT_TRUE(re.pValidateString(QStringLiteral("ab"), QStringLiteral("a")));
}

// The examples' match: b(c) in abcd (Count 2, group 1 is c).
TEST(RegExMBS_HVN, TranslatesEveryTemplateForm)
{
    const QString cr(QChar(13)), lf(QChar(10));
    struct Case {
        QString tmpl;
        QString expected;
        // Decides what \n in a template becomes: a carriage return for type 2, a line feed for the
        // other types in the rows.
        int lineEndType;
    };
    // Digits after a backslash mean a group only when it exists and there are fewer than three of
    // them. Otherwise they are octal: \101 is 65, an A, and \1000 is octal 100, an @, followed by
    // a plain 0. A $ with a missing group gives nothing, while an unknown letter after $ or a
    // backslash stays as written.
    const Case cases[] = {
        {"[$&]", "[bc]", 0},
        {"$1$2", "c", 0}, // group 2 does not exist: empty
        {"$01", "c", 0},
        {"$", "$", 0},
        {"$x", "$x", 0},
        {"$`", "a", 0},
        {"$'", "d", 0},
        {"$&5", "bc5", 0},    // the whole match, then a literal 5 (not group 5)
        {"$1\\x32", "c2", 0}, // a group, then a literal 2 from a hex escape
        {"$`0", "a0", 0},
        {"\\1", "c", 0},
        {"\\2", QString(QChar(2)), 0}, // not below Count: octal
        {"\\101", "A", 0},             // three digits are always octal
        {"\\1000", "@0", 0},
        {"\\01", "c", 0},
        {"\\x41", "A", 0},
        {"\\x4", QString(QChar(4)), 0},
        {"\\xff", QStringLiteral("\u00ff"), 0},
        {"\\x5c", "\\", 0},
        {"\\x5c1", "\\1", 0}, // a literal backslash never turns into a group
        {"\\xg", "\\xg", 0},
        {"\\n", lf, 0},
        {"\\n", lf, 1},
        {"\\n", cr, 2},
        {"\\n", lf, 3},
        {"\\n", lf, 4},
        {"\\f", QString(QChar(12)), 0},
        {"\\r\\t\\q", "\\r\\t\\q", 0},
        {"\\cJ", lf, 0},
        {"a\\c", "a\\c", 0},
        {"\\\\", "\\", 0},
        {"x\\", "x\\", 0},
        // The backslash alone, then $1 as a backslash and 1: together a backslash and a 1.
        {"\\$1", "\\1", 0},
        {"\\$&", "\\0", 0},
        {"\\$x", "\\$x", 0},
        {"\\$`", "\\a", 0},
        {"\\$1$1", "\\1c", 0},
        {"\\F\\N", "\\F\\N", 0},
        {QStringLiteral("\U0001F600$1"), QStringLiteral("\U0001F600c"), 0},
        {QStringLiteral("[\uFEFF]"), QStringLiteral("[\uFEFF]"), 0},
        {QStringLiteral("\uFEFF$'"), QStringLiteral("\uFEFFd"), 0},
    };
    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("b(c)")));
    ASSERT_TRUE(re.Study());
    for (const auto &c : cases) {
        re.SetReplaceLineEndType(c.lineEndType);
        // Searched anew for each row, so every template meets the same match. The 2 counts the
        // whole match and one group.
        ASSERT_EQ(re.Execute(QStringLiteral("abcd"), 0), 2);
        EXPECT_EQ(re.ReplaceSelection(c.tmpl), c.expected)
            << c.tmpl.toStdString() << " type " << c.lineEndType;
    }
    // Replace returns the whole subject with the match exchanged; ReplaceSelection above gives
    // only the text that takes its place.
    EXPECT_EQ(re.Replace(QStringLiteral("<$1>")), QStringLiteral("a<c>d"));

    // Without a current match the translation is empty.
    ASSERT_EQ(re.Execute(QStringLiteral("xyz"), 0), -1);
    // Even the literal x is dropped, because a failed search leaves no match to translate for.
    EXPECT_TRUE(re.pParseReplacePattern(QStringLiteral("$&x")).empty());
    EXPECT_EQ(re.ReplaceSelection(QStringLiteral("$&x")), QString());
}

TEST(RegExMBS_HVN, ReplaceAllAgreesWithTheMatcherOnEmptyMatchesAndReportsErrors)
{
    struct Case {
        QString pattern;
        QString target;
        QString tmpl;
        QString expected;
    };
    // An empty match steps on by a whole character, so no dash lands between the bytes of é or the
    // emoji. The text before a match is taken from the original target, not from the text replaced
    // so far: the second match gives "a1", not "1a".
    const Case cases[] = {
        {"x*", "ab", "-", "-a-b-"},
        {"x*", QStringLiteral("\u00e9\U0001F600"), "-", QStringLiteral("-\u00e9-\U0001F600-")},
        {"z", "abc", "-", "abc"},
        {"(\\w)(\\d)", QStringLiteral("a1 \U0001F600 b2"), "$2$1[$`]",
         QStringLiteral("1a[] \U0001F600 2b[a1 \U0001F600 ]")},
    };
    for (const auto &c : cases) {
        RegExMBS_HVN re(300);
        ASSERT_TRUE(re.Compile(c.pattern));
        ASSERT_TRUE(re.Study());
        EXPECT_EQ(re.ReplaceAll(c.target, c.tmpl), c.expected) << c.pattern.toStdString();
        EXPECT_EQ(re.Lasterror(), 0);
    }

    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("x|(a+)+$")));
    re.SetMatchLimit(5000);
    // The x at the start matches and could be replaced before the search through the a's hits its
    // limit. The result must still be the whole untouched target, not one replaced halfway.
    const QString target = QStringLiteral("x ") + QString(30, QLatin1Char('a')) + QLatin1Char('b');
    EXPECT_EQ(re.ReplaceAll(target, QStringLiteral("-")), target);
    EXPECT_EQ(re.Lasterror(), -8);
}

TEST(RegExMBS_HVN, ReplaceAllWithTheTextAroundMatchesStopsAtTheBound)
{
    struct Case {
        QString pattern;
        QString tmpl;
        QString target;
        bool fits;
    };
    const Case cases[] = {
        // Each replacement is the text before it: 12.5 million characters in all.
        {".", "$`", QStringLiteral("\U0001F600") + QString(4999, QLatin1Char('a')), false},
        // One replacement of the whole target, ending exactly at the bound or one past it; the
        // text after the last replacement does not count.
        {"\\A", "$'", QStringLiteral("\U0001F600") + QString(9999999, QLatin1Char('a')), true},
        {"\\A", "$'", QStringLiteral("\U0001F600") + QString(10000000, QLatin1Char('a')), false},
        {"b", "$`", QStringLiteral("\uFEFFab"), true},
    };
    for (const auto &c : cases) {
        RegExMBS_HVN re(300);
        ASSERT_TRUE(re.Compile(c.pattern) && re.Study());
        const QString replaced = re.ReplaceAll(c.target, c.tmpl);
        const std::string name = c.pattern.toStdString() + " " + c.tmpl.toStdString();
        if (c.fits) {
            EXPECT_EQ(re.Lasterror(), 0) << name;
            // Sizes are in UTF-16 units. The text after \A is the whole target, so it appears
            // twice. In the last row the two characters before b take its place, which makes 4.
            EXPECT_EQ(replaced.size(), c.tmpl == "$'" ? 2 * c.target.size() : 4) << name;
        } else {
            EXPECT_EQ(replaced, c.target) << name;
            EXPECT_EQ(re.Lasterror(), RegExMBS::kReplacementTooLarge) << name;
            EXPECT_EQ(re.ErrorMessageInterpreted(), QStringLiteral("Replacement is too large")) << name;
        }
    }
}
