/*
 * Moves the edges of the stacked fields when a splitter bar is dragged or the relayout shifts one.
 * Each function asks the fields in turn through Give, nearest first, and passes on the rest that a
 * field could not cover. A field lying between the giver and the receiver is shifted by the same
 * amount, so its height stays the same.
 */
#include "mainwindow/M_SplitterMoves.h"

#include "mainwindow/LayoutGeometry.h"

namespace M_SplitterMoves
{
namespace
{
using P = LayoutGeometry::Prop;
} // namespace

int Give(int height, int wanted, int least)
{
    // Give(100, 40, 75) is 25 and Give(60, 40, 75) is -15. The result is never above `wanted`, so
    // the rest a caller computes does not drop below 0.
    return height - wanted >= least ? wanted : height - least;
}

void MoveAfterPatternSplitter(LayoutGeometry &g, int delta, bool doReplace)
{
    if (delta == 0)
        return;
    if (delta < 0) {
        // The source's top follows the bar up; its bottom stays.
        g.Add(Ctl::fldSource, P::Top, delta);
        g.Add(Ctl::fldSource, P::Height, -delta);
        return;
    }
    const int least = doReplace ? kLeastText : kLeastSourceSearch;
    // For a move of 100 in the replace layout with heights 100, 90 and 200, the source gives 25,
    // the replaced text 15 and the list 60. The source's top thus goes down by the full 100.
    const int source = Give(g.Height(Ctl::fldSource), delta, least);
    g.Add(Ctl::fldSource, P::Top, source);
    g.Add(Ctl::fldSource, P::Height, -source);
    int rest = delta - source;
    if (rest > 0 && doReplace) {
        const int replaced = Give(g.Height(Ctl::fldReplaced), rest, kLeastText);
        g.Add(Ctl::fldReplaced, P::Top, replaced);
        g.Add(Ctl::fldReplaced, P::Height, -replaced);
        // The source has already given its share, so here it only shifts down, at the same height.
        g.Add(Ctl::fldSource, P::Top, replaced);
        rest -= replaced;
    }
    if (rest <= 0)
        return;
    const int list = Give(g.Height(Ctl::lbMatchList), rest, kLeastText);
    g.Add(Ctl::lbMatchList, P::Top, list);
    g.Add(Ctl::lbMatchList, P::Height, -list);
    g.Add(Ctl::fldSource, P::Top, list);
    g.Add(Ctl::fldReplaced, P::Top, list);
    rest -= list;
    // No field has room left, so the bar goes back by the part of the move that was not covered.
    if (rest > 0)
        g.Add(Ctl::sptrAfterPatterns, P::Top, -rest);
}

void MoveMatchListSplitter(LayoutGeometry &g, int delta, bool doReplace)
{
    if (delta == 0)
        return;
    if (delta > 0) {
        const int list = Give(g.Height(Ctl::lbMatchList), delta, kLeastText);
        g.Add(Ctl::lbMatchList, P::Top, list);
        g.Add(Ctl::lbMatchList, P::Height, -list);
        if (doReplace) {
            g.Add(Ctl::fldReplaced, P::Height, list);
        } else {
            g.Add(Ctl::fldSource, P::Height, list);
            // The replaced text keeps its distance to the source's bottom here, although it takes
            // no height in the search layout.
            g.Add(Ctl::fldReplaced, P::Top, list);
        }
        return;
    }
    // From here on the amount is positive and counts upward. Asked for 138, a replaced text of
    // 100, a source of 120 and patterns of 90 give 25, 45 and 34, so the list gains 104.
    int wanted = -delta;
    if (doReplace) {
        const int replaced = Give(g.Height(Ctl::fldReplaced), wanted, kLeastText);
        g.Add(Ctl::fldReplaced, P::Height, -replaced);
        g.Add(Ctl::lbMatchList, P::Top, -replaced);
        g.Add(Ctl::lbMatchList, P::Height, replaced);
        wanted -= replaced;
        if (wanted <= 0)
            return;
    }
    const int source = Give(g.Height(Ctl::fldSource), wanted, doReplace ? kLeastText : kLeastSourceSearch);
    g.Add(Ctl::lbMatchList, P::Top, -source);
    g.Add(Ctl::lbMatchList, P::Height, source);
    g.Add(Ctl::fldSource, P::Height, -source);
    g.Add(Ctl::fldReplaced, P::Top, -source);
    wanted -= source;
    if (wanted <= 0)
        return;
    // The last giver: whatever it cannot cover is dropped, and the list's top stops there.
    const int patterns = Give(g.Height(Ctl::fldSearch), wanted, kLeastPatterns);
    g.Add(Ctl::lbMatchList, P::Top, -patterns);
    g.Add(Ctl::lbMatchList, P::Height, patterns);
    g.Add(Ctl::fldSearch, P::Height, -patterns);
    g.Add(Ctl::fldReplace, P::Height, -patterns);
    g.Add(Ctl::sptrBetweenPatterns, P::Height, -patterns);
    g.Add(Ctl::fldSource, P::Top, -patterns);
    g.Add(Ctl::fldReplaced, P::Top, -patterns);
}

void MoveOutputSplitter(LayoutGeometry &g, int delta)
{
    if (delta == 0)
        return;
    if (delta < 0) {
        const int source = Give(g.Height(Ctl::fldSource), -delta, kLeastText);
        g.Add(Ctl::fldSource, P::Height, -source);
        g.Add(Ctl::fldReplaced, P::Top, -source);
        g.Add(Ctl::fldReplaced, P::Height, source);
        const int rest = -delta - source;
        if (rest == 0)
            return;
        // The source is already at its least, so it moves up unchanged and the replaced text gains
        // the height the pattern row loses.
        const int patterns = Give(g.Height(Ctl::fldSearch), rest, kLeastPatterns);
        g.Add(Ctl::fldSearch, P::Height, -patterns);
        g.Add(Ctl::fldReplace, P::Height, -patterns);
        g.Add(Ctl::fldSource, P::Top, -patterns);
        g.Add(Ctl::sptrBetweenPatterns, P::Height, -patterns);
        g.Add(Ctl::fldReplaced, P::Top, -patterns);
        g.Add(Ctl::fldReplaced, P::Height, patterns);
        return;
    }
    const int replaced = Give(g.Height(Ctl::fldReplaced), delta, kLeastText);
    g.Add(Ctl::fldSource, P::Height, replaced);
    g.Add(Ctl::fldReplaced, P::Top, replaced);
    g.Add(Ctl::fldReplaced, P::Height, -replaced);
    const int rest = delta - replaced;
    if (rest == 0)
        return;
    // The replaced text is used up, so it shifts down as a whole while the source grows by what
    // the list gives.
    const int list = Give(g.Height(Ctl::lbMatchList), rest, kLeastText);
    g.Add(Ctl::fldSource, P::Height, list);
    g.Add(Ctl::fldReplaced, P::Top, list);
    g.Add(Ctl::lbMatchList, P::Top, list);
    g.Add(Ctl::lbMatchList, P::Height, -list);
}

} // namespace M_SplitterMoves
