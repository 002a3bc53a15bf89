#include "documents/M_DocumentPlacement.h"

#include "documents/PattwickDocument.h"

#include <QGuiApplication>
#include <QScreen>

namespace M_DocumentPlacement
{
namespace
{

// Edges included on all four sides.
bool holds(const QRect &area, qint64 x, qint64 y)
{
    return area.x() <= x && x <= qint64(area.x()) + area.width() && area.y() <= y &&
           y <= qint64(area.y()) + area.height();
}

} // namespace

QList<Screen> Screens()
{
    QList<Screen> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    return screens;
}

QRect Place(const QRect &current, const PattwickDocument &document, const QList<Screen> &screens)
{
    const qint64 left = document.Left.value_or(current.x());
    const qint64 top = document.Top.value_or(current.y());
    const qint64 width = document.Width.value_or(current.width());
    const int height = document.Height.value_or(current.height());

    QRect frame = current;
    frame.setWidth(qMax(current.width(), int(width)));
    frame.setHeight(qMax(current.height(), height));

    const auto onSomeScreen = [&screens](qint64 x, qint64 y) {
        for (const Screen &screen : screens) {
            if (holds(screen.Available, x, y))
                return true;
        }
        return false;
    };
    if (!onSomeScreen(left + 10, top + 10) && !onSomeScreen(left + width - 10, top + 10))
        return frame;
    for (const Screen &screen : screens) {
        if (holds(screen.Bounds, left, top)) {
            frame.moveTo(int(qMax<qint64>(left, screen.Available.x())),
                         int(qMax<qint64>(top, screen.Available.y())));
            break;
        }
    }
    return frame;
}

} // namespace M_DocumentPlacement
