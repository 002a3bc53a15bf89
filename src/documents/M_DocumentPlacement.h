#pragma once

#include "menus/M_WindowList.h"

#include <QList>
#include <QRect>

struct PattwickDocument;

// Where a window goes for the geometry a document stores. Pure rules on rectangles; every
// rectangle is in Qt's logical (device-independent) coordinates, the screens' as well as the
// window's, so no scale factor is ever mixed in.
namespace M_DocumentPlacement
{

using Screen = M_WindowList::Screen;

// The screens of the application, in their order.
QList<Screen> Screens();

// The window's new client frame (position on the screen, size). A stored size only ever makes
// the window larger. The stored position is taken when a point 10 in from its top-left or
// top-right corner lies in some screen's available area, and then no further left or up than
// the available area of the first screen that holds its top-left corner; otherwise the window
// stays where it is. Edges count as inside.
QRect Place(const QRect &current, const PattwickDocument &document, const QList<Screen> &screens);

// Where the frame of a shown window (title bar, menu bar and borders included) goes after a stored
// place was applied: no further left or up than the available area of the first screen whose
// bounds hold the client area's top-left corner, as Place keeps the client area, so the title and
// menu bars stay in reach. The size is kept and the right and bottom edges are not limited; on no
// screen the frame stays.
QRect KeepFrameOnScreen(const QRect &frame, const QPoint &clientTopLeft, const QList<Screen> &screens);

} // namespace M_DocumentPlacement
