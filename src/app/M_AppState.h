#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class Pref_Pattwick;
class QMenu;

// Application-wide state shared by the subsystems.
namespace M_AppState
{

// The application's Open has run the start-up routine to its end; until then no new document
// window opens and activations start no re-activation timer.
extern bool gAppOpened;
// The message of the last exception that reached the application's unhandled-exception handler.
extern QString gLastExceptionMessage;
// Set by that handler for a pattern exception while a window is open; read by Find Again.
extern bool gSearchPatternExceptionCaught;
// Temporary folders and files made while the program runs (absolute paths), oldest first.
extern QStringList gTemporaryItems;
// The one settings object, from start-up until the application closes.
extern Pref_Pattwick *gPrefs;
// True while the window list closes all windows; closing windows then start no close-all.
extern bool gClosingAllWindows;
// The roots of the one Insert Into Search and the one Insert Into Replace menu that the insert
// buttons of every main window show; built at start-up by M_InsertMenus, null until then.
extern QMenu *gInsertIntoSearchMenu;
extern QMenu *gInsertIntoReplaceMenu;
// True while the character chart is open: set when it opens and at each activation, cleared
// when it closes. The shell's re-activation and Tile Windows bring the chart forward only then.
extern bool gCharacterChartShowing;
// The chart's frame when it last closed (held in memory only): the Window menu's Character
// Chart command puts an opening chart back there.
extern std::optional<QRect> gCharacterChartBounds;

} // namespace M_AppState
