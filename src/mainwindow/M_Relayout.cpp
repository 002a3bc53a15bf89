/*
 * Brings the window's controls into a layout that meets a fixed set of size and distance rules.
 * Run applies the rules pass after pass to one shared LayoutGeometry, and each rule works on what
 * the rules before it left, so their order is part of the result. A rule may break the condition
 * of an earlier one, so a pass that moved something is followed by another, up to the limit.
 * PlaceDependents then lines up labels, buttons and bars with the fields, and Anchor reads those
 * bars, so it runs last.
 */
#include "mainwindow/M_Relayout.h"

#include "mainwindow/LayoutGeometry.h"
#include "mainwindow/M_SplitterMoves.h"

#include <algorithm>

namespace M_Relayout
{
namespace
{

using P = LayoutGeometry::Prop;

// Also the height FitOutputFields gives the replaced text when it has to move it up.
constexpr int kListLeast = 75;
constexpr int kListTopFromBottom = 178; // where rule 1 asks the list's top to go
constexpr int kPatternGap = 31;         // pattern fields to source
constexpr int kReplacedAboveList = 135; // 75 + 60
constexpr int kReplacedGap = 60;        // replaced text to match list
constexpr int kSourceGap = 27;          // source to replaced text
constexpr int kPatternLeast = 56;
constexpr int kPatternTop = 65;
constexpr int kMargin = 225; // of the bar between the pattern fields, on either side
constexpr int kSourceLeast = 75;
constexpr int kLabelAbove = 18;

// The three controls of the pattern row share one height.
void setPatternHeight(LayoutGeometry &g, int height)
{
    g.SetHeight(Ctl::fldSearch, height);
    g.SetHeight(Ctl::fldReplace, height);
    g.SetHeight(Ctl::sptrBetweenPatterns, height);
}

void addPatternHeight(LayoutGeometry &g, int by)
{
    g.Add(Ctl::fldSearch, P::Height, by);
    g.Add(Ctl::fldReplace, P::Height, by);
    g.Add(Ctl::sptrBetweenPatterns, P::Height, by);
}

// What a giver `height` high yields of `shortfall` without going under `least`.
int amountTaken(int height, int shortfall, int least)
{
    // For 90, 25 and 75 this is 90 - max(65, 75) = 15. A height already under `least` gives a
    // negative amount, so callers test the height first or clamp the result.
    return height - std::max(height - shortfall, least);
}

} // namespace

// In a window 600 high with the list's top at 560, the move is 600 - 178 - 560 = -138, and the
// fields above are asked for that much. The answer is true even if they could give less, so
// another pass checks the outcome.
bool FitMatchList(LayoutGeometry &g, bool doReplace)
{
    if (g.Height(Ctl::lbMatchList) >= kListLeast)
        return false;
    const int windowHeight = g.WindowHeight();
    M_SplitterMoves::MoveMatchListSplitter(g, windowHeight - kListTopFromBottom - g.Top(Ctl::lbMatchList),
                                           doReplace);
    return true;
}

// With the source at 152 and the patterns at 65 the limit is 152 - 65 - 31 = 56, so the default
// geometry just meets this rule. The limit may fall below kPatternLeast; FitPatternMinimum raises
// the row again later in the pass.
bool FitPatternGap(LayoutGeometry &g)
{
    const int limit = g.Top(Ctl::fldSource) - g.Top(Ctl::fldSearch) - kPatternGap;
    if (limit >= g.Height(Ctl::fldSearch))
        return false;
    setPatternHeight(g, limit);
    return true;
}

bool FitOutputFields(LayoutGeometry &g)
{
    bool moved = false;
    // The lowest top that leaves the replaced text 75 high and still 60 clear of the list. A list
    // at 389 gives 254.
    const int target = g.Top(Ctl::lbMatchList) - kReplacedAboveList;
    if (target < g.Top(Ctl::fldReplaced)) {
        const int old = g.Top(Ctl::fldReplaced);
        g.SetTop(Ctl::fldReplaced, target);
        g.SetHeight(Ctl::fldReplaced, kListLeast);
        // The source loses what the replaced text moved up, so the distance between the two stays
        // the same. This needs the top read before SetTop.
        g.SetHeight(Ctl::fldSource, g.Height(Ctl::fldSource) + target - old);
        moved = true;
    }
    // The step above leaves the top at or above the target, so the height set here does not fall
    // below 75.
    if (g.Top(Ctl::lbMatchList) - kReplacedGap < g.Bottom(Ctl::fldReplaced)) {
        g.SetHeight(Ctl::fldReplaced, g.Top(Ctl::lbMatchList) - kReplacedGap - g.Top(Ctl::fldReplaced));
        moved = true;
    }
    // This may press the source under kSourceLeast; RecoverSourceHeight then looks for a giver in
    // the same pass.
    const int limit = g.Top(Ctl::fldReplaced) - g.Top(Ctl::fldSource) - kSourceGap;
    if (limit < g.Height(Ctl::fldSource)) {
        g.SetHeight(Ctl::fldSource, limit);
        moved = true;
    }
    return moved;
}

bool FitPatternMinimum(LayoutGeometry &g, bool doReplace)
{
    // Read before the row is resized, because the growth is what the splitter move below has to
    // make room for.
    const int old = g.Height(Ctl::fldSearch);
    if (old >= kPatternLeast)
        return false;
    setPatternHeight(g, kPatternLeast);
    g.SetTop(Ctl::fldSearch, kPatternTop);
    g.SetTop(Ctl::fldReplace, kPatternTop);
    g.SetTop(Ctl::sptrBetweenPatterns, kPatternTop);
    // A row of 40 grows by 16, so the fields below are asked for 16. Without this the source would
    // stay where it was and FitPatternGap would cut the row down again in the next pass.
    M_SplitterMoves::MoveAfterPatternSplitter(g, kPatternLeast - old, doReplace);
    return true;
}

bool FitHorizontally(LayoutGeometry &g, bool doReplace, int fieldDistanceFromRightEdge)
{
    if (!doReplace) {
        // Follows the window's width; not counted as a move.
        const int target = g.WindowWidth() - fieldDistanceFromRightEdge - g.Left(Ctl::fldSearch);
        if (g.Width(Ctl::fldSearch) != target)
            g.SetWidth(Ctl::fldSearch, target);
        return false;
    }
    bool moved = false;
    const int left = g.Left(Ctl::sptrBetweenPatterns);
    if (left < kMargin) {
        // A bar at 200 moves right by 25. The replace field's left and width change by opposite
        // amounts, so its right edge stays in place.
        const int d = kMargin - left;
        g.Add(Ctl::fldSearch, P::Width, d);
        g.Add(Ctl::sptrBetweenPatterns, P::Left, d);
        g.Add(Ctl::btnOptions, P::Left, d);
        g.Add(Ctl::fldReplace, P::Left, d);
        g.Add(Ctl::fldReplace, P::Width, -d);
        moved = true;
    }
    // Measured after the left correction, so the right side wins when both margins cannot hold. In
    // a window narrower than 450 plus the bar's width each pass therefore reports a move, and only
    // kPassLimit ends the run.
    const int gap = g.WindowWidth() - (g.Left(Ctl::sptrBetweenPatterns) + g.Width(Ctl::sptrBetweenPatterns));
    if (gap < kMargin) {
        const int e = kMargin - gap;
        g.Add(Ctl::sptrBetweenPatterns, P::Left, -e);
        g.Add(Ctl::btnOptions, P::Left, -e);
        g.Add(Ctl::fldReplace, P::Width, e);
        g.Add(Ctl::fldReplace, P::Left, -e);
        moved = true;
    }
    // The search field ends where the bar begins, in every pass.
    g.SetWidth(Ctl::fldSearch, g.Left(Ctl::sptrBetweenPatterns) - g.Left(Ctl::fldSearch));
    return moved;
}

// Takes from one giver in each pass: the replaced text, else the pattern row, else the list. What
// that giver cannot cover is left to the next pass, which the returned true brings about.
bool RecoverSourceHeight(LayoutGeometry &g, bool doReplace)
{
    if (!doReplace)
        return false;
    const int height = g.Height(Ctl::fldSource);
    if (height >= kSourceLeast)
        return false;
    const int shortfall = kSourceLeast - height;
    if (g.Height(Ctl::fldReplaced) > M_SplitterMoves::kLeastText) {
        // A source of 50 lacks 25; a replaced text of 90 can yield only 15, so the source reaches
        // 65 in this pass.
        const int amount = amountTaken(g.Height(Ctl::fldReplaced), shortfall, M_SplitterMoves::kLeastText);
        g.Add(Ctl::fldSource, P::Height, amount);
        g.Add(Ctl::fldReplaced, P::Top, amount);
        g.Add(Ctl::fldReplaced, P::Height, -amount);
    } else if (g.Height(Ctl::fldSearch) > kPatternLeast) {
        const int amount = amountTaken(g.Height(Ctl::fldSearch), shortfall, kPatternLeast);
        // The pattern row lies above, so the source grows upward and its bottom stays where it is.
        g.Add(Ctl::fldSource, P::Top, -amount);
        g.Add(Ctl::fldSource, P::Height, amount);
        addPatternHeight(g, -amount);
    } else {
        // The list is chosen without a test of its own; one at or under its least height gives
        // nothing rather than take height back from the source.
        const int amount =
            std::max(0, amountTaken(g.Height(Ctl::lbMatchList), shortfall, M_SplitterMoves::kLeastText));
        // The list gives at its top, and the replaced text between them moves down at an unchanged
        // height.
        g.Add(Ctl::lbMatchList, P::Top, amount);
        g.Add(Ctl::lbMatchList, P::Height, -amount);
        g.Add(Ctl::fldReplaced, P::Top, amount);
        g.Add(Ctl::fldSource, P::Height, amount);
    }
    return true;
}

// Its changes need not count as moves, because no rule bases a decision on a value written here.
// Some lines read what earlier ones set: the stats labels follow their labels, and the replace
// menu button follows stxtReplace, so the order matters.
void PlaceDependents(LayoutGeometry &g)
{
    g.SetLeft(Ctl::stxtReplace, g.Left(Ctl::fldReplace));
    g.SetTop(Ctl::stxtSource, g.Top(Ctl::fldSource) - kLabelAbove);
    g.SetTop(Ctl::stxtSourceStats, g.Top(Ctl::stxtSource));
    g.SetTop(Ctl::stxtReplaced, g.Top(Ctl::fldReplaced) - kLabelAbove);
    g.SetTop(Ctl::stxtReplacedStats, g.Top(Ctl::stxtReplaced));
    g.SetTop(Ctl::stxtMatches, g.Top(Ctl::lbMatchList) - kLabelAbove);
    g.SetLeft(Ctl::bbInsertSearchMenu, g.Left(Ctl::stxtSearch) + 103);
    g.SetLeft(Ctl::bbInsertReplaceMenu, g.Left(Ctl::stxtReplace) + 115);
    // With the row's top at 65 this is 2 below its bottom: a height of 56 puts the bar at 123.
    g.SetTop(Ctl::sptrAfterPatterns, g.Height(Ctl::fldSearch) + 67);
    g.SetTop(Ctl::sptrBeforeMatchList, g.Top(Ctl::lbMatchList) - 34);
    g.SetTop(Ctl::sptrBetweenOutput, g.Bottom(Ctl::fldSource) + 2);
    g.SetLeft(Ctl::btnOptions, g.Left(Ctl::fldSearch) + g.Width(Ctl::fldSearch) - g.Width(Ctl::btnOptions));
}

// Works from top to bottom, since each top is computed from values just set. The replace layout
// gives source 152, replaced text 254 and list 389; the search layout puts the list at 395.
void RestoreDefaultGeometry(LayoutGeometry &g, bool doReplace)
{
    g.SetTop(Ctl::fldSearch, 65);
    g.SetTop(Ctl::fldReplace, 65);
    g.SetHeight(Ctl::fldSearch, 56);
    g.SetHeight(Ctl::fldReplace, 56);
    g.SetTop(Ctl::fldSource, g.Top(Ctl::fldSearch) + 87);
    g.SetHeight(Ctl::fldSource, doReplace ? 75 : 183);
    g.SetTop(Ctl::fldReplaced, g.Top(Ctl::fldSource) + 102);
    g.SetHeight(Ctl::fldReplaced, 75);
    g.SetTop(Ctl::lbMatchList, (doReplace ? g.Bottom(Ctl::fldReplaced) : g.Bottom(Ctl::fldSource)) + 60);
    // The list gets the rest of the window, less 67 at the bottom. In the replace layout it
    // reaches 75 from a window height of 531; below that FitMatchList acts again in the next pass.
    g.SetHeight(Ctl::lbMatchList, g.WindowHeight() - g.Top(Ctl::lbMatchList) - 67);
}

void CenterModeButtons(LayoutGeometry &g)
{
    const int half = g.WindowWidth() / 2;
    g.SetLeft(Ctl::btnMode0, half - g.Width(Ctl::btnMode0));
    g.SetLeft(Ctl::btnMode1, half);
}

void Anchor(LayoutGeometry &g, bool doReplace, QSize entrySize)
{
    const int halfWidth = entrySize.width() / 2;
    const int halfHeight = entrySize.height() / 2;
    const int listLimit = entrySize.height() - 218;

    // Across: one pattern field takes each change of width, by the side the bar between them
    // stands on (in the search layout the hidden bar still decides for the replace controls).
    if (!doReplace)
        g.SetLockRight(Ctl::fldSearch, true);
    // In a window 900 wide, a bar at 400 that is 8 wide ends at 408, before 450, and so counts as
    // left.
    const bool left = g.Left(Ctl::sptrBetweenPatterns) + g.Width(Ctl::sptrBetweenPatterns) < halfWidth;
    // Skipped in the search layout with the bar on the left, where it would undo the right lock
    // set above.
    if (!left || doReplace)
        g.SetLockRight(Ctl::fldSearch, !left);
    g.SetLockLeft(Ctl::fldReplace, left);
    for (const Ctl c : {Ctl::stxtReplace, Ctl::sptrBetweenPatterns, Ctl::bbInsertReplaceMenu}) {
        g.SetLockLeft(c, left);
        g.SetLockRight(c, !left);
    }
    g.SetLockRight(Ctl::btnOptions, !left);

    // Down: one area takes each change of height.
    enum Case { MatchList, Patterns, Replaced, Source };
    // Used as the index into Row::values, so the enumerators and the table's columns must keep the
    // same order.
    Case area;
    // The first test that holds wins. At an entry height of 600 the limit is 382, so a bar at 355
    // picks the list; the patterns are picked only when their row is over 109 high (176 - 67).
    if (g.Top(Ctl::sptrBeforeMatchList) < listLimit)
        area = MatchList;
    else if (g.Top(Ctl::sptrAfterPatterns) > 176)
        area = Patterns;
    else if (doReplace && g.Top(Ctl::sptrBetweenOutput) < halfHeight)
        area = Replaced;
    else
        area = Source;

    struct Row {
        Ctl control;
        bool top; // LockTop, else LockBottom
        bool values[4];
    };
    // What lies above the chosen area is held at the top, what lies below it at the bottom. In the
    // last column fldSource has both locks, while sptrBetweenOutput under it has only the bottom
    // one.
    static constexpr Row rows[] = {
        {Ctl::fldSearch, false, {false, true, false, false}},
        {Ctl::fldReplace, false, {false, true, false, false}},
        {Ctl::sptrBetweenPatterns, false, {false, true, false, false}},
        {Ctl::sptrAfterPatterns, true, {true, false, true, true}},
        {Ctl::sptrAfterPatterns, false, {false, true, false, false}},
        {Ctl::stxtSource, true, {true, false, true, true}},
        {Ctl::stxtSource, false, {false, true, false, false}},
        {Ctl::stxtSourceStats, true, {true, false, true, true}},
        {Ctl::stxtSourceStats, false, {false, true, false, false}},
        {Ctl::fldSource, true, {true, false, true, true}},
        {Ctl::fldSource, false, {false, true, false, true}},
        {Ctl::sptrBetweenOutput, true, {true, false, true, false}},
        {Ctl::sptrBetweenOutput, false, {false, true, false, true}},
        {Ctl::stxtReplaced, true, {true, false, true, false}},
        {Ctl::stxtReplaced, false, {false, true, false, true}},
        {Ctl::stxtReplacedStats, true, {true, false, true, false}},
        {Ctl::stxtReplacedStats, false, {false, true, false, true}},
        {Ctl::fldReplaced, true, {true, false, true, false}},
        {Ctl::fldReplaced, false, {false, true, true, true}},
        {Ctl::rrOutput, false, {false, true, true, true}},
        {Ctl::sptrBeforeMatchList, true, {true, false, false, false}},
        {Ctl::sptrBeforeMatchList, false, {false, true, true, true}},
        {Ctl::stxtMatches, true, {true, false, false, false}},
        {Ctl::stxtMatches, false, {false, true, true, true}},
        {Ctl::lbMatchList, true, {true, false, false, false}},
    };
    // Writes false as well as true, so no listed flag survives from an earlier run.
    for (const Row &row : rows) {
        if (row.top)
            g.SetLockTop(row.control, row.values[area]);
        else
            g.SetLockBottom(row.control, row.values[area]);
    }
}

Report Run(LayoutGeometry &g, const Context &context)
{
    // Taken before the first pass, so the thresholds in Anchor do not depend on anything Yield
    // does.
    const QSize entry(g.WindowWidth(), g.WindowHeight());
    const bool replace = context.DoReplace;
    Report report;
    for (int pass = 1;; ++pass) {
        ++report.Passes;
        bool moved = FitMatchList(g, replace);
        // The call stands before `|| moved` so that the rule runs even when an earlier one has
        // already moved something.
        moved = FitPatternGap(g) || moved;
        if (replace)
            moved = FitOutputFields(g) || moved;
        moved = FitPatternMinimum(g, replace) || moved;
        moved = FitHorizontally(g, replace, context.FieldDistanceFromRightEdge) || moved;
        moved = RecoverSourceHeight(g, replace) || moved;
        PlaceDependents(g);
        // The restored geometry is not taken as final: `moved` stays true, so the next pass tests
        // it against the rules, unless the limit is reached.
        if (pass >= kFirstRestorePass && moved) {
            RestoreDefaultGeometry(g, replace);
            ++report.Restores;
        }
        // Leaves before the yield. A run that never settles reports 11 passes, 8 restores (passes
        // 4 to 11) and 10 yields.
        if (pass >= kPassLimit && moved)
            break;
        if (context.Yield)
            context.Yield();
        // Counted whether or not a Yield function is set; a layout that already fits reports one
        // pass and one yield.
        ++report.Yields;
        if (!moved)
            break;
    }
    CenterModeButtons(g);
    Anchor(g, replace, entry);
    return report;
}

} // namespace M_Relayout
