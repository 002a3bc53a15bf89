#pragma once

#include <QList>

class QWidget;

// The application's windows in front-to-back order (index 0 is the front window), which Qt does
// not keep. A window joins at the front when it first shows, moves to the front when it is
// activated or brought to the front, and leaves when it is closed or destroyed; a hidden window
// stays. Menus, tool tips and other pop-ups are not windows here. GUI thread only.
namespace WindowRegistry
{

// Starts watching the application's windows; repeated calls do nothing. Every function below
// calls it, and a QApplication calls it at start-up.
void Install();

int WindowCount();
// nullptr outside 0 .. WindowCount() - 1.
QWidget *Window(int index);
QList<QWidget *> Windows();
QWidget *FrontWindow();

// Shows the window (restoring it when minimized) and brings it to the front, also where the window
// system does not activate it.
void BringToFront(QWidget *window);

// True while the window list closes all windows; windows closing meanwhile start no close-all of
// their own. The list sets it around its closing.
extern bool gClosingAllWindows;

} // namespace WindowRegistry
