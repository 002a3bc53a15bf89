/*
 * Turns a switch between the search and replace layouts into geometry in two phases. Begin changes
 * lock flags, visibility and parked positions in the layout at once, and returns the targets for
 * the search field, the source field and the options button without moving them. The caller keeps
 * those Moves until the animation ends, then passes them to FitMovedToWindow, which corrects for
 * resizes in between. After a switch to the replace layout, ShowReplaceOnly undoes the hiding and
 * parking.
 */
#include "mainwindow/M_ModeSwitch.h"

#include "mainwindow/LayoutGeometry.h"

#include <algorithm>
#include <utility>

namespace M_ModeSwitch
{
namespace
{

using P = LayoutGeometry::Prop;

constexpr int kSourceAboveLabel = 10; // the source ends this far above "Replaced Text:"
// The least height that toReplace gives the source field.
constexpr int kSourceLeast = 75;

// Prepares the layout in which the search field takes the full pattern width and the source
// extends over the room of the replaced text.
Moves toSearch(LayoutGeometry &g, int fullWidth, int fieldDistance)
{
    g.SetLockRight(Ctl::fldSearch, true);
    g.SetLockBottom(Ctl::fldSource, true);
    g.SetLockRight(Ctl::btnOptions, true);
    g.SetVisible(Ctl::sptrBetweenPatterns, false);
    g.SetVisible(Ctl::sptrBetweenOutput, false);
    g.SetLeft(Ctl::sptrBetweenOutput, kParkedLeft);
    g.SetLeft(Ctl::fldReplaced, kParkedLeft);
    for (const Ctl c : {Ctl::fldReplace, Ctl::stxtReplace, Ctl::bbInsertReplaceMenu, Ctl::fldReplaced,
                        Ctl::stxtReplaced, Ctl::stxtReplacedStats})
        g.SetVisible(c, false);

    const int right = g.WindowWidth() - fieldDistance;
    const int searchWidth = right - g.Left(Ctl::fldSearch);
    // Parking changed only the left edge, so the replaced field's bottom still tells how far down
    // the source may reach.
    const int bottom = g.Bottom(Ctl::fldReplaced);
    const int sourceHeight = bottom - g.Top(Ctl::fldSource);
    g.SetLockTop(Ctl::fldSource, true);
    g.SetLockBottom(Ctl::fldSource, true);

    Moves m;
    m.Search = QRect(g.Left(Ctl::fldSearch), g.Top(Ctl::fldSearch), searchWidth, g.Height(Ctl::fldSearch));
    m.Source = QRect(g.Left(Ctl::fldSource), g.Top(Ctl::fldSource), fullWidth, sourceHeight);
    // Keeps the button's right edge flush with the right edge the search field will have;
    // toReplace does the same with its narrower width.
    m.Options = QRect(g.Left(Ctl::fldSearch) + searchWidth - g.Width(Ctl::btnOptions), g.Top(Ctl::btnOptions),
                      g.Width(Ctl::btnOptions), g.Height(Ctl::btnOptions));
    return m;
}

// Prepares the layout in which the search field ends at the pattern splitter and the source ends
// above the replaced-text label. The replace-only controls stay hidden until ShowReplaceOnly.
Moves toReplace(LayoutGeometry &g, int fullWidth)
{
    // The search field now shares its row with the replace field, so it must no longer stretch
    // with the window's right edge.
    g.SetLockRight(Ctl::fldSearch, false);
    const int gap = g.Top(Ctl::stxtReplaced) - g.Top(Ctl::fldSource);
    const int patternWidth = g.Left(Ctl::sptrBetweenPatterns) - g.Left(Ctl::fldSearch);
    int sourceHeight = gap - kSourceAboveLabel;
    // With a gap of 60 the source would get 50, so the group moves down by 75 + 10 - 60 = 25. The
    // replaced field loses the same 25 in height, which keeps its bottom edge in place.
    if (sourceHeight < kSourceLeast) {
        // The replaced-text group moves down at once, so the source can keep its least height.
        const int shift = kSourceLeast + kSourceAboveLabel - gap;
        g.Add(Ctl::stxtReplaced, P::Top, shift);
        g.Add(Ctl::stxtReplacedStats, P::Top, shift);
        g.Add(Ctl::fldReplaced, P::Top, shift);
        g.Add(Ctl::fldReplaced, P::Height, -shift);
        g.Add(Ctl::sptrBetweenOutput, P::Top, shift);
        sourceHeight = kSourceLeast;
    }
    Moves m;
    m.Search = QRect(g.Left(Ctl::fldSearch), g.Top(Ctl::fldSearch), patternWidth, g.Height(Ctl::fldSearch));
    m.Source = QRect(g.Left(Ctl::fldSource), g.Top(Ctl::fldSource), fullWidth, sourceHeight);
    m.Options = QRect(g.Left(Ctl::fldSearch) + patternWidth - g.Width(Ctl::btnOptions),
                      g.Top(Ctl::btnOptions), g.Width(Ctl::btnOptions), g.Height(Ctl::btnOptions));
    return m;
}

} // namespace

int Resolve(int requested, int current)
{
    return requested == 0 || requested == 1 ? requested : current;
}

std::optional<Moves> Begin(LayoutGeometry &g, int mode, bool controlDown, int fieldDistanceFromRightEdge)
{
    if (mode != 0 && mode != 1)
        return std::nullopt;
    const int fullWidth = g.WindowWidth() - fieldDistanceFromRightEdge - g.Left(Ctl::fldSource);
    Moves m = mode == 0 ? toSearch(g, fullWidth, fieldDistanceFromRightEdge) : toReplace(g, fullWidth);
    // The size that FitMovedToWindow later compares with the window's size at completion.
    m.WindowSize = QSize(g.WindowWidth(), g.WindowHeight());
    m.FieldSeconds = controlDown ? kSlowFieldSeconds : kFieldSeconds;
    // The button arrives just after the fields: 0.30 seconds against 0.25, or 1.05 against 1.0
    // with Control held.
    m.OptionsSeconds = m.FieldSeconds + kOptionsExtraSeconds;
    return m;
}

void FitMovedToWindow(LayoutGeometry &g, const Moves &moves, const std::function<bool(Ctl)> &movedOn)
{
    const QSize now(g.WindowWidth(), g.WindowHeight());
    const std::pair<Ctl, QRect> targets[] = {
        {Ctl::fldSearch, moves.Search}, {Ctl::fldSource, moves.Source}, {Ctl::btnOptions, moves.Options}};
    for (const auto &[c, target] : targets) {
        // The default movedOn is empty, and calling an empty std::function throws, so it is tested
        // first.
        if (movedOn && movedOn(c))
            continue;
        // Where the last frame put the control: a widget has no negative size.
        const QRect last(target.topLeft(), QSize(std::max(0, target.width()), std::max(0, target.height())));
        // The lock flags are read at completion, so those that Begin set decide how a control
        // follows a resize.
        const QRect fitted = M_LockAnchoring::Anchor(last, g.Locks(c), moves.WindowSize, now);
        if (fitted.left() != g.Left(c))
            g.SetLeft(c, fitted.left());
        if (fitted.top() != g.Top(c))
            g.SetTop(c, fitted.top());
        if (fitted.width() != g.Width(c))
            g.SetWidth(c, fitted.width());
        if (fitted.height() != g.Height(c))
            g.SetHeight(c, fitted.height());
    }
}

void ShowReplaceOnly(LayoutGeometry &g)
{
    g.SetVisible(Ctl::fldReplace, true);
    g.SetVisible(Ctl::stxtReplace, true);
    g.SetVisible(Ctl::sptrBetweenPatterns, true);
    g.SetVisible(Ctl::sptrBetweenOutput, true);
    // Takes the left edges from controls that Begin did not park, as the parked ones kept no
    // record of where they stood.
    g.SetLeft(Ctl::sptrBetweenOutput, g.Left(Ctl::sptrAfterPatterns));
    g.SetLeft(Ctl::fldReplaced, g.Left(Ctl::fldSource));
    g.SetVisible(Ctl::fldReplaced, true);
    g.SetVisible(Ctl::stxtReplaced, true);
    g.SetVisible(Ctl::bbInsertReplaceMenu, true);
    g.SetVisible(Ctl::stxtReplacedStats, true);
}

} // namespace M_ModeSwitch
