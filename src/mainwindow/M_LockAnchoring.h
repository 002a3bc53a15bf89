#pragma once

#include <QRect>
#include <QSize>

// The lock flags of a control placed by coordinates: a control locked to an edge of the window
// keeps its distance from that edge when the window is resized; locked to two opposite edges it
// stretches; locked to neither of two opposite edges it stays where it is.
namespace M_LockAnchoring
{

struct Locks {
    bool Left = false;
    bool Top = false;
    bool Right = false;
    bool Bottom = false;
    bool operator==(const Locks &) const = default;
};

// The control's frame after the window's client area went from `from` to `to`. Only the size
// difference counts, so moves and resizes made in between (a splitter, a relayout) are kept.
QRect Anchor(const QRect &frame, const Locks &locks, const QSize &from, const QSize &to);

} // namespace M_LockAnchoring
