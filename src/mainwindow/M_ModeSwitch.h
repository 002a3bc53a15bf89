#pragma once

#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class LayoutGeometry;
enum class Ctl;

// The switch between the search layout (mode 0) and the replace layout (mode 1) as geometry: what
// happens at once when a switch starts (lock flags, hiding and parking the replace-only controls,
// making room for the source), the targets of its three animated moves, and what the completion
// shows again. Pure code over a LayoutGeometry; the window animates the moves.
namespace M_ModeSwitch
{

inline constexpr double kFieldSeconds = 0.25;
inline constexpr double kSlowFieldSeconds = 1.0; // with the Control key held down
inline constexpr double kOptionsExtraSeconds = 0.05;
inline constexpr int kParkedLeft = -1000;

// The targets of one switch, in client coordinates.
struct Moves {
    QRect Search;
    QRect Source;
    QRect Options;
    double FieldSeconds = kFieldSeconds;
    double OptionsSeconds = kFieldSeconds + kOptionsExtraSeconds;
    // The client area's size the targets were worked out for.
    QSize WindowSize;
};

// The mode a switch applies: 0 and 1 as asked, any other request the current mode.
int Resolve(int requested, int current);

// The immediate steps of a switch to `mode` and the targets of its moves. A mode other than 0 and
// 1 changes nothing and has no moves.
std::optional<Moves> Begin(LayoutGeometry &g, int mode, bool controlDown, int fieldDistanceFromRightEdge);

// The completion of every switch, before its relayout: the moved controls go to their targets
// fitted by their lock flags from the size the targets were worked out for to the window's size
// now, as a resize after the moves would have fitted them. Taken from the targets, not from where
// the controls stand, so it holds whatever resizes came during the moves, also those after a
// control's last frame, which it has followed already. A control for which movedOn answers true
// (a later switch moves it on already) is left to that switch.
void FitMovedToWindow(LayoutGeometry &g, const Moves &moves, const std::function<bool(Ctl)> &movedOn = {});

// The completion of a switch to the replace layout: the replace-only controls shown again, the
// two parked ones back in the window (their other values are left to the relayout).
void ShowReplaceOnly(LayoutGeometry &g);

} // namespace M_ModeSwitch
