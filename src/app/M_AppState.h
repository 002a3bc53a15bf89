#pragma once

#include <QString>

// Application-wide state of the application layer. What a lower layer needs lives in that layer
// and is read there: the settings object (Pref_Pattwick::Current()), the temporary items
// (M_AppFolders), the insert-menu roots (M_InsertMenus), the close-all flag (WindowRegistry), the
// chart's state (Wnd_Character_Chart).
namespace M_AppState
{

// The application's Open has run the start-up routine to its end; until then no new document
// window opens and activations start no re-activation timer.
extern bool gAppOpened;
// The message of the last exception that reached the application's unhandled-exception handler.
extern QString gLastExceptionMessage;
// Set by that handler for a pattern exception while a window is open. Find Again reports its own
// pattern errors and does not read it.
extern bool gSearchPatternExceptionCaught;

// Puts the application-wide state of every layer back to its start-up values: no settings object,
// no insert menus, no temporary items, no find text, no chart state, no exception recorded. For
// tests, between cases; the program never calls it.
void ResetForTests();

} // namespace M_AppState
