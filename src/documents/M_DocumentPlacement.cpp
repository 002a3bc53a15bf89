/*
 * Fits a window's frame to the geometry stored in a document and to the screens present. Place
 * starts from the current frame, enlarges it, and moves it only if the stored spot can be reached;
 * KeepFrameOnScreen applies the same top-left rule to the whole decorated frame.
 */
#include "documents/M_DocumentPlacement.h"

#include "documents/PattwickDocument.h"

namespace M_DocumentPlacement
{

QList<Screen> Screens()
{
    return M_WindowList::Screens();
}

QRect Place(const QRect &current, const PattwickDocument &document, const QList<Screen> &screens)
{
    // In 64 bits, so that left + width - 10 below cannot overflow for extreme stored values.
    const qint64 left = document.Left.value_or(current.x());
    const qint64 top = document.Top.value_or(current.y());
    const qint64 width = document.Width.value_or(current.width());
    const int height = document.Height.value_or(current.height());

    QRect frame = current;
    frame.setWidth(qMax(current.width(), int(width)));
    frame.setHeight(qMax(current.height(), height));

    QList<QRect> available, bounds;
    for (const Screen &screen : screens) {
        available.append(screen.Available);
        bounds.append(screen.Bounds);
    }
    if (!M_WindowList::PointIsOnScreen(left + 10, top + 10, available) &&
        !M_WindowList::PointIsOnScreen(left + width - 10, top + 10, available))
        return frame;
    const int index = M_WindowList::ScreenIndexForPoint(left, top, bounds);
    if (index >= 0) {
        // Both lists were filled in the same loop, so an index found in bounds fits available too.
        // With an area starting at (0, 25), a stored (5, 10) becomes (5, 25).
        const QRect &area = available[index];
        frame.moveTo(int(qMax<qint64>(left, area.x())), int(qMax<qint64>(top, area.y())));
    }
    return frame;
}

QRect KeepFrameOnScreen(const QRect &frame, const QPoint &clientTopLeft, const QList<Screen> &screens)
{
    QList<QRect> bounds;
    for (const Screen &screen : screens)
        bounds.append(screen.Bounds);
    const int index = M_WindowList::ScreenIndexForPoint(clientTopLeft.x(), clientTopLeft.y(), bounds);
    if (index < 0)
        return frame;
    const QRect &area = screens[index].Available;
    return QRect(QPoint(qMax(frame.x(), area.x()), qMax(frame.y(), area.y())), frame.size());
}

} // namespace M_DocumentPlacement
