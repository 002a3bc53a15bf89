#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;

// The Insert Into Search and Insert Into Replace menus: built once at start-up from the tables of
// M_InsertMenuTables into two parentless QMenu trees that the insert buttons of every main window
// pop up. An entry's tag (the text it inserts) is its QAction's data. Nobody connects to a shared
// menu's triggered(): the button that popped it up hands the chosen entry to its own window.
namespace M_InsertMenus
{

// The roots of the one Insert Into Search and the one Insert Into Replace menu that the insert
// buttons of every main window show; null until built. Used from the GUI thread only.
extern QMenu *gInsertIntoSearchMenu;
extern QMenu *gInsertIntoReplaceMenu;

// Builds the Insert Into Search tree and stores its root in gInsertIntoSearchMenu,
// deleting the tree held before. The application's start-up calls it once, before the first main
// window opens. An exception goes on to the caller; the global then keeps what it held.
void BuildInsertIntoSearchMenu();
// The same for the Insert Into Replace tree and gInsertIntoReplaceMenu; its
// "Subexpressions" submenu is empty until a window's button fills it.
void BuildInsertIntoReplaceMenu();
// The submenu "Unicode Scripts && Properties": the script names, a separator, then one submenu
// per group of general-category properties. The caller owns it.
std::unique_ptr<QMenu> BuildUnicodeScriptsMenu();
// Deletes both trees and clears the globals; the application calls it when it closes (a menu
// must not outlive the QApplication).
void ReleaseInsertMenus();

// The text an entry inserts; "" for submenus, separators and disabled lines.
QString InsertMenuTag(const QAction *entry);
// The direct submenu of that name (ignoring case), or nullptr.
QMenu *ChildMenu(const QMenu *menu, const QString &name);

// One entry of the replace tree's "Subexpressions": caption "$i", with a blank and the group's
// name when it has one; tag "$i".
struct SubexpressionEntry {
    QString caption;
    QString tag;
};
// The entries for groups 1 to count; groupNames[i] names group i (entry 0 is the whole match,
// missing or empty entries give no name).
QList<SubexpressionEntry> SubexpressionEntries(int count, const QStringList &groupNames);
// Empties "Subexpressions" of the replace tree and fills it for count groups, or with the one
// disabled line "No subexpressions" when count is 0. Throws NilObjectException when the tree or
// its "Subexpressions" is missing.
void FillSubexpressionsMenu(QMenu *replaceRoot, int count, const QStringList &groupNames);

} // namespace M_InsertMenus
