#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <functional>

class QScreen;
class QWidget;

// The application's open document windows, kept in the order they were opened with the one last
// opened or activated, and the Window menu's entries made from them; what acts on all windows at
// once (closing all others, cascading); and the tests of points against the screens.
//
// The document windows report themselves (the application installs the window's hooks); the
// list holds them weakly, so a destroyed window drops out. GUI thread only.
namespace M_WindowList
{

// --- Document windows and the Window menu -------------------------------------------------------
// Appends the window; no check for duplicates, as each window adds itself once, when it opens.
void RegisterMainWindow(QWidget *window);
// Removes its first occurrence; a window that is not listed changes nothing.
void UnregisterMainWindow(QWidget *window);
// The listed windows, in order of opening.
QList<QWidget *> OpenMainWindows();
// The window last opened or activated (held weakly: nullptr once it is destroyed); nullptr clears.
void SetLastActiveMainWindow(QWidget *window);
QWidget *LastActiveMainWindow();

// Replaces the Window menu's window entries (the fixed items stay): one checkable entry per listed
// window with its title, Ctrl+1 to Ctrl+9 and Ctrl+0 for the first ten, the mark on the last
// active one, all enabled or all disabled; a disabled "No Windows" when none is listed.
void RebuildWindowMenu(bool enabled);

// --- All windows ------------------------------------------------------------------------------
// A window is closing: with Alt held, every other visible window is closed too, and File > Close
// reads "Close" again. Not called while a close-all runs.
void BasicWindowClosing(QWidget *closing);
// Closes every visible window except `except` (by identity, wherever it stands), back-most first;
// a window that refuses stays open. Closes started meanwhile start no close-all of their own.
void CloseAllWindows(QWidget *except);
// Puts the visible windows in a cascade from the back-most one (at 5, 45) forward, 10 right and 20
// down each, bringing each to the front in turn: the stacking order stays. Sizes stay. Minimized
// windows are restored first; then the windows are placed once the window system shows them
// again (from the event loop, within about a second), else at once. done runs after the placing.
void CascadeWindows(const std::function<void()> &done = {});

// --- Screens --------------------------------------------------------------------------------------
// All coordinates are Qt's logical ones, the screens' as well as the windows'. Every edge counts as
// inside: a point on the right or bottom edge (left + width, top + height) lies on the screen.
struct Screen {
    QRect Bounds;    // the whole screen
    QRect Available; // without task bars and docks
};
// The application's screens, in their order.
QList<Screen> Screens();

// Whether some screen's available area holds the point.
bool PointIsOnScreen(qint64 x, qint64 y, const QList<QRect> &availableAreas);
bool PointIsOnScreen(qint64 x, qint64 y);
// The index of the first screen whose whole bounds hold the point, or -1.
int ScreenIndexForPoint(qint64 x, qint64 y, const QList<QRect> &bounds);
int ScreenIndexForPoint(qint64 x, qint64 y);
// That screen, or nullptr.
QScreen *ScreenForPoint(qint64 x, qint64 y);

// A rectangle from its top, left, height and width, in that order.
QRect NewRect(int top, int left, int height, int width);

} // namespace M_WindowList
