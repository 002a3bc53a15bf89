#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

namespace
{

const QString kMarker = QStringLiteral("<<Pattwick_Split>>\r");

// Runs the search on this thread; the thread itself is exercised by the tests that start it.
std::unique_ptr<Thd_Matcher> search(const QString &pattern, const QString &source, bool replace = false,
                                    const QString &tmpl = QString())
{
    auto matcher = std::make_unique<Thd_Matcher>();
    matcher->MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher->SearchPattern = pattern;
    matcher->SourceText = source;
    matcher->DoReplace = replace;
    matcher->ReplacementPattern = tmpl;
    matcher->Event_Run();
    return matcher;
}

QStringList spans(const Thd_Matcher &matcher)
{
    QStringList out;
    for (const auto &m : matcher.MatchList())
        out << QStringLiteral("%1+%2").arg(m.StartPos).arg(m.StringLen());
    return out;
}

} // namespace

TEST(Thd_Matcher, FindsEveryMatchWithPositionsAcrossSplitParts)
{
    const int m = Thd_Matcher::SplitMarkerLength();
    ASSERT_EQ(m, 19);
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        QString pattern;
        QString source;
        QStringList expected;
    };
    const Case cases[] = {
        {"b", "ab" + kMarker + "ab", {"1+1", QStringLiteral("%1+1").arg(m + 3)}},
        {"\\Aa", "a" + kMarker + "a", {"0+1", QStringLiteral("%1+1").arg(m + 1)}},
        // A marker followed by LF alone, or ending the source, does not split: one subject.
        {"\\Aa", "a<<Pattwick_Split>>\na", {"0+1"}},
        {"\\Aa", "a<<Pattwick_Split>>", {"0+1"}},
        {"Split", "a<<Pattwick_Split>>", {"12+5"}},
        // Marker + CR LF: the LF begins the next part.
        {"\\A\\n", "a" + kMarker + "\nb", {QStringLiteral("%1+1").arg(m + 1)}},
        // Lookbehinds and the text around a match stop at the marker.
        {"(?<=a)b", "a" + kMarker + "b", {}},
        {"x*", "ab", {"0+0", "1+0", "2+0"}},
        {"b*", "ab", {"0+0", "1+1", "2+0"}},
        {"|b", "b", {"0+0", "0+1", "1+0"}}, // a repeated start is no endless match
        {"x*", QStringLiteral("\u00e9b"), {"0+0", "1+0", "2+0"}},
        {"\\w+",
         emoji + "ab " + emoji + kMarker + emoji + "cd",
         {"1+2", QStringLiteral("%1+2").arg(5 + m + 1)}},
        {"z", "abc", {}},
    };
    for (const auto &c : cases) {
        const auto matcher = search(c.pattern, c.source);
        EXPECT_EQ(spans(*matcher), c.expected) << c.pattern.toStdString() << " in " << c.source.toStdString();
        EXPECT_EQ(matcher->ErrorCode(), 0) << c.pattern.toStdString();
        EXPECT_TRUE(matcher->ErrorMessage().isEmpty()) << c.pattern.toStdString();
        EXPECT_FALSE(matcher->IncompleteSearch());
    }
}

TEST(Thd_Matcher, EmptyInputsSearchNothing)
{
    for (const auto &[pattern, source] : {std::pair<QString, QString>{"(", ""}, {"", "abc"}}) {
        const auto matcher = search(pattern, source);
        EXPECT_TRUE(matcher->MatchList().empty());
        EXPECT_EQ(matcher->ErrorCode(), 0);
        EXPECT_TRUE(matcher->ErrorMessage().isEmpty());
        EXPECT_EQ(matcher->TotalMicroseconds(), 0);
        EXPECT_EQ(matcher->AverageMicroseconds(), 0);
    }
}

TEST(Thd_Matcher, ReportsCompileErrorsAtOneBasedCharacterPositions)
{
    struct Case {
        QString pattern;
        int offset;
    };
    const Case cases[] = {
        {"a)b", 2},
        {QStringLiteral("\U0001F600a)b"), 3},
        {QStringLiteral("\u00e9\u00e9[b"), 5}, // missing ] is found just past the end
    };
    for (const auto &c : cases) {
        const auto matcher = search(c.pattern, QStringLiteral("a)b"));
        EXPECT_GT(matcher->ErrorCode(), 0) << c.pattern.toStdString();
        EXPECT_TRUE(matcher->ErrorMessage().startsWith(QStringLiteral("Invalid Expression: ")));
        EXPECT_GT(matcher->ErrorMessage().size(), 20);
        EXPECT_EQ(matcher->ErrorOffset(), c.offset) << c.pattern.toStdString();
        EXPECT_TRUE(matcher->MatchList().empty());
    }

    QString tooMany;
    for (int i = 0; i < 100; ++i)
        tooMany += QStringLiteral("(a)?");
    const auto matcher = search(tooMany, QStringLiteral("a"));
    EXPECT_EQ(matcher->ErrorCode(), -99999);
    EXPECT_EQ(matcher->ErrorMessage(),
              QStringLiteral("Invalid Expression: The pattern defines 100 subgroups, but only 99 allowed."));
}

TEST(Thd_Matcher, LimitErrorsKeepEarlierRecordsAndTheLastPartsErrorWins)
{
    const QString catastrophic = QString(25, QLatin1Char('a')) + QLatin1Char('b');
    auto run = [](const QString &pattern, const QString &source) {
        auto matcher = std::make_unique<Thd_Matcher>();
        matcher->MyRegEx = std::make_shared<RegExMBS_HVN>(300);
        matcher->MyRegEx->SetMatchLimit(20000);
        matcher->MyRegEx->SetMatchLimitRecursion(200);
        matcher->SearchPattern = pattern;
        matcher->SourceText = source;
        matcher->Event_Run();
        return matcher;
    };

    // Backtracking limit in the first part, the second part ends normally: still reported.
    auto matcher = run(QStringLiteral("x|(a+)+$"),
                       QStringLiteral("\U0001F600x ") + catastrophic + kMarker + QStringLiteral("x"));
    EXPECT_EQ(matcher->ErrorCode(), -8);
    EXPECT_EQ(matcher->ErrorMessage(),
              QStringLiteral("The backtracking limit set in Preferences has been exceeded."));
    EXPECT_EQ(matcher->ErrorOffset(), 0);
    EXPECT_EQ(spans(*matcher), QStringList({"1+1", QStringLiteral("%1+1").arg(29 + 19)}));

    // A recursion-limit error in the second part replaces the first part's error.
    matcher = run(QStringLiteral("x|(a+)+$|(c)*d?!"),
                  catastrophic + kMarker + QString(500, QLatin1Char('c')) + "!");
    EXPECT_EQ(matcher->ErrorCode(), -21);
    EXPECT_EQ(matcher->ErrorMessage(),
              QStringLiteral("The recursion limit set in Preferences has been exceeded."));
}

TEST(Thd_Matcher, ReplaceModeTranslatesForEachMatchWithinItsPart)
{
    const auto matcher =
        search(QStringLiteral("b"), QStringLiteral("\U0001F600ab") + kMarker + QStringLiteral("cb"), true,
               QStringLiteral("[$`|$&]"));
    ASSERT_EQ(matcher->MatchList().size(), 2u);
    EXPECT_EQ(matcher->MatchList()[0].ReplacementString(), QStringLiteral("[\U0001F600a|b]"));
    EXPECT_EQ(matcher->MatchList()[1].ReplacementString(), QStringLiteral("[c|b]"));
    EXPECT_EQ(matcher->MatchList()[1].SourceText(), QStringLiteral("cb"));
}

TEST(Thd_Matcher, TimesOnlyTheEngineCalls)
{
    // Every clock read advances 75 us: each engine call is timed as 75 us.
    double now = 0;
    Clock::SetSource([&now] { return now += 75; });
    const auto matcher = search(QStringLiteral("a"), QStringLiteral("aaa"), true, QStringLiteral("$&$&"));
    Clock::SetSource({});
    ASSERT_EQ(matcher->MatchList().size(), 3u);
    EXPECT_EQ(matcher->TotalMicroseconds(), 300); // three matches and the call that found no more
    EXPECT_EQ(matcher->AverageMicroseconds(), 100);
}

TEST(Thd_Matcher, StackSizeGrowsWithTheRecursionLimitWithoutOverflow)
{
    constexpr quint64 mib = 1048576;
    struct Case {
        quint64 limit;
        quint64 expected;
    };
    for (const Case c : {Case{1, 2 * mib}, Case{2000, 2 * mib}, Case{2001, 3 * mib}, Case{10000, 6 * mib},
                         Case{10000000000ull, 5000001 * mib}})
        EXPECT_EQ(Thd_Matcher::StackSizeForRecursionLimit(c.limit), c.expected) << c.limit;
    EXPECT_EQ(Thd_Matcher::StackSizeForRecursionLimit(~0ull), ~0ull);
}

TEST(Thd_Matcher, RunsOnItsOwnThreadAndReportsWhatCannotStartOrFails)
{
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.MyRegEx->SetMatchLimitRecursion(10000);
    matcher.SetStackSize(Thd_Matcher::StackSizeForRecursionLimit(matcher.MyRegEx->MatchLimitRecursion()));
    matcher.SearchPattern = QStringLiteral("\\d");
    matcher.SourceText = QStringLiteral("\U0001F6001a2");
    matcher.Run();
    ASSERT_TRUE(matcher.wait(10000));
    EXPECT_EQ(spans(matcher), QStringList({"1+1", "3+1"}));

    // A stack the system cannot give: a search error, no thread, no crash.
    Thd_Matcher huge;
    huge.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    huge.SetStackSize(Thd_Matcher::StackSizeForRecursionLimit(10000000000ull));
    huge.SearchPattern = QStringLiteral("a");
    huge.SourceText = QStringLiteral("a");
    huge.Run();
    EXPECT_FALSE(huge.IsRunning());
    EXPECT_EQ(huge.ErrorCode(), -21);
    EXPECT_FALSE(huge.ErrorMessage().isEmpty());
    EXPECT_TRUE(huge.MatchList().empty());

    // An exception inside the search ends it as an incomplete search.
    Thd_Matcher broken;
    broken.SearchPattern = QStringLiteral("a");
    broken.SourceText = QStringLiteral("a");
    broken.Run();
    ASSERT_TRUE(broken.wait(10000));
    EXPECT_TRUE(broken.IncompleteSearch());
    EXPECT_TRUE(broken.ErrorMessage().startsWith(QStringLiteral("Error during search: ")));
}

TEST(Thd_Matcher, ASupersededSearchNeitherBlocksNorDeliversItsResults)
{
    // The old search finds an x, then backtracks for a long time inside one engine call.
    auto *old = new Thd_Matcher;
    old->MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    old->MyRegEx->SetMatchLimit(60000000);
    old->SearchPattern = QStringLiteral("x|(a+)+$");
    old->SourceText = QStringLiteral("x ") + QString(40, QLatin1Char('a')) + QLatin1Char('b');
    std::atomic<bool> oldFinished{false};
    std::atomic<size_t> oldRecordsAtEnd{99};
    QObject::connect(
        old, &QThread::finished, old,
        [&, old] {
            oldRecordsAtEnd = old->MatchList().size();
            oldFinished = true;
        },
        Qt::DirectConnection);
    QPointer<Thd_Matcher> oldGuard(old);
    old->Run();
    QTest::qWait(100); // long enough to find the x and enter the backtracking call

    ASSERT_TRUE(old->IsRunning());
    // Dropping it returns at once: the old thread is still inside its engine call.
    old->Abandon();
    old = nullptr;
    ASSERT_TRUE(oldGuard);
    EXPECT_TRUE(oldGuard->IsRunning());

    Thd_Matcher fresh;
    fresh.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    fresh.SearchPattern = QStringLiteral("a+");
    fresh.SourceText = QStringLiteral("\U0001F600 aa");
    fresh.Run();
    ASSERT_TRUE(fresh.wait(10000));
    EXPECT_EQ(spans(fresh), QStringList({"2+2"}));
    EXPECT_FALSE(oldFinished) << "the new search completed while the old one was still running";

    // The old thread ends by itself, drops what it found and deletes itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return oldGuard.isNull(); }, 120000));
    EXPECT_TRUE(oldFinished);
    EXPECT_EQ(oldRecordsAtEnd, 0u);
}
