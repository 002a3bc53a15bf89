#include "engine/RegExMBS_HVN.h"
#include "engine/RegExMatch_MBS.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

RegExMatch_MBS firstMatch(RegExMBS_HVN &re, const QString &pattern, const QString &text, int offset,
                          bool replace = false, const QString &tmpl = QString())
{
    EXPECT_TRUE(re.Compile(pattern) && re.Study()) << pattern.toStdString();
    re.Execute(text, 0);
    return RegExMatch_MBS(re, replace, tmpl, offset);
}

} // namespace

TEST(RegExMatch_MBS, PlacesTheMatchInTheWholeSourceInCharacters)
{
    struct Case {
        QString pattern;
        QString text;
        int offset;
        int start;
        int end;
        int startB;
        QString string;
    };
    const Case cases[] = {
        {"bc", "abcd", 20, 21, 23, 1, "bc"},
        {"a", QStringLiteral("\u00e9a"), 0, 1, 2, 2, "a"},
        {"x", QStringLiteral("\U0001F600\u00e9x"), 3, 5, 6, 6, "x"},
        {"(?=d)", "abcd", 2, 5, 5, 3, ""}, // an empty match is still a match
        {QStringLiteral("\U0001F600+"), QStringLiteral("a\U0001F600\U0001F600b"), 0, 1, 3, 1,
         QStringLiteral("\U0001F600\U0001F600")},
    };
    for (const auto &c : cases) {
        RegExMBS_HVN re(300);
        const RegExMatch_MBS m = firstMatch(re, c.pattern, c.text, c.offset);
        const std::string name = c.pattern.toStdString() + " in " + c.text.toStdString();
        EXPECT_FALSE(m.NoMatch()) << name;
        EXPECT_EQ(m.StartPos, c.start) << name;
        EXPECT_EQ(m.EndPos, c.end) << name;
        EXPECT_EQ(m.StringLen(), c.end - c.start) << name;
        EXPECT_EQ(m.SubExpressionCount(), 1) << name;
        EXPECT_EQ(m.SubExpressionIndex(), 0) << name;
        EXPECT_EQ(m.SubExpressionStart(0), c.start) << name;
        EXPECT_EQ(m.SubExpressionStartB(0), c.startB) << name;
        EXPECT_EQ(m.SubExpressionString(0), c.string) << name;
        EXPECT_EQ(m.SourceText(), c.text) << name;
        EXPECT_EQ(m.ReplacementPos, 0) << name;
        EXPECT_TRUE(m.ReplacementString().isEmpty()) << name;
    }
}

TEST(RegExMatch_MBS, GroupRecordsShareTheirMatchAndMarkGroupsThatTookNoPart)
{
    RegExMBS_HVN re(300);
    const RegExMatch_MBS m =
        firstMatch(re, QStringLiteral("(a)|(\U0001F600b)"), QStringLiteral("x\U0001F600b"), 10);
    ASSERT_EQ(m.SubExpressionCount(), 3);
    EXPECT_EQ(m.SubExpressionStart(1), -1);
    EXPECT_EQ(m.SubExpressionStartB(1), -1);
    EXPECT_EQ(m.SubExpressionString(1), QString());
    EXPECT_EQ(m.SubExpressionStart(2), 11);
    EXPECT_EQ(m.SubExpressionStartB(2), 1);

    const RegExMatch_MBS missing(m, 1);
    EXPECT_TRUE(missing.NoMatch());
    EXPECT_EQ(missing.StartPos, -1);
    EXPECT_EQ(missing.StringLen(), 0);

    const RegExMatch_MBS taken(m, 2);
    EXPECT_FALSE(taken.NoMatch());
    EXPECT_EQ(taken.SubExpressionIndex(), 2);
    EXPECT_EQ(taken.StartPos, 11);
    EXPECT_EQ(taken.StringLen(), 2);
    EXPECT_EQ(taken.SubExpressionCount(), m.SubExpressionCount());
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(taken.SubExpressionStart(g), m.SubExpressionStart(g));
        EXPECT_EQ(taken.SubExpressionString(g), m.SubExpressionString(g));
    }
    EXPECT_THROW(m.SubExpressionString(3), OutOfBoundsException);
    EXPECT_THROW(m.SubExpressionStart(-1), OutOfBoundsException);
    EXPECT_THROW(RegExMatch_MBS(m, 3), OutOfBoundsException);
}

TEST(RegExMatch_MBS, AnEngineWithoutAMatchGivesANoMatchRecord)
{
    RegExMBS_HVN re(300);
    const RegExMatch_MBS m =
        firstMatch(re, QStringLiteral("z"), QStringLiteral("abc"), 4, true, QStringLiteral("x"));
    EXPECT_TRUE(m.NoMatch());
    EXPECT_EQ(m.StartPos, -1);
    EXPECT_EQ(m.EndPos, -1);
    EXPECT_EQ(m.StringLen(), 0);
    EXPECT_EQ(m.SubExpressionCount(), 0);
    EXPECT_TRUE(m.ReplacementString().isEmpty());
    EXPECT_THROW(m.SubExpressionStart(0), OutOfBoundsException);
}

TEST(RegExMatch_MBS, ReplaceModeTranslatesTheTemplateForItsOwnMatch)
{
    RegExMBS_HVN re(300);
    const RegExMatch_MBS m = firstMatch(re, QStringLiteral("b(c)"), QStringLiteral("\U0001F600bcd"), 40, true,
                                        QStringLiteral("<$`|$1|$'>"));
    EXPECT_EQ(m.ReplacementString(), QStringLiteral("<\U0001F600|c|d>"));
    EXPECT_EQ(m.ReplacementStringLen(), 7);
    EXPECT_EQ(m.StartPos, 41);

    // A group cut inside a character: the length is that of the text the record gives.
    const RegExMatch_MBS cut =
        firstMatch(re, QStringLiteral("\\C(\\C)"), QStringLiteral("\u00e9"), 0, true, QStringLiteral("<$1>"));
    EXPECT_EQ(cut.ReplacementString(), QStringLiteral("<\uFFFD>"));
    EXPECT_EQ(cut.ReplacementStringLen(), 3);
}

TEST(RegExMatch_MBS, RecordsSharingASubjectKeepTheirOwnGroupsAndReplacements)
{
    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("(\\w)?(\\w)")) && re.Study());
    const QByteArray text = QStringLiteral("ab \U0001F600c de").toUtf8();
    const RegExMatch_MBS::SubjectPtr subject(new RegExMatch_MBS::Subject(text));
    std::vector<RegExMatch_MBS> records;
    for (int rc = re.ExecuteMemory(text, 0); rc > 0; rc = re.ExecuteNext())
        records.emplace_back(re, true, QStringLiteral("$2\U0001F600$1"), 10, subject);
    ASSERT_EQ(records.size(), 3u);

    struct Expected {
        int start;
        int group1; // -1: took no part
        QString group1Text;
        int group2;
        QString replacement;
    };
    const Expected expected[] = {
        {10, 10, "a", 11, QStringLiteral("b\U0001F600a")},
        {14, -1, "", 14, QStringLiteral("c\U0001F600")},
        {16, 16, "d", 17, QStringLiteral("e\U0001F600d")},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const RegExMatch_MBS &m = records[i];
        const Expected &e = expected[i];
        EXPECT_EQ(m.StartPos, e.start) << i;
        EXPECT_EQ(m.SubExpressionStart(1), e.group1) << i;
        EXPECT_EQ(m.SubExpressionStart(2), e.group2) << i;
        EXPECT_EQ(m.SubExpressionString(1), e.group1Text) << i;
        EXPECT_EQ(m.ReplacementString(), e.replacement) << i;
        EXPECT_EQ(m.ReplacementStringLen(), e.replacement.size() - 1) << i; // one pair of surrogates
        const RegExMatch_MBS group(m, 1);
        EXPECT_EQ(group.NoMatch(), e.group1 < 0) << i;
        EXPECT_EQ(group.StartPos, e.group1) << i;
        EXPECT_EQ(group.ReplacementString(), e.replacement) << i;
    }
}

TEST(RegExMatch_MBS, MatchListKeepsRecordsInOrderAcrossItsChunks)
{
    // More records than one chunk holds, each after a character outside the BMP.
    const int count = 40000;
    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("a")) && re.Study());
    RegExMatchList list;
    int rc = re.Execute(QStringLiteral("\U0001F600a").repeated(count), 0);
    for (; rc > 0; rc = re.ExecuteNext())
        list.emplace_back(re, false, QString(), 0);
    ASSERT_EQ(list.size(), size_t(count));

    int expected = 1;
    for (const RegExMatch_MBS &m : list) {
        ASSERT_EQ(m.StartPos, expected);
        expected += 2;
    }
    EXPECT_EQ(list[16384].StartPos, 2 * 16384 + 1);
    EXPECT_EQ(list.back().StartPos, 2 * count - 1);
    EXPECT_EQ(std::distance(list.begin(), list.end()), count);

    list.pop_back();
    EXPECT_EQ(list.size(), size_t(count - 1));
    EXPECT_EQ(list.back().StartPos, 2 * count - 3);
    RegExMatchList copy = list;
    copy.emplace_back(list[0]);
    EXPECT_EQ(copy.size(), size_t(count));
    EXPECT_EQ(copy.back().StartPos, 1);
    EXPECT_EQ(list.size(), size_t(count - 1));
    RegExMatchList moved = std::move(list);
    EXPECT_EQ(moved.size(), size_t(count - 1));
    moved.clear();
    EXPECT_TRUE(moved.empty());
}
