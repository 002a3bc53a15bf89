#pragma once

#include <QString>
#include <functional>

class QObject;

// Commands reach their code by the menu item's name, at three levels: the focused control,
// its window, then the application object. Names are compared ignoring case.
namespace MenuDispatch {

// A handler returns true when it handled the command, false to leave it to the next level.
using Handler = std::function<bool()>;
// An EnableMenuItems hook of one level: sets Enabled (and some captions) of the items it serves.
using Enabler = std::function<void()>;

// Registers a handler of a control, a window or the application object. Registrations of an
// object end when it is destroyed.
void AddMenuHandler(QObject *level, const QString &itemName, Handler handler);
void RemoveMenuHandlers(QObject *level);
bool HasMenuHandler(const QObject *level, const QString &itemName);

// The application object: the last level asked.
void SetAppLevel(QObject *app);
QObject *AppLevel();

// Sends the command down the three levels for the current focus; true when one handled it.
bool Dispatch(const QString &itemName);

void AddEnabler(QObject *level, Enabler enabler);
// Brings the menus up to date: automatic enabling, then the application's, the front window's
// and the focused control's enablers.
void EnableMenuItems();

} // namespace MenuDispatch
