#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <pcre.h>
#include <thread>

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

// Waits, running the event loop, until a started search has handed over its results.
bool finishes(const Thd_Matcher &matcher)
{
    return QTest::qWaitFor([&] { return !matcher.IsRunning(); }, 120000);
}

// Holds a search inside its engine call: the pattern's callout (?C1) reports that the search got
// there and waits until the test lets it go on.
class CalloutLatch
{
public:
    CalloutLatch()
    {
        sLatch = this;
        pcre_callout = &CalloutLatch::callout;
    }
    ~CalloutLatch()
    {
        Release();
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mInside == 0; }); // the callout may still be returning
        pcre_callout = nullptr;
        sLatch = nullptr;
    }
    bool WaitUntilEntered()
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::minutes(2), [this] { return mEntered; });
    }
    void Release()
    {
        std::lock_guard lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    static int callout(pcre_callout_block *)
    {
        CalloutLatch *latch = sLatch;
        std::unique_lock lock(latch->mMutex);
        ++latch->mInside;
        latch->mEntered = true;
        latch->mChanged.notify_all();
        latch->mChanged.wait(lock, [latch] { return latch->mReleased; });
        --latch->mInside;
        latch->mChanged.notify_all();
        return 0;
    }
    static inline CalloutLatch *sLatch = nullptr;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mReleased = false;
    int mInside = 0;
};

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

// The records a search makes, against records made one match at a time from the engine, each
// right after its engine call: every field, every substring, the replacements and the replaced
// text. The matcher makes records a batch of engine calls at a time, most of them without the
// engine, and shares the replacement of a template of literal text; none of that may show.
TEST(Thd_Matcher, RecordsEqualThoseMadeFromTheEngineOneMatchAtATime)
{
    QString words;
    for (int i = 0; i < 400; ++i) {
        words += QStringLiteral("w%1 ").arg(i * 7919 % 1000);
        if (i % 9 == 0)
            words += QStringLiteral("\u00e9t\u00e9 ");
        if (i % 13 == 0)
            words += QStringLiteral("\U0001F600x\r\n");
        if (i == 200)
            words += QString(600, QLatin1Char('a')) + QLatin1Char(' '); // ASCII past the look-ahead
    }
    const QString texts[] = {words, QStringLiteral("xy").repeated(100) + QStringLiteral("\u00e9y"),
                             QStringLiteral("ab\u00e9") + kMarker + QStringLiteral("\U0001F600b") + kMarker};
    const QString patterns[] = {
        QStringLiteral("\\w+"),
        QStringLiteral("(\\w+)\\s+(\\w+)"),
        QStringLiteral("(x)|y|(\u00e9)"),
        QStringLiteral("x*"),
        QStringLiteral("\\b"),
        QStringLiteral("(?=(\\w))\\w\\w"),
        QStringLiteral("\\w(?=\\w\\K)"),
        QStringLiteral("[^a]\\C"),
        QStringLiteral("\\C(\\C)"),
        QStringLiteral("\\r\\n|$"),
    };
    // Search mode, then templates: of literal text (one replacement shared), of groups and text
    // (made from the offsets kept, or by the engine where \C cuts a character), and of the text
    // around the match (by the engine).
    struct Mode {
        bool replace;
        QString tmpl;
    };
    const Mode modes[] = {{false, QString()},
                          {true, QStringLiteral("x")},
                          {true, QString()},
                          {true, QStringLiteral("$2 $1")},
                          {true, QStringLiteral("<$1\u00e9$&>")},
                          {true, QStringLiteral("[$`|$&]\\n")}};
    size_t records = 0;
    for (const QString &text : texts) {
        for (const QString &pattern : patterns) {
            for (const auto &[replace, tmpl] : modes) {
                const auto matcher = search(pattern, text, replace, tmpl);
                const std::string name = pattern.toStdString() + " -> " + tmpl.toStdString() + " over " +
                                         text.left(12).toStdString();

                RegExMBS_HVN re(300);
                ASSERT_TRUE(re.Compile(pattern) && re.Study()) << name;
                RegExMatchList expected;
                RegExMatchStore &store = expected.Store();
                store.SetSource(text.toUtf8());
                const QByteArray marker = kMarker.toUtf8();
                qsizetype from = 0;
                int offset = 0;
                qint64 shift = 0;
                int error = 0; // the last part's, as the matcher reports it
                for (;;) {
                    const qsizetype at = store.Source().indexOf(marker, from);
                    const RegExMatchSubject &subject =
                        store.AddSubject(from, at < 0 ? store.Source().size() : at);
                    const QByteArray part =
                        QByteArray::fromRawData(subject.Utf8().data(), subject.Utf8().size());
                    int rc = re.ExecuteMemory(part, 0, true);
                    for (; rc > 0; rc = re.ExecuteNext()) {
                        RegExMatch_MBS &record = expected.emplace_back(re, offset, subject);
                        if (replace) {
                            const int length =
                                record.SetReplacement(re, re.TemplatePieces(tmpl), shift + record.StartPos,
                                                      RegExMBS::kMaxReplacedLength);
                            ASSERT_GE(length, 0) << name;
                            shift += length - record.StringLen();
                        }
                    }
                    if (rc != PCRE_ERROR_NOMATCH)
                        error = rc;
                    if (at < 0)
                        break;
                    offset += int(subject.Text().toUcs4().size()) + kMarker.size();
                    from = at + marker.size();
                }

                EXPECT_EQ(matcher->ErrorCode(), error) << name;
                const RegExMatchList &made = matcher->MatchList();
                ASSERT_EQ(made.size(), expected.size()) << name;
                records += made.size();
                for (size_t i = 0; i < made.size(); ++i) {
                    const RegExMatch_MBS &m = made[i];
                    const RegExMatch_MBS &e = expected[i];
                    const std::string which = name + " #" + std::to_string(i);
                    ASSERT_EQ(m.StartPos, e.StartPos) << which;
                    EXPECT_EQ(m.EndPos, e.EndPos) << which;
                    EXPECT_EQ(m.StringLen(), e.StringLen()) << which;
                    ASSERT_EQ(m.SubExpressionCount(), e.SubExpressionCount()) << which;
                    for (int g = 0; g < m.SubExpressionCount(); ++g) {
                        EXPECT_EQ(m.SubExpressionStart(g), e.SubExpressionStart(g))
                            << which << " group " << g;
                        EXPECT_EQ(m.SubExpressionStartB(g), e.SubExpressionStartB(g))
                            << which << " group " << g;
                        EXPECT_EQ(m.SubExpressionString(g), e.SubExpressionString(g))
                            << which << " group " << g;
                    }
                    EXPECT_EQ(m.ReplacementString(), e.ReplacementString()) << which;
                    EXPECT_EQ(m.ReplacementStringLen(), e.ReplacementStringLen()) << which;
                    EXPECT_EQ(m.SourceText(), e.SourceText()) << which;
                }
                if (replace) {
                    RegExMatchList replaced = matcher->MatchList();
                    EXPECT_EQ(replaced.ReplacedText(), expected.ReplacedText()) << name;
                    for (size_t i = 0; i < made.size(); ++i)
                        EXPECT_EQ(replaced[i].ReplacementPos, expected[i].ReplacementPos)
                            << name << " #" << i;
                }
            }
        }
    }
    EXPECT_GT(records, 20000u); // many batches, of every kind of match
}

// The replacements the matcher makes from the offsets it kept (a recipe of the template's
// translation, or one replacement shared), against the engine's own: the translation applied to
// the current match (ReplaceSelection) and ReplaceAll over each part, with every record's
// positions against the engine's counting. The templates take every form the translation reads:
// $0..$99, $&, \1..\99, escapes, literal and multibyte text, lone backslashes, the text around.
TEST(Thd_Matcher, ReplacementsFromKeptOffsetsEqualTheEnginesOwn)
{
    QString words;
    for (int i = 0; i < 150; ++i) {
        words += QStringLiteral("w%1 ab ").arg(i * 7919 % 1000);
        if (i % 7 == 0)
            words += QStringLiteral("\u00e9t\u00e9 \u20ac5 ");
        if (i % 11 == 0)
            words += QStringLiteral("\U0001F600x\r\n");
        if (i == 70)
            words += QString(300, QLatin1Char('b')) + QStringLiteral("\u00e9 "); // past the look-ahead
    }
    const QString texts[] = {words, QStringLiteral("ab\u00e9") + kMarker + QStringLiteral("\U0001F600b c9") +
                                        kMarker + QStringLiteral("\u00e9\u00e9") + kMarker};
    const QString patterns[] = {
        QStringLiteral("(\\w+)\\s+(\\w+)"),
        QStringLiteral("(a)|(b)|(\u00e9)|(\\w)"), // groups that take no part, counts that vary
        QStringLiteral("(?<first>\\w)(?<rest>\\w*)"),
        QStringLiteral("(x*)"), // empty matches
        QStringLiteral("(\\w)\\K(\\w)"),
        QStringLiteral("(\\w)(?=(\\w)\\K)"), // a match ending before its start
        QStringLiteral("(?<=(\\w))(\\W)"),   // a group before its match
        QStringLiteral("(?=(\\C\\C))(.)"),   // a group cutting a character
        QStringLiteral("([^\\W\\d])(\\d)?"),
        QStringLiteral("\\w"),
    };
    const QString templates[] = {
        QStringLiteral("$2 $1"),
        QStringLiteral("[$0|$&]"),
        QStringLiteral("$1$2$3$4$5$6$7$8$9"),
        QStringLiteral("\\1-\\2\\n\\f\\\\"),
        QStringLiteral("<\\x41\\cA\\101\\0\\09>"),
        QStringLiteral("\u00e9$1\u20ac\U0001F600"),
        QStringLiteral("$10$99\\99"),
        QStringLiteral("\\$1\\\\$2\\"),
        QStringLiteral("x"),
        QString(),
        QStringLiteral("$1$1$"),
        QStringLiteral("[$`|$']"),
    };
    const QByteArray marker = kMarker.toUtf8();
    size_t records = 0;
    for (const QString &text : texts) {
        for (const QString &pattern : patterns) {
            for (const QString &tmpl : templates) {
                const auto matcher = search(pattern, text, true, tmpl);
                const std::string name = pattern.toStdString() + " -> " + tmpl.toStdString() + " over " +
                                         text.left(12).toStdString();
                ASSERT_EQ(matcher->ErrorCode(), 0) << name;
                RegExMatchList made = matcher->MatchList();

                RegExMBS_HVN re(300);
                ASSERT_TRUE(re.Compile(pattern) && re.Study()) << name;
                const QByteArray utf8 = text.toUtf8();
                QString replaced;
                size_t i = 0;
                qsizetype from = 0;
                int offset = 0;
                for (;;) {
                    const qsizetype at = utf8.indexOf(marker, from);
                    const QByteArray part = utf8.mid(from, (at < 0 ? utf8.size() : at) - from);
                    for (int rc = re.ExecuteMemory(part, 0, true); rc > 0; rc = re.ExecuteNext(), ++i) {
                        ASSERT_LT(i, made.size()) << name;
                        const RegExMatch_MBS &m = made[i];
                        const std::string which = name + " #" + std::to_string(i);
                        const int start = re.OffsetCharacters(0) + offset;
                        ASSERT_EQ(m.StartPos, start) << which;
                        EXPECT_EQ(m.EndPos, qMax(start, re.OffsetCharacters(1) + offset)) << which;
                        ASSERT_EQ(m.SubExpressionCount(), re.Count()) << which;
                        for (int g = 1; g < re.Count(); ++g) {
                            int startB, endB, startC, endC;
                            re.SubstringOffsets(g, startB, endB, startC, endC);
                            EXPECT_EQ(m.SubExpressionStartB(g), startB) << which << " group " << g;
                            EXPECT_EQ(m.SubExpressionStart(g), startC < 0 ? -1 : startC + offset)
                                << which << " group " << g;
                        }
                        const QString replacement = re.ReplaceSelection(tmpl);
                        EXPECT_EQ(m.ReplacementString(), replacement) << which;
                        EXPECT_EQ(m.ReplacementStringLen(), replacement.toUcs4().size()) << which;
                    }
                    replaced += re.ReplaceAll(QString::fromUtf8(part), tmpl);
                    ASSERT_EQ(re.Lasterror(), 0) << name;
                    if (at < 0)
                        break;
                    offset += int(QString::fromUtf8(part).toUcs4().size()) + kMarker.size();
                    replaced += kMarker;
                    from = at + marker.size();
                }
                EXPECT_EQ(made.size(), i) << name;
                EXPECT_EQ(made.ReplacedText(), replaced) << name;
                records += made.size();
            }
        }
    }
    EXPECT_GT(records, 50000u); // many batches, of every kind of match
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

    // Many matches before the error, found a batch of engine calls at a time: each keeps its own
    // substrings.
    matcher = run(QStringLiteral("(x)|y|(a+)+$"), QStringLiteral("xy").repeated(150) + catastrophic);
    EXPECT_EQ(matcher->ErrorCode(), -8);
    ASSERT_EQ(matcher->MatchList().size(), 300u);
    for (const size_t i : {0u, 129u, 130u, 299u}) {
        const RegExMatch_MBS &record = matcher->MatchList()[i];
        EXPECT_EQ(record.StartPos, int(i)) << i;
        EXPECT_EQ(record.SubExpressionCount(), i % 2 == 0 ? 2 : 1) << i;
        EXPECT_EQ(record.SubExpressionStart(0), int(i)) << i;
    }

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
    EXPECT_EQ(matcher->MatchList().ReplacedText(),
              QStringLiteral("\U0001F600a[\U0001F600a|b]") + kMarker + QStringLiteral("c[c|b]"));
    EXPECT_EQ(matcher->MatchList()[1].ReplacementPos, 23 + 5); // after [😀a|b] in place of b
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
    QSignalSpy finished(&matcher, &Thd_Matcher::Finished);
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.MyRegEx->SetMatchLimitRecursion(10000);
    matcher.SearchPattern = QStringLiteral("\\d");
    matcher.SourceText = QStringLiteral("\U0001F6001a2");
    matcher.Run();
    EXPECT_TRUE(matcher.IsRunning());
    ASSERT_TRUE(finishes(matcher));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(spans(matcher), QStringList({"1+1", "3+1"}));
    EXPECT_GT(matcher.TotalMicroseconds(), 0);
    EXPECT_DOUBLE_EQ(matcher.AverageMicroseconds(), matcher.TotalMicroseconds() / 2);

    // A recursion limit whose stack the system cannot give: a search error, no thread, no crash.
    Thd_Matcher huge;
    QSignalSpy hugeFinished(&huge, &Thd_Matcher::Finished);
    huge.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    huge.MyRegEx->SetMatchLimitRecursion(10000000000000ul);
    huge.SearchPattern = QStringLiteral("a");
    huge.SourceText = QStringLiteral("a");
    huge.Run();
    EXPECT_FALSE(huge.IsRunning());
    EXPECT_EQ(huge.ErrorCode(), -21);
    EXPECT_FALSE(huge.ErrorMessage().isEmpty());
    EXPECT_TRUE(huge.MatchList().empty());
    EXPECT_TRUE(hugeFinished.wait(120000));

    // An exception inside the search ends it as an incomplete search.
    Thd_Matcher broken;
    broken.SearchPattern = QStringLiteral("a");
    broken.SourceText = QStringLiteral("a");
    broken.Run();
    ASSERT_TRUE(finishes(broken));
    EXPECT_TRUE(broken.IncompleteSearch());
    EXPECT_TRUE(broken.ErrorMessage().startsWith(QStringLiteral("Error during search: ")));
}

TEST(Thd_Matcher, TheStackFollowsTheRecursionLimit)
{
    // No recursion limit set: the engine's own (10,000,000) and a stack to match. The one match
    // nests 12,000 recursions of three engine frames each: about 18 MB of stack, more than the
    // 8 MB a thread gets by default. (Deeper would only be slower: the engine walks its chain of
    // recursions at each level.)
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.SearchPattern = QStringLiteral("(?:a(?R)?)c");
    matcher.SourceText =
        QStringLiteral("\U0001F600") + QString(12000, QLatin1Char('a')) + QString(12000, QLatin1Char('c'));
    matcher.Run();
    ASSERT_TRUE(finishes(matcher));
    EXPECT_EQ(matcher.ErrorCode(), 0);
    EXPECT_EQ(spans(matcher), QStringList({"1+24000"}));
}

TEST(Thd_Matcher, ClosingNeverWaitsForAnEngineCall)
{
    CalloutLatch latch;
    // The old search finds the x, then stops inside the engine call that looks for the next match.
    auto *old = new Thd_Matcher;
    old->MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    old->SearchPattern = QStringLiteral("x|a(?C1)");
    old->SourceText = QStringLiteral("x \U0001F600a");
    old->Run();
    ASSERT_TRUE(latch.WaitUntilEntered());
    ASSERT_TRUE(old->IsRunning());

    // Deleting it returns while the old thread is still inside its engine call; a hang here is
    // the fault (a watchdog lets the call go after two minutes so the failure shows).
    std::mutex mutex;
    std::condition_variable changed;
    bool deleted = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::minutes(2), [&] { return deleted; });
        latch.Release();
    });
    delete old;
    {
        std::lock_guard lock(mutex);
        deleted = true;
    }
    changed.notify_all();
    watchdog.join();
}

TEST(Thd_Matcher, ASupersededSearchRunsOnItsOwnEngineAndDeliversNoRecords)
{
    CalloutLatch latch;
    Thd_Matcher old;
    QSignalSpy oldFinished(&old, &Thd_Matcher::Finished);
    const auto windowEngine = std::make_shared<RegExMBS_HVN>(300);
    old.MyRegEx = windowEngine;
    old.SearchPattern = QStringLiteral("x|a(?C1)");
    old.SourceText = QStringLiteral("x \U0001F600a");
    old.Run();
    ASSERT_TRUE(latch.WaitUntilEntered());

    // The inputs were taken when it started: changing them now reaches no search, and the
    // window's engine was never used for it.
    old.SearchPattern = QStringLiteral("y");
    old.SourceText = QStringLiteral("yyy");
    windowEngine->SetCompileOptionCaseSensitive(true);
    EXPECT_FALSE(windowEngine->IsCompiled());

    // The next search, with the window's engine, runs to its end while the old one still waits.
    old.Kill();
    Thd_Matcher fresh;
    fresh.MyRegEx = windowEngine;
    fresh.SearchPattern = QStringLiteral("a+");
    fresh.SourceText = QStringLiteral("\U0001F600 aa");
    fresh.Run();
    ASSERT_TRUE(finishes(fresh));
    EXPECT_EQ(spans(fresh), QStringList({"2+2"}));
    EXPECT_TRUE(old.IsRunning());
    EXPECT_EQ(oldFinished.count(), 0);

    // Let go, the old search ends by itself and hands over no records.
    latch.Release();
    ASSERT_TRUE(finishes(old));
    EXPECT_EQ(oldFinished.count(), 1);
    EXPECT_TRUE(old.WasKilled());
    EXPECT_TRUE(old.MatchList().empty());
}

TEST(Thd_Matcher, ReplaceModeStopsAtTheBoundOfTheReplacedText)
{
    struct Case {
        QString pattern;
        QString tmpl;
        QString source;
        bool fits;
    };
    const Case cases[] = {
        // Each replacement is the text before it: 12.5 million characters in all.
        {".", "$`", QStringLiteral("\U0001F600") + QString(4999, QLatin1Char('a')), false},
        // One replacement of the whole source, ending exactly at the bound, or one past it.
        {"\\A", "$'", QStringLiteral("\U0001F600") + QString(9999999, QLatin1Char('a')), true},
        {"\\A", "$'", QStringLiteral("\U0001F600") + QString(10000000, QLatin1Char('a')), false},
    };
    for (const auto &c : cases) {
        const auto matcher = search(c.pattern, c.source, true, c.tmpl);
        const std::string name = c.pattern.toStdString() + " " + c.tmpl.toStdString();
        if (c.fits) {
            EXPECT_EQ(matcher->ErrorCode(), 0) << name;
            ASSERT_EQ(matcher->MatchList().size(), 1u) << name;
            EXPECT_EQ(matcher->MatchList()[0].ReplacementStringLen(), 10000000) << name;
            EXPECT_EQ(matcher->MatchList().ReplacedText().size(), 2 * c.source.size()) << name;
        } else {
            EXPECT_TRUE(matcher->IncompleteSearch()) << name;
            EXPECT_EQ(matcher->ErrorCode(), RegExMBS::kReplacementTooLarge) << name;
            EXPECT_EQ(matcher->ErrorMessage(), QStringLiteral("Replacement is too large")) << name;
            // What was kept still fits, so the replaced text can be built from it.
            EXPECT_LE(matcher->MatchList().ReplacedText().size(), 2 * 10000000) << name;
        }
    }
}

TEST(Thd_Matcher, ARecycledListServesTheNextSearchOnly)
{
    auto first =
        search(QStringLiteral("(b)"), QStringLiteral("\U0001F600ab b"), true, QStringLiteral("<$1>"));
    ASSERT_EQ(first->MatchList().size(), 2u);
    const RegExMatchList kept = first->MatchList(); // a copy still shown somewhere

    Thd_Matcher next;
    next.RecycleMatchList(std::move(first->MatchList()));
    next.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    next.SearchPattern = QStringLiteral("c");
    next.SourceText = QStringLiteral("\U0001F600c");
    next.DoReplace = true;
    next.ReplacementPattern = QStringLiteral("[$&]");
    next.Run();
    ASSERT_TRUE(finishes(next));
    EXPECT_EQ(spans(next), QStringList({"1+1"}));
    EXPECT_EQ(next.MatchList().ReplacedText(), QStringLiteral("\U0001F600[c]"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].ReplacementString(), QStringLiteral("<b>"));
    EXPECT_EQ(kept[1].SourceText(), QStringLiteral("\U0001F600ab b"));
}
