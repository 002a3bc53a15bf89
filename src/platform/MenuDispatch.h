#pragma once

#include <QString>
#include <functional>
#include <initializer_list>

class QAction;
class QKeySequence;
class QObject;

// Commands reach their code by the menu item's name, at three levels: the focused control,
// its window, then the application object. Names are compared ignoring case.
//
// Menus are brought up to date (EnableMenuItems) when a menu is about to show, before a key with
// Ctrl, Alt or Meta is matched against the menu shortcuts (so a shortcut fires exactly when its
// item would show enabled), and from the event loop after focus changes and window activation.
// Menu shortcuts are matched by this layer in every window; the focused widget keeps a key it
// accepts in ShortcutOverride. The triggers are installed on the application the first time any
// function here is called.
namespace MenuDispatch
{

// A handler returns true when it handled the command, false to leave it to the next level.
using Handler = std::function<bool()>;
// An EnableMenuItems hook of one level: sets Enabled (and some captions) of the items it serves.
using Enabler = std::function<void()>;

// Registers a handler of a control, a window or the application object. A later registration
// of the same level and name (ignoring case) replaces the earlier one. Registrations of an
// object end when it is destroyed.
void AddMenuHandler(QObject *level, const QString &itemName, Handler handler);
// One command of a level's table: the item's name and the member that handles it.
template <class T> struct MenuCommand {
    const char *itemName;
    bool (T::*handler)();
};
// Registers every command of the table for the level. A virtual handler answers through the
// level's own class, so a subclass's override handles the command.
template <class T> void AddMenuHandlers(T *level, std::initializer_list<MenuCommand<T>> commands)
{
    for (const MenuCommand<T> &command : commands) {
        const auto handler = command.handler;
        AddMenuHandler(level, QString::fromLatin1(command.itemName),
                       [level, handler] { return (level->*handler)(); });
    }
}
// Drops every handler of the level (its enablers stay).
void RemoveMenuHandlers(QObject *level);
bool HasMenuHandler(const QObject *level, const QString &itemName);

// The application object: the last level asked.
void SetAppLevel(QObject *app);
QObject *AppLevel();

// Sends the command down the levels for the current focus: the focused widget and its parents
// below its window, the window (or the active window when nothing has the focus), then the
// application object. True when one handled it. When none does, the standard edit commands
// (EditCut, EditCopy, EditPaste, EditClear, EditSelectAll, EditUndo, EditRedo) fall back to the
// focused text field's own operation.
bool Dispatch(const QString &itemName);
// The same, with the levels taken from the given widget instead of the focus.
bool DispatchFrom(QObject *focus, const QString &itemName);
// Whether the focused text field's own operation for a standard edit command can act: Cut and
// Delete need a field that can change and has a selection, Copy a selection. False for other
// commands and when no text field has the focus.
bool StandardEditAvailable(const QString &itemName);

// Registers an EnableMenuItems hook of a level; all of them end when the object is destroyed.
void AddEnabler(QObject *level, Enabler enabler);
void RemoveEnablers(QObject *level);
// The automatic enabling that runs before the levels' enablers (set by the menu bar model).
void SetAutomaticEnabling(Enabler enabler);
// Finds the menu entry whose shortcut is the given key sequence (set by the menu bar model).
using ShortcutResolver = std::function<QAction *(const QKeySequence &)>;
void SetShortcutResolver(ShortcutResolver resolver);

// Brings the menus up to date: automatic enabling, then the application's, the front window's
// and the focused control's enablers (outer controls first). Calls made while it runs are
// ignored.
void EnableMenuItems();

} // namespace MenuDispatch
