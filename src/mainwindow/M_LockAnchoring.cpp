/*
 * Shifts or stretches a frame by the window's size change, each axis separately.
 */
#include "mainwindow/M_LockAnchoring.h"

namespace M_LockAnchoring
{

QRect Anchor(const QRect &frame, const Locks &locks, const QSize &from, const QSize &to)
{
    const int dx = to.width() - from.width();
    const int dy = to.height() - from.height();
    int left = frame.left();
    int top = frame.top();
    int width = frame.width();
    int height = frame.height();
    // With dx 50, both locks widen 100 to 150; Right alone moves left from 10 to 60.
    if (locks.Right) {
        if (locks.Left)
            width += dx;
        else
            left += dx;
    }
    if (locks.Bottom) {
        if (locks.Top)
            height += dy;
        else
            top += dy;
    }
    return QRect(left, top, width, height);
}

} // namespace M_LockAnchoring
