#include "mainwindow/M_MatchRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace M_MatchRows;

namespace
{

// Rows as a list holds them: a label and what the row stands for.
struct Row {
    QString label;
    RowInfo info;
};
struct FakeRows : RowsView {
    QList<Row> rows;
    int Count() const override { return rows.size(); }
    QString Label(int row) const override { return rows.at(row).label; }
    RowInfo Info(int row) const override { return rows.at(row).info; }
};

Row match(int number, qint64 start, qint64 length)
{
    return {QString::number(number), {start, length, false, false}};
}
Row group(int number, int g, qint64 start, qint64 length)
{
    return {QString::number(number) + ": $" + QString::number(g) + " ", {start, length, true, false}};
}
Row absentGroup(int number, int g)
{
    return {QString::number(number) + ": $" + QString::number(g) + " ", {-1, 0, true, true}};
}

// Labels only, for the reselection walk.
FakeRows labelled(const QStringList &labels)
{
    FakeRows rows;
    for (const QString &l : labels)
        rows.rows.append({l, {}});
    return rows;
}

struct FakeSpans : MatchSpans {
    QList<MatchSpan> spans;
    qint64 Count() const override { return spans.size(); }
    MatchSpan At(qint64 i) const override { return spans.at(i); }
};

} // namespace

TEST(M_MatchRows, TheLabelColumnIsSizedForTheCountsDigits)
{
    struct Case {
        qint64 matches;
        int groups;
        QString sample;
    };
    const Case cases[] = {
        {0, 0, "5"},
        {9, 0, "5"},
        {10, 0, "55"},
        {100000, 0, "555555"},
        {250, 12, "555: $55"},
        {1, 1000, "5: $555"},
        {Q_INT64_C(12345678901234567), 0, "555555555555555"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WidthSample(c.matches, c.groups), c.sample) << c.matches << " " << c.groups;

    EXPECT_EQ(WidthFloor(0), 60);
    EXPECT_EQ(WidthFloor(30), 90);
    EXPECT_EQ(WidthFloor(100), 120);
    // Never narrower than the floor; otherwise the sample's width and 25, cut to a whole number.
    EXPECT_EQ(ColumnWidth(60, 20.7), 60);
    EXPECT_EQ(ColumnWidth(60, 50.9), 75);
}

TEST(M_MatchRows, GroupLabelsCarryTheMatchNumberAndTheGroupsName)
{
    struct Case {
        QStringList names;
        QString label;
    };
    const Case cases[] = {
        {{"", "", "'year'"}, "12: $2 'year'"},
        {{"", "", ""}, "12: $2 "}, // an unnamed group: a trailing blank
        {{"", ""}, "12: $2"},      // no entry for the group
        {{"", "", "def 'year'"}, "12: $2 def 'year'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupLabel("12", 2, c.names), c.label) << c.label.toStdString();
    EXPECT_EQ(MatchLabel(11), "12");
    EXPECT_TRUE(IsGroupLabel("12: $2 'year'"));
    EXPECT_FALSE(IsGroupLabel("12"));
    EXPECT_EQ(LabelNumber("12: $2 'year'"), 12);
    EXPECT_EQ(LabelNumber("'x'"), 0);
}

TEST(M_MatchRows, TheRememberedRowIsFoundAgainAfterARefill)
{
    const QStringList fourOpen = {"1", "2", "3", "4", "4: $1 ", "4: $2 ", "5"};
    struct Case {
        QStringList rows;
        QString remembered;
        int matchRows;
        int row;
        int anchor;
    };
    const Case cases[] = {
        {fourOpen, "4: $2 ", 5, 5, 3},                            // the same group row again
        {fourOpen, "4: $2 'Word'", 5, 3, 3},                      // not there: its match's row
        {{"1", "2", "3", "4", "4: $1 ", "5"}, "4: $2 ", 5, 3, 3}, // the match has one group now
        {{"1", "2", "3"}, "4: $2 ", 3, -1, -1},                   // only three matches
        {{"1", "1: $1 'word'", "2"}, "1: $1 'WORD'", 2, 1, 0},    // letters compared without case
        {{"1", "1: $1 ", "1: $2 ", "1: $3 ", "1: $4 ", "1: $5 ", "2", "3", "4", "5", "6", "7", "8", "9",
          "10"},
         "10",
         10,
         14,
         14},
        {fourOpen, "", 5, -1, -1},
        {fourOpen, "abc", 5, -1, -1},
    };
    for (const Case &c : cases) {
        const Reselection found = FindRowToReselect(labelled(c.rows), c.remembered, c.matchRows);
        EXPECT_EQ(found.row, c.row) << c.remembered.toStdString();
        if (c.row >= 0) {
            EXPECT_EQ(found.anchor, c.anchor) << c.remembered.toStdString();
        }
    }

    // The top row: the remembered one; else the match row, or three above a group row far below it.
    EXPECT_EQ(RestoredScrollPosition(5, 14, 14), 5);
    EXPECT_EQ(RestoredScrollPosition(-1, 16, 10), 13);
    EXPECT_EQ(RestoredScrollPosition(-1, 13, 10), 10);
    EXPECT_EQ(RestoredScrollPosition(-1, 7, 7), 7);

    // Opened rows come back bottom up; numbers past the rows stay for later.
    EXPECT_EQ(RowsToReexpand({"3", "7"}, 5), std::vector<int>({2}));
    EXPECT_EQ(RowsToReexpand({"3", "7"}, 9), std::vector<int>({6, 2}));
    EXPECT_TRUE(RowsToReexpand({"0", "x"}, 9).empty());
}

TEST(M_MatchRows, AMatchRowContainsItsEndAGroupRowDoesNot)
{
    struct Case {
        RowInfo row;
        QList<qint64> inside;
        QList<qint64> outside;
    };
    const Case cases[] = {
        {{10, 3, false, false}, {10, 11, 12, 13}, {9, 14}},
        {{10, 3, true, false}, {10, 11, 12}, {9, 13}},
        {{5, 0, false, false}, {5}, {4, 6}},  // a zero-width match: its own position
        {{5, 0, true, false}, {}, {4, 5, 6}}, // an empty group: nothing
        {{-1, 0, true, true}, {}, {-1, 0}},   // a group that took no part
    };
    for (const Case &c : cases) {
        for (const qint64 p : c.inside)
            EXPECT_TRUE(Contains(c.row, p)) << c.row.start << " " << p;
        for (const qint64 p : c.outside)
            EXPECT_FALSE(Contains(c.row, p)) << c.row.start << " " << p;
    }
}

TEST(M_MatchRows, ASourcePositionSelectsTheLastRowThatContainsIt)
{
    // Match 1 closed; match 2 open with groups 5..6, 6..7 and one that took no part; match 3
    // right after match 2; match 4 zero-width at 15.
    FakeRows rows;
    rows.rows = {match(1, 0, 3),    match(2, 5, 5),  group(2, 1, 5, 2), group(2, 2, 6, 2),
                 absentGroup(2, 3), match(3, 10, 2), match(4, 15, 0)};
    struct Case {
        qint64 position;
        int row;
    };
    const Case cases[] = {
        {1, 0},  {3, 0},   // inside, and just after the last character
        {4, -1},           // between matches
        {6, 3},  {7, 3},   // both groups contain 6: the later one
        {8, 1},            // inside the match, after every group
        {10, 5},           // where match 2 ends and match 3 starts: the later one
        {15, 6}, {16, -1}, // a zero-width match holds its own position only
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowForPosition(rows, c.position), c.row) << c.position;
    EXPECT_EQ(RowForPosition(FakeRows(), 0), -1);

    // The probed middle is a group that took no part: the row above it stands for it.
    FakeRows absentInTheMiddle;
    absentInTheMiddle.rows = {match(1, 0, 2), match(2, 4, 4), absentGroup(2, 1), match(3, 9, 1),
                              match(4, 12, 1)};
    EXPECT_EQ(RowForPosition(absentInTheMiddle, 5), 1);
    EXPECT_EQ(RowForPosition(absentInTheMiddle, 12), 4);
}

TEST(M_MatchRows, SourceAndReplacedPositionsMapThroughTheReplacements)
{
    // The smiley and "x12y" with \d+ replaced by NUM: the source smiley0 x1 1 2 2 3 y4 becomes
    // smiley0 x1 N2 U3 M4 y5.
    FakeSpans spans;
    spans.spans = {{2, 2, 2, 3}};
    struct ToReplaced {
        qint64 a, length;
        Selection replaced;
    };
    const ToReplaced toReplaced[] = {
        {0, 0, {0, 1}},                 // before the match: the same place, one character
        {1, 0, {1, 1}}, {0, 2, {0, 2}}, // a longer selection keeps its length
        {2, 0, {2, 3}},                 // inside: the whole replacement
        {3, 5, {2, 3}}, {4, 0, {5, 1}}, // just after the match: just after the replacement
        {5, 0, {6, 1}},
    };
    for (const ToReplaced &c : toReplaced)
        EXPECT_EQ(SourceToReplaced(spans, c.a, c.length), c.replaced) << c.a;

    struct ToSource {
        qint64 l;
        Selection source;
    };
    const ToSource toSource[] = {
        {0, {0, 1}}, {1, {1, 1}}, {2, {2, 2}}, {3, {2, 2}}, {4, {2, 2}}, {5, {4, 1}}, {6, {5, 1}},
    };
    for (const ToSource &c : toSource)
        EXPECT_EQ(ReplacedToSource(spans, c.l), c.source) << c.l;

    // An empty replacement ("x12y" to "xy"): a caret there stands after the match.
    FakeSpans deleted;
    deleted.spans = {{1, 2, 1, 0}};
    EXPECT_EQ(ReplacedToSource(deleted, 1), (Selection{3, 1}));
    EXPECT_EQ(SourceToReplaced(deleted, 2, 0), (Selection{1, 0}));
    // No matches: the same place.
    EXPECT_EQ(ReplacedToSource(FakeSpans(), 7), (Selection{7, 1}));
    EXPECT_EQ(SourceToReplaced(FakeSpans(), 7, 3), (Selection{7, 3}));
}

TEST(M_MatchRows, ArrowKeysInTheReplacedTextStartFromTheCaret)
{
    struct Case {
        int key;
        bool shift;
        qint64 selection;
        ArrowKey result;
    };
    const ArrowKey collapse{ArrowAction::Collapse, false};
    const ArrowKey none{ArrowAction::None, false};
    const Case cases[] = {
        {Qt::Key_Left, false, 1, collapse},
        {Qt::Key_Right, false, 1, collapse},
        {Qt::Key_Up, false, 1, collapse},
        {Qt::Key_Down, false, 1, collapse},
        {Qt::Key_Left, false, 3, none},
        {Qt::Key_Down, false, 0, none},
        {Qt::Key_Right, true, 1, {ArrowAction::Extend, true}},
        {Qt::Key_Right, true, 4, {ArrowAction::Extend, true}},
        {Qt::Key_Down, true, 1, collapse},
        {Qt::Key_Down, true, 2, none},
        {Qt::Key_Left, true, 1, none},
        {Qt::Key_Up, true, 1, none},
        {Qt::Key_PageUp, false, 1, collapse},
        {Qt::Key_PageDown, false, 1, collapse},
        {Qt::Key_PageDown, false, 2, none},
        {Qt::Key_PageDown, true, 1, collapse},
        {Qt::Key_PageUp, true, 1, none},
        {Qt::Key_A, false, 1, none},
        {Qt::Key_Home, true, 1, none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplacedArrowKey(c.key, c.shift, c.selection), c.result)
            << c.key << " " << c.shift << " " << c.selection;
}
