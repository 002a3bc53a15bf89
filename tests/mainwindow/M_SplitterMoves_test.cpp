/*
 * Checks how dragging one of three splitters shares out height among the controls stacked in the
 * window. Each case builds a geometry from a few heights, moves a splitter on a copy and compares
 * the two, so the expected values are changes of top and height, not absolute places. The controls
 * on the shrinking side give height in turn, each down to its least, and what one cannot give is
 * asked of the next. When none has more to give, the move stops short of the distance asked.
 */
#include "mainwindow/M_SplitterMoves.h"
#include "mainwindow/TableGeometry.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace
{

// A stack in known places: patterns at 65, source at 152, replaced text at 300, list at 482, bar
// below the patterns at 123. Each case gives the heights it needs.
struct Stack {
    // The tops are fixed while heights vary, so frames may overlap: the default source runs from
    // 152 to 422, past the replaced text's top at 300. The expected values hold all the same, as
    // they are only differences.
    int search = 56, source = 270, replaced = 119, list = 121;
    int patternOthers = -1; // fldReplace and sptrBetweenPatterns, when not as fldSearch
};

TableGeometry stacked(const Stack &s)
{
    TableGeometry g;
    // Any negative value means the same height as fldSearch, so most cases need to set only one
    // height for the row.
    const int others = s.patternOthers < 0 ? s.search : s.patternOthers;
    g.SetFrame(Ctl::fldSearch, 24, 65, 338, s.search);
    g.SetFrame(Ctl::fldReplace, 376, 65, 341, others);
    g.SetFrame(Ctl::sptrBetweenPatterns, 362, 65, 16, others);
    g.SetFrame(Ctl::fldSource, 24, 152, 693, s.source);
    g.SetFrame(Ctl::fldReplaced, 24, 300, 693, s.replaced);
    g.SetFrame(Ctl::lbMatchList, 22, 482, 693, s.list);
    g.SetFrame(Ctl::sptrAfterPatterns, 233, 123, 270, 14);
    return g;
}

// What a move changed: each control's change of Top and Height.
struct Change {
    int top = 0, height = 0;
    bool operator==(const Change &) const = default;
};
using Changes = std::map<Ctl, Change>;

// Goes through every control, not just the expected ones, so a control that moved without being
// listed in a case makes the comparison fail. Unchanged controls are left out of the map.
Changes changes(const TableGeometry &before, const TableGeometry &after)
{
    Changes result;
    for (int i = 0; i < int(Ctl::Count); ++i) {
        const auto c = Ctl(i);
        const QRect a = before.Frame(c), b = after.Frame(c);
        // A splitter move is vertical only. Left and width are checked here because Change has no
        // place for them.
        EXPECT_EQ(a.left(), b.left());
        EXPECT_EQ(a.width(), b.width());
        if (a != b)
            result[c] = {b.top() - a.top(), b.height() - a.height()};
    }
    return result;
}

// Makes a failed comparison readable: each changed control is followed by its change of top, a
// slash and its change of height.
std::string describe(const Changes &changes)
{
    std::string s;
    for (const auto &[c, d] : changes)
        s += LayoutGeometry::Name(c).toStdString() + " " + std::to_string(d.top) + "/" +
             std::to_string(d.height) + "; ";
    return s;
}

struct Case {
    const char *name;
    Stack stack;
    // When false, the replaced text takes no part in the sharing: it keeps its height and just
    // follows the top of the match list.
    bool replace;
    // The distance dragged, in the direction of the y axis: positive is down, negative is up.
    int delta;
    Changes expected;
};

// The move runs on a copy, so the starting frames remain for the comparison. The case name and the
// changes found are printed on failure.
void check(const Case &c, const std::function<void(TableGeometry &, int, bool)> &move)
{
    const TableGeometry before = stacked(c.stack);
    TableGeometry after = before;
    move(after, c.delta, c.replace);
    const Changes got = changes(before, after);
    EXPECT_EQ(got, c.expected) << c.name << ": " << describe(got);
}

} // namespace

TEST(M_SplitterMoves, Give)
{
    // The arguments are the present size, the amount asked and the least size. The result is the
    // smaller of the amount and what lies above the least: 100 - 75 leaves 25 of the 50 asked.
    EXPECT_EQ(M_SplitterMoves::Give(200, 50, 75), 50);
    EXPECT_EQ(M_SplitterMoves::Give(125, 50, 75), 50);
    EXPECT_EQ(M_SplitterMoves::Give(100, 50, 75), 25);
    EXPECT_EQ(M_SplitterMoves::Give(75, 50, 75), 0);
    EXPECT_EQ(M_SplitterMoves::Give(60, 10, 75), -15); // below its least: brought back up
}

TEST(M_SplitterMoves, NoMoveReadsOrWritesNothing)
{
    for (const bool replace : {false, true}) {
        // A fresh geometry, so its counters start at zero. They are read after all three calls,
        // and a single frame looked up by any of them would show.
        TableGeometry g;
        M_SplitterMoves::MoveAfterPatternSplitter(g, 0, replace);
        M_SplitterMoves::MoveMatchListSplitter(g, 0, replace);
        M_SplitterMoves::MoveOutputSplitter(g, 0);
        EXPECT_EQ(g.Reads(), 0);
        EXPECT_EQ(g.Writes(), 0);
    }
}

TEST(M_SplitterMoves, AfterPatternSplitter)
{
    // The least heights are 75 for the list and the replaced text, and for the source 75 with
    // replace but 183 without. Where everyone gives, 60 is asked: the source gives 100 - 75 = 25,
    // the replaced text 15 and the list 5, 45 in all. The source's top therefore moves 45, and the
    // bar goes back by the missing 15. In the last case the source takes 13 to reach 183, so the
    // list must give 10 + 13 = 23.
    const Case cases[] = {
        {"up, search", {}, false, -20, {{Ctl::fldSource, {-20, 20}}}},
        {"up, replace", {}, true, -20, {{Ctl::fldSource, {-20, 20}}}},
        {"down, the source has room", {.source = 213}, false, 30, {{Ctl::fldSource, {30, -30}}}},
        {"down, search, the list gives the rest",
         {.source = 200, .list = 121},
         false,
         30,
         {{Ctl::fldSource, {30, -17}}, {Ctl::lbMatchList, {13, -13}}, {Ctl::fldReplaced, {13, 0}}}},
        {"down, search, the bar goes back up",
         {.source = 200, .list = 100},
         false,
         60,
         {{Ctl::fldSource, {42, -17}},
          {Ctl::lbMatchList, {25, -25}},
          {Ctl::fldReplaced, {25, 0}},
          {Ctl::sptrAfterPatterns, {-18, 0}}}},
        {"down, search, all at their least",
         {.source = 183, .list = 75},
         false,
         40,
         {{Ctl::sptrAfterPatterns, {-40, 0}}}},
        {"down, replace, everyone gives",
         {.source = 100, .replaced = 90, .list = 80},
         true,
         60,
         {{Ctl::fldSource, {45, -25}},
          {Ctl::fldReplaced, {20, -15}},
          {Ctl::lbMatchList, {5, -5}},
          {Ctl::sptrAfterPatterns, {-15, 0}}}},
        // A source already under its least height grows back to it; the rest passes on.
        {"down, search, the source under its least",
         {.source = 170},
         false,
         10,
         {{Ctl::fldSource, {10, 13}}, {Ctl::lbMatchList, {23, -23}}, {Ctl::fldReplaced, {23, 0}}}},
    };
    for (const Case &c : cases)
        check(c, M_SplitterMoves::MoveAfterPatternSplitter);
}

TEST(M_SplitterMoves, MatchListSplitter)
{
    // Going up, the replaced text gives first (with replace only), then the source, then the
    // pattern row, which ends at a fldSearch height of 56. In the last case that is 15 + 25 + 14 =
    // 54 of the 60 asked, so the list grows by 54. The row's limit is taken from fldSearch alone:
    // with the others at 40, all three still lose 30. Going down, the list gives, and its height
    // goes to the replaced text with replace, otherwise to the source.
    const Case cases[] = {
        {"up, search, the source gives down to 183",
         {.source = 250},
         false,
         -100,
         {{Ctl::lbMatchList, {-67, 67}}, {Ctl::fldSource, {0, -67}}, {Ctl::fldReplaced, {-67, 0}}}},
        {"up, replace, all three give",
         {.search = 80, .source = 124, .replaced = 119},
         true,
         -100,
         {{Ctl::lbMatchList, {-100, 100}},
          {Ctl::fldReplaced, {-56, -44}},
          {Ctl::fldSource, {-7, -49}},
          {Ctl::fldSearch, {0, -7}},
          {Ctl::fldReplace, {0, -7}},
          {Ctl::sptrBetweenPatterns, {0, -7}}}},
        {"down, search",
         {},
         false,
         100,
         {{Ctl::lbMatchList, {46, -46}}, {Ctl::fldSource, {0, 46}}, {Ctl::fldReplaced, {46, 0}}}},
        {"down, replace", {}, true, 100, {{Ctl::lbMatchList, {46, -46}}, {Ctl::fldReplaced, {0, 46}}}},
        {"down, the list at 75", {.list = 75}, false, 30, {}},
        {"down, the list under 75, search",
         {.list = 60},
         false,
         10,
         {{Ctl::lbMatchList, {-15, 15}}, {Ctl::fldSource, {0, -15}}, {Ctl::fldReplaced, {-15, 0}}}},
        {"down, the list under 75, replace",
         {.list = 60},
         true,
         10,
         {{Ctl::lbMatchList, {-15, 15}}, {Ctl::fldReplaced, {0, -15}}}},
        {"up, replace, all at their least", {.source = 75, .replaced = 75}, true, -40, {}},
        {"up, search, all at their least", {.source = 183}, false, -40, {}},
        {"up, replace, the replaced text under its least",
         {.source = 124, .replaced = 70},
         true,
         -10,
         {{Ctl::lbMatchList, {-10, 10}}, {Ctl::fldReplaced, {-15, 5}}, {Ctl::fldSource, {0, -15}}}},
        {"up, search, the source under its least",
         {.source = 100},
         false,
         -10,
         {{Ctl::lbMatchList, {83, -83}}, {Ctl::fldSource, {0, 83}}, {Ctl::fldReplaced, {83, 0}}}},
        {"up, only fldSearch limits the pattern row",
         {.search = 100, .source = 183, .patternOthers = 40},
         false,
         -30,
         {{Ctl::lbMatchList, {-30, 30}},
          {Ctl::fldSearch, {0, -30}},
          {Ctl::fldReplace, {0, -30}},
          {Ctl::sptrBetweenPatterns, {0, -30}},
          {Ctl::fldSource, {-30, 0}},
          {Ctl::fldReplaced, {-30, 0}}}},
        {"up 60, replace, the splitter example",
         {.search = 70, .source = 100, .replaced = 90},
         true,
         -60,
         {{Ctl::lbMatchList, {-54, 54}},
          {Ctl::fldReplaced, {-39, -15}},
          {Ctl::fldSource, {-14, -25}},
          {Ctl::fldSearch, {0, -14}},
          {Ctl::fldReplace, {0, -14}},
          {Ctl::sptrBetweenPatterns, {0, -14}}}},
    };
    for (const Case &c : cases)
        check(c, M_SplitterMoves::MoveMatchListSplitter);
}

TEST(M_SplitterMoves, OutputSplitter)
{
    // Fits the two-argument move to the signature check expects. The flag is dropped, so the
    // replace value in the cases below has no effect.
    const auto move = [](TableGeometry &g, int d, bool) { M_SplitterMoves::MoveOutputSplitter(g, d); };
    // Going up, the source gives first and then the pattern row; the replaced text grows by the
    // sum. For 50 asked of a source of 100 and a row of 70, that is 25 + 14 = 39. A source of 60
    // takes 15 to reach 75, so the row gives 10 + 15 = 25. Going down, the source grows, and the
    // replaced text gives before the list does: 15 + 25 = 40.
    const Case cases[] = {
        {"up, the source has room",
         {.source = 200},
         true,
         -50,
         {{Ctl::fldSource, {0, -50}}, {Ctl::fldReplaced, {-50, 50}}}},
        {"up, the source ends at 75",
         {.source = 125},
         true,
         -50,
         {{Ctl::fldSource, {0, -50}}, {Ctl::fldReplaced, {-50, 50}}}},
        {"up, the pattern row gives the rest",
         {.search = 80, .source = 100},
         true,
         -40,
         {{Ctl::fldSource, {-15, -25}},
          {Ctl::fldReplaced, {-40, 40}},
          {Ctl::fldSearch, {0, -15}},
          {Ctl::fldReplace, {0, -15}},
          {Ctl::sptrBetweenPatterns, {0, -15}}}},
        {"up, the pattern row reaches its least too",
         {.search = 60, .source = 100},
         true,
         -40,
         {{Ctl::fldSource, {-4, -25}},
          {Ctl::fldReplaced, {-29, 29}},
          {Ctl::fldSearch, {0, -4}},
          {Ctl::fldReplace, {0, -4}},
          {Ctl::sptrBetweenPatterns, {0, -4}}}},
        {"up 50, the splitter example",
         {.search = 70, .source = 100},
         true,
         -50,
         {{Ctl::fldSource, {-14, -25}},
          {Ctl::fldReplaced, {-39, 39}},
          {Ctl::fldSearch, {0, -14}},
          {Ctl::fldReplace, {0, -14}},
          {Ctl::sptrBetweenPatterns, {0, -14}}}},
        {"up, all at their least", {.source = 75}, true, -30, {}},
        {"up, the source under its least",
         {.search = 100, .source = 60},
         true,
         -10,
         {{Ctl::fldSource, {-25, 15}},
          {Ctl::fldReplaced, {-10, 10}},
          {Ctl::fldSearch, {0, -25}},
          {Ctl::fldReplace, {0, -25}},
          {Ctl::sptrBetweenPatterns, {0, -25}}}},
        {"down, the replaced text has room",
         {.replaced = 120},
         true,
         30,
         {{Ctl::fldSource, {0, 30}}, {Ctl::fldReplaced, {30, -30}}}},
        {"down, the list gives the rest",
         {.replaced = 90, .list = 200},
         true,
         40,
         {{Ctl::fldSource, {0, 40}}, {Ctl::fldReplaced, {40, -15}}, {Ctl::lbMatchList, {25, -25}}}},
        {"down, all at their least", {.replaced = 75, .list = 75}, true, 30, {}},
    };
    for (const Case &c : cases)
        check(c, move);
}
