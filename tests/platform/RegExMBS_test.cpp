#include "platform/Clock.h"
#include "platform/RegExMBS.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace
{

std::unique_ptr<RegExMBS> utf8Engine(const QString &pattern, int vectorSize = 0)
{
    auto re = std::make_unique<RegExMBS>(vectorSize);
    re->SetCompileOptionUTF8(true);
    re->SetCompileOptionNoUTF8Check(true);
    re->SetCompileOptionNewLineAnyCRLF(true);
    EXPECT_TRUE(re->Compile(pattern)) << pattern.toStdString() << ": " << re->ErrorMessage().toStdString();
    EXPECT_TRUE(re->Study());
    return re;
}

// Every match as "start-end" in characters, found the way the matcher and ReplaceAll step.
QStringList allMatches(RegExMBS &re, const QString &text)
{
    QStringList found;
    for (int rc = re.Execute(text, 0); rc > 0; rc = re.ExecuteNext())
        found << QStringLiteral("%1-%2").arg(re.OffsetCharacters(0)).arg(re.OffsetCharacters(1));
    return found;
}

// The pattern with an alternative of q as long as the engine's size limit allows, which leaves no
// room for a counting point anywhere in it; less short q leave room for one at its start.
QString atSizeLimit(const QString &pattern, int short_ = 0)
{
    const auto compiles = [&](int length) {
        RegExMBS re;
        re.SetCompileOptionUTF8(true);
        re.SetCompileOptionNewLineAnyCRLF(true);
        return re.Compile(pattern + QLatin1Char('|') + QString(length, QLatin1Char('q')));
    };
    int low = 1;      // compiles
    int high = 40000; // does not
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (compiles(middle) ? low : high) = middle;
    }
    return pattern + QLatin1Char('|') + QString(low - short_, QLatin1Char('q'));
}

} // namespace

TEST(RegExMBS, OffsetsSubstringsAndCharactersAroundWideCharacters)
{
    // 😀 is four bytes, é two: "😀é(ab)" offsets in bytes differ from characters.
    const QString text = QStringLiteral("\U0001F600\u00e9xab-yab");
    auto re = utf8Engine(QStringLiteral("(a)(?<second>b)|(z)"));
    ASSERT_EQ(re->Execute(text, 0), 3);
    EXPECT_EQ(re->Count(), 3);
    EXPECT_EQ(re->Lasterror(), 0);
    EXPECT_EQ(re->Offset(0), 7);
    EXPECT_EQ(re->OffsetCharacters(0), 3);
    EXPECT_EQ(re->OffsetCharacters(1), 5);
    EXPECT_EQ(re->Substring(0), QStringLiteral("ab"));
    EXPECT_EQ(re->Substring(QStringLiteral("second")), QStringLiteral("b"));
    EXPECT_EQ(re->Offset(6), -1) << "group 3 did not take part";
    EXPECT_EQ(re->OffsetCharacters(6), -1);
    EXPECT_EQ(re->Substring(3), QString());

    // A second search from the first match's end, then back to an earlier offset.
    ASSERT_EQ(re->Execute(re->Offset(1)), 3);
    EXPECT_EQ(re->OffsetCharacters(0), 7);
    EXPECT_EQ(re->Text(), text);
    ASSERT_EQ(re->Execute(0), 3);
    EXPECT_EQ(re->OffsetCharacters(1), 5);
}

TEST(RegExMBS, ReportsCompileAndExecutionErrors)
{
    RegExMBS re;
    re.SetCompileOptionUTF8(true);
    EXPECT_FALSE(re.Compile(QStringLiteral("ab(c")));
    EXPECT_GT(re.Lasterror(), 0);
    EXPECT_FALSE(re.ErrorMessage().isEmpty());
    EXPECT_EQ(re.ErrorOffset(), 4);
    EXPECT_FALSE(re.Study());

    ASSERT_TRUE(re.Compile(QStringLiteral("x")));
    EXPECT_EQ(re.Lasterror(), 0);
    EXPECT_TRUE(re.ErrorMessage().isEmpty());

    struct Case {
        QString text;
        int start;
        int result;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 0, -1},                                                 // no match
        {QStringLiteral("abc"), 4, -24},                                                // past the end
        {QStringLiteral("abc"), -1, -24},      {QStringLiteral("\U0001F600x"), 1, -11}, // inside a character
        {QStringLiteral("\U0001F600x"), 4, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(re.Execute(c.text, c.start), c.result) << c.text.toStdString() << " @" << c.start;
        EXPECT_EQ(re.Lasterror(), c.result > 0 ? 0 : c.result);
        EXPECT_EQ(re.Count(), c.result == -1 ? 0 : c.result);
    }

    // Invalid UTF-8 handed over as bytes is refused, not read past.
    EXPECT_EQ(re.ExecuteMemory(QByteArray("a\xff\xfex"), 0), -10);
    // ... and so is a pattern of such bytes, even where the UTF-8 check is switched off.
    RegExMBS unchecked;
    unchecked.SetCompileOptionUTF8(true);
    unchecked.SetCompileOptionNoUTF8Check(true);
    EXPECT_FALSE(unchecked.CompileMemory(QByteArray("\xF0\x9F\x98\x80"
                                                    "a\xFF")));
    EXPECT_EQ(unchecked.ErrorOffset(), 5);
    EXPECT_TRUE(unchecked.CompileMemory(QByteArray("\xF0\x9F\x98\x80"
                                                   "a")));
    // A subject searched without UTF-8 mode has not been checked for a later UTF-8 pattern.
    RegExMBS bytes;
    ASSERT_TRUE(bytes.Compile(QStringLiteral("a")));
    EXPECT_EQ(bytes.ExecuteMemory(QByteArray("\xF0\x9F\x98\x80"
                                             "a\xFF"),
                                  0),
              1);
    bytes.SetCompileOptionUTF8(true);
    ASSERT_TRUE(bytes.Compile(QStringLiteral("a")));
    EXPECT_EQ(bytes.Execute(0), -10);
}

TEST(RegExMBS, LimitsEndAnExecutionWithTheirCodes)
{
    auto re = utf8Engine(QStringLiteral("(a+)+$"));
    const QString text = QString(30, QLatin1Char('a')) + QLatin1Char('b');
    re->SetMatchLimit(10000);
    EXPECT_EQ(re->Execute(text, 0), -8);
    EXPECT_EQ(re->Lasterror(), -8);
    EXPECT_EQ(re->MatchLimit(), 10000u);

    auto deep = utf8Engine(QStringLiteral("(a)*b?"));
    deep->SetMatchLimitRecursion(50);
    EXPECT_EQ(deep->Execute(QString(500, QLatin1Char('a')), 0), -21);

    RegExMBS fresh;
    EXPECT_EQ(fresh.MatchLimit(), RegExMBS::ConfigMatchLimit());
    EXPECT_FALSE(RegExMBS::Version().isEmpty());
}

// The backtracking limit counts per start position; the step budget counts over all of them and
// over every execution after it was set, also the engine's moves over long runs of characters and
// the time between two counting points. A pattern at the engine's size limit has no room for a
// counting point: the budget is kept between the engine's runs over pieces of the subject, or shared
// out among the start positions of one run (it used to be kept not at all).
TEST(RegExMBS, AStepBudgetBoundsEveryExecutionTogether)
{
    const QString runs = (QString(18, QLatin1Char('x')) + QLatin1Char('a')).repeated(100);
    const QString longRuns = (QLatin1Char('k') + QString(999, QLatin1Char('a'))).repeated(200);
    struct Case {
        const char *what;
        QString pattern, text;
        quint64 steps;
        double microsecondsPerClockReading; // 0: the real clock
        double microseconds;
    };
    const Case cases[] = {
        // No start position reaches the backtracking limit of 1,000,000 steps.
        {"backtracking at many start positions", "(x+x+)+[yz]", runs, 200000, 0, 0},
        // Two counting points a start position, the possessive run between them.
        {"a possessive run to the end from every k", "k[^q]*+q", longRuns, 100000, 0, 0},
        // A counted repeat fails inside itself, far from where it started: no step sees that run.
        {"the time between counting points", "a{1000}", (QString(999, QLatin1Char('a')) + 'c').repeated(200),
         1000000000000, 1000, 100000},
        {"the steps, a start position each", atSizeLimit("(x+x+)+[yz]"), runs, 50, 0, 0},
        // Counted at its start only (\G keeps it from pieces): the real clock's deadline.
        {"the time at start positions", atSizeLimit("\\G-|(x+x+)+[yz]", 100), runs, 1000000000000, 0, 20000},
        {"the time, looked at between runs", atSizeLimit("(x+x+)+[yz]"), runs, 1000000000000, 10000, 100000},
        // \G holds only where the search began: one execution, each start position its share.
        {"the steps shared out", atSizeLimit("\\G-|(x+x+)+[yz]"), runs, 200000, 0, 0},
        // A skip to a mark that is not on its path tries the start position again, its limit anew.
        {"one start position tried again and again", atSizeLimit("ax*(*SKIP:m)(?=b)c|(*MARK:m)d"),
         'a' + QString(10000, QLatin1Char('x')), 100000, 0, 0},
    };
    for (const Case &c : cases) {
        std::optional<Clock::AdvancingClock> clock;
        if (c.microsecondsPerClockReading > 0)
            clock.emplace(c.microsecondsPerClockReading);
        RegExMBS re;
        re.SetCompileOptionUTF8(true);
        re.SetMatchLimit(1000000);
        re.SetStepBudget(c.steps, c.microseconds);
        ASSERT_TRUE(re.Compile(c.pattern)) << c.what;
        ASSERT_TRUE(re.Study()) << c.what;
        EXPECT_EQ(re.Execute(c.text, 0), -8) << c.what;
        EXPECT_TRUE(re.StepBudgetExhausted()) << c.what;
        // The last step may take in a long move at once.
        EXPECT_LE(re.StepsTaken(), c.steps + quint64(c.text.size()) / 32 + 1) << c.what;
        // What is spent stays spent: a later execution stops at its first step.
        EXPECT_EQ(re.Execute(0), -8) << c.what;
    }

    // Within the budget nothing changes, and the steps are counted.
    RegExMBS re;
    re.SetStepBudget(1000);
    ASSERT_TRUE(re.Compile(QStringLiteral("b+")));
    EXPECT_EQ(re.Execute(QStringLiteral("aabbb"), 0), 1);
    EXPECT_EQ(re.Substring(0), QStringLiteral("bbb"));
    EXPECT_GT(re.StepsTaken(), 0u);
    EXPECT_FALSE(re.StepBudgetExhausted());
}

// The counting points change no match: the same matches with a budget as without, for patterns
// whose meaning hangs on where a match may start, on backtracking verbs or on callouts of their own,
// also where the pattern is too large to carry any.
TEST(RegExMBS, CountingStepsChangesNoMatch)
{
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    const QString text = QStringLiteral("ab aab\nabc ") + smiley + QStringLiteral("x aaab ab\r\nba ba b");
    const QStringList patterns = {
        "a+b",           "\\Ga",          "^a\\w*",       "(?m)^.",      "(?<=a)b",    "a(*COMMIT)b",
        "a+(*SKIP)c",    "a(*PRUNE)b|ba", "(?C1)a(?C2)b", "(*LF)(?m)b$", "(*UTF8)\\X", "(?=b)",
        "(?<n>a)\\k<n>", "(a|ab)(c|bcd)", "\\bb",         "x*",          ".(?!b)",     "(?(?=a)ab|ba)",
        "\\Qab\\E",      "(*CR)a",        "[^a]+",        "\\x{1F600}.",
    };
    QStringList atLimit;
    for (const QString &pattern : patterns)
        atLimit << atSizeLimit(pattern);
    for (const QString &pattern : patterns + atLimit) {
        auto plain = utf8Engine(pattern);
        auto counted = std::make_unique<RegExMBS>();
        counted->SetCompileOptionUTF8(true);
        counted->SetCompileOptionNoUTF8Check(true);
        counted->SetCompileOptionNewLineAnyCRLF(true);
        counted->SetStepBudget(1000000);
        ASSERT_TRUE(counted->Compile(pattern)) << pattern.toStdString();
        ASSERT_TRUE(counted->Study());
        EXPECT_EQ(allMatches(*counted, text), allMatches(*plain, text)) << pattern.left(40).toStdString();
        EXPECT_GT(counted->StepsTaken(), 0u) << pattern.left(40).toStdString();
    }
    // The errors of a pattern as written.
    RegExMBS bad;
    bad.SetStepBudget(1000);
    EXPECT_FALSE(bad.Compile(QStringLiteral("ab(c")));
    RegExMBS unbudgeted;
    EXPECT_FALSE(unbudgeted.Compile(QStringLiteral("ab(c")));
    EXPECT_EQ(bad.Lasterror(), unbudgeted.Lasterror());
    EXPECT_EQ(bad.ErrorMessage(), unbudgeted.ErrorMessage());
    EXPECT_EQ(bad.ErrorOffset(), unbudgeted.ErrorOffset());
}

// A pattern too large for a counting point at every item, which pieces of the subject could change
// (\G), gets one at its start, after the settings that must open it: a step per start position.
TEST(RegExMBS, ALargePatternIsCountedPerStartPosition)
{
    QStringList words;
    for (int i = 0; i < 2000; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QString alternation =
        QStringLiteral("\\G-|(?:") + words.join(QLatin1Char('|')) + QStringLiteral(")z");
    for (const QString &prefix :
         {QString(), QStringLiteral("(*UTF8)(*LF)"), QStringLiteral("(*LIMIT_MATCH=9000)")}) {
        const QString pattern = prefix + alternation;
        RegExMBS re;
        re.SetStepBudget(1000);
        ASSERT_TRUE(re.Compile(pattern)) << prefix.toStdString() << re.ErrorMessage().toStdString();
        const QString text = QStringLiteral("w1999z").repeated(100) + QStringLiteral("w7z");
        EXPECT_EQ(re.Execute(text, 0), 1) << prefix.toStdString();
        EXPECT_EQ(re.Substring(0), QStringLiteral("w1999z"));
        EXPECT_GT(re.StepsTaken(), 0u) << prefix.toStdString();
        re.SetStepBudget(50);
        ASSERT_TRUE(re.Compile(pattern));
        // Long enough that the engine does not look for the z first.
        EXPECT_EQ(re.Execute(QStringLiteral("w1999").repeated(300), 0), -8) << prefix.toStdString();
    }
}

TEST(RegExMBS, StepsThroughMatchesLikePcreGlobalMatching)
{
    struct Case {
        QString pattern;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"x*", "ab", {"0-0", "1-1", "2-2"}},
        {"b*", "ab", {"0-0", "1-2", "2-2"}},
        {"|b", "b", {"0-0", "0-1", "1-1"}}, // non-empty at the same place first
        {"x*", QStringLiteral("\u00e9\U0001F600"), {"0-0", "1-1", "2-2"}},
        {"(?m)$", "a\r\nb", {"1-1", "4-4"}}, // CR LF stepped over as one line end
        {"\\w+", QStringLiteral("\U0001F600ab c"), {"1-3", "4-5"}},
        {"(?=b\\K)", "ab", {"2-1"}}, // \K can put the start after the end
    };
    for (const auto &c : cases) {
        auto re = utf8Engine(c.pattern);
        EXPECT_EQ(allMatches(*re, c.text), c.expected)
            << c.pattern.toStdString() << " / " << c.text.toStdString();
        EXPECT_EQ(re->Lasterror(), -1);
    }
}

TEST(RegExMBS, ReplacesWithItsTemplateNotation)
{
    struct Case {
        QString pattern;
        QString target;
        QString notation;
        QString expected;
    };
    const Case cases[] = {
        {"x*", "ab", "-", "-a-b-"},
        {"b(c)", "abcd", "[\\0|\\1|\\\\|\\q]", "a[bc|c|\\|\\q]d"},
        {"(a)", "aa", "\\12", ""}, // all digits are read: group 12 does not exist
        {"o", QStringLiteral("\U0001F600o\u00e9o"), "0", QStringLiteral("\U0001F6000\u00e90")},
        {"z", "abc", "-", "abc"},
        {"(?=b\\K)", QStringLiteral("\U0001F600ab"), "-", QStringLiteral("\U0001F600ab-")}, // start after end
    };
    for (const auto &c : cases) {
        auto re = utf8Engine(c.pattern);
        EXPECT_EQ(re->ReplaceAll(c.target, c.notation), c.expected) << c.pattern.toStdString();
        EXPECT_EQ(re->Lasterror(), 0);
    }

    // Pieces keep a group and a following literal digit apart.
    auto re = utf8Engine(QStringLiteral("b(c)"));
    const ReplacementTemplate pieces = {{0, {}}, {-1, "5"}};
    EXPECT_EQ(re->ReplaceAllPieces(QStringLiteral("abcd"), pieces), QStringLiteral("abc5d"));

    EXPECT_EQ(RegExMBS::Unescape(RegExMBS::Escape(QStringLiteral("a\\1\\"))), QStringLiteral("a\\1\\"));
}

TEST(RegExMBS, ReplaceAllStoppedByALimitReportsTheErrorAndChangesNothing)
{
    auto re = utf8Engine(QStringLiteral("(a+)+$|x"));
    re->SetMatchLimit(10000);
    const QString target = QStringLiteral("x ") + QString(30, QLatin1Char('a')) + QLatin1Char('b');
    EXPECT_EQ(re->ReplaceAll(target, QStringLiteral("-")), target);
    EXPECT_EQ(re->Lasterror(), -8);
}

TEST(RegExMBS, NulCharactersInPatternsAreMatchedNotTruncated)
{
    const QString nul(QChar(0));
    auto re = utf8Engine(QStringLiteral("a") + nul + QStringLiteral("b|\\") + nul + QStringLiteral("c"));
    EXPECT_EQ(re->Execute(QStringLiteral("xa") + nul + QStringLiteral("b"), 0), 1);
    EXPECT_EQ(re->OffsetCharacters(1), 4);
    EXPECT_EQ(re->Execute(nul + QStringLiteral("c"), 0), 1);
    EXPECT_EQ(re->Execute(QStringLiteral("a"), 0), -1);

    // A compile error after a NUL points into the pattern as given (bytes).
    RegExMBS bad;
    bad.SetCompileOptionUTF8(true);
    EXPECT_FALSE(bad.Compile(QStringLiteral("\U0001F600") + nul + QStringLiteral(")a")));
    EXPECT_EQ(bad.ErrorOffset(), 5);
    EXPECT_FALSE(bad.Compile(QStringLiteral("\\") + nul + nul + QStringLiteral(")")));
    EXPECT_EQ(bad.ErrorOffset(), 3);
}

TEST(RegExMBS, ThePatternsOwnSettingsDecideHowEmptyMatchesStep)
{
    // (*UTF8) switches UTF-8 mode on without the option; (*LF) makes CR LF two line ends.
    struct Case {
        QString pattern;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"(*UTF8)x*", QStringLiteral("\U0001F600"), {"0-0", "1-1"}},
        {"(*LF)(?m)$", "a\r\nb", {"2-2", "4-4"}},
        {"(*CRLF)(?m)$", "a\r\nb", {"1-1", "4-4"}},
    };
    for (const auto &c : cases) {
        RegExMBS re;
        ASSERT_TRUE(re.Compile(c.pattern)) << c.pattern.toStdString();
        EXPECT_EQ(allMatches(re, c.text), c.expected) << c.pattern.toStdString();
    }
}

TEST(RegExMBS, NulCharactersMeanWhatTheUserWroteInEveryContext)
{
    const QString nul(QChar(0));
    const QString e = QStringLiteral("\U0001F600");
    struct Case {
        QString pattern;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        // Inside a quote an escape would be literal text: the NUL itself is meant.
        {"\\Q" + nul + "\\E", e + nul + "\\x{0}", {"1-2"}},
        {"\\Qa" + nul + "b\\E+", e + "a" + nul + "bbb", {"1-6"}},
        {"\\Qa" + nul + "\\E+", e + "a" + nul + nul + nul, {"1-5"}},
        {"\\Q" + nul + nul + "\\E", e + nul + nul, {"1-3"}},
        {"\\Qa" + nul, e + "a" + nul, {"1-3"}}, // a quote running to the end
        {"[\\Q" + nul + "\\E]+", e + nul + nul + "a", {"1-3"}},
        // \c takes the NUL as its character, as it would any other.
        {"\\c" + nul, e + "@" + nul, {"1-2"}},
        {"\\\\" + nul, e + "\\" + nul, {"1-3"}},
        // A \Q in a comment starts no quote; a # in a class (even after a POSIX name) starts no
        // comment.
        {"(?#\\Q)" + nul + "+", e + nul + nul, {"1-3"}},
        {"(?x)#\\Q\na" + nul + "b+", e + "a" + nul + "bb", {"1-5"}},
        {"(?x)[#]\\Q" + nul + "\\E", e + "#" + nul, {"1-3"}},
        {"(?x)[[:alpha:]#]\\Q" + nul + "\\E", e + "#" + nul, {"1-3"}},
    };
    for (const auto &c : cases) {
        auto re = utf8Engine(c.pattern);
        EXPECT_EQ(allMatches(*re, c.text), c.expected)
            << QString(c.pattern).replace(nul, "<NUL>").toStdString();
    }

    // A compile error after a NUL in a quote points into the pattern as given.
    RegExMBS bad;
    bad.SetCompileOptionUTF8(true);
    EXPECT_FALSE(bad.Compile("\\Q" + nul + "\\E)"));
    EXPECT_EQ(bad.ErrorOffset(), 5);
}

TEST(RegExMBS, ALeadingByteOrderMarkIsACharacterLikeAnyOther)
{
    const QString bom = QStringLiteral("\uFEFF");
    auto re = utf8Engine(QStringLiteral("b"));
    EXPECT_EQ(re->ReplaceAll(bom + QStringLiteral("abc\U0001F600"), QStringLiteral("-")),
              bom + QStringLiteral("a-c\U0001F600"));

    auto whole = utf8Engine(QStringLiteral("\\x{FEFF}a"));
    ASSERT_EQ(whole->Execute(bom + QStringLiteral("a\U0001F600"), 0), 1);
    EXPECT_EQ(whole->Substring(0), bom + QStringLiteral("a"));
    EXPECT_EQ(whole->Text(), bom + QStringLiteral("a\U0001F600"));
    EXPECT_EQ(whole->ReplaceSelection(QStringLiteral("\\0")), bom + QStringLiteral("a"));
}

TEST(RegExMBS, ReplaceAllStopsBeforeTheReplacedTextPassesItsBound)
{
    // 3,000 characters for each of 5,000 characters: 15 million in all.
    auto re = utf8Engine(QStringLiteral("."));
    const QString target = QStringLiteral("\U0001F600") + QString(4999, QLatin1Char('a'));
    EXPECT_EQ(re->ReplaceAll(target, QString(3000, QLatin1Char('x'))), target);
    EXPECT_EQ(re->Lasterror(), RegExMBS::kReplacementTooLarge);
    EXPECT_EQ(re->ErrorMessage(), QStringLiteral("Replacement is too large"));

    // The next search starts clean.
    EXPECT_EQ(re->ReplaceAll(QStringLiteral("ab"), QStringLiteral("-")), QStringLiteral("--"));
    EXPECT_EQ(re->Lasterror(), 0);
    EXPECT_TRUE(re->ErrorMessage().isEmpty());
}
