#pragma once

#include <QRect>
#include <QString>
#include <optional>

class Pref_Pattwick;
class QMenu;

// Application-wide state of the application layer. What a lower layer needs lives in that layer
// (the settings object in Pref_Pattwick, the temporary items in M_AppFolders, the insert-menu
// roots in M_InsertMenus, the window list's closing flag in WindowRegistry, the chart's state in
// Wnd_Character_Chart); the names below that refer to them are kept for the application shell.
namespace M_AppState
{

// The application's Open has run the start-up routine to its end; until then no new document
// window opens and activations start no re-activation timer.
extern bool gAppOpened;
// The message of the last exception that reached the application's unhandled-exception handler.
extern QString gLastExceptionMessage;
// Set by that handler for a pattern exception while a window is open; read by Find Again.
extern bool gSearchPatternExceptionCaught;

// --- Names of state kept by lower layers -----------------------------------------------------
// Pref_Pattwick::Current(): the one settings object, owned by the application object.
extern Pref_Pattwick *&gPrefs;
// WindowRegistry::gClosingAllWindows.
extern bool &gClosingAllWindows;
// M_InsertMenus::gInsertIntoSearchMenu and gInsertIntoReplaceMenu (owned by M_InsertMenus).
extern QMenu *&gInsertIntoSearchMenu;
extern QMenu *&gInsertIntoReplaceMenu;
// Wnd_Character_Chart::gCharacterChartShowing and gCharacterChartBounds.
extern bool &gCharacterChartShowing;
extern std::optional<QRect> &gCharacterChartBounds;

// Puts the application-wide state of every layer back to its start-up values: no settings object,
// no insert menus, no temporary items, no find text, no chart state, no exception recorded. For
// tests, between cases; the program never calls it.
void ResetForTests();

} // namespace M_AppState
