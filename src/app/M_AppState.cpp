/*
 * Holds three plain globals and a reset that puts back other layers' state piece by piece, so new
 * state there carries over between test cases unless something called here clears it.
 */
#include "app/M_AppState.h"

#include "chart/Wnd_Character_Chart.h"
#include "core/M_AppFolders.h"
#include "core/M_FindOptions.h"
#include "core/Pref_Pattwick.h"
#include "menus/M_InsertMenus.h"
#include "platform/WindowRegistry.h"

namespace M_AppState
{

bool gAppOpened = false;
QString gLastExceptionMessage;
bool gSearchPatternExceptionCaught = false;

void ResetForTests()
{
    gAppOpened = false;
    gLastExceptionMessage.clear();
    gSearchPatternExceptionCaught = false;
    // From here Current() is null, so the Find limits source set by M_AppHooks falls back to its
    // defaults.
    Pref_Pattwick::SetCurrent(nullptr);
    M_AppFolders::DeleteTemporaryItems();
    M_InsertMenus::ReleaseInsertMenus();
    M_FindOptions::gFindText.clear();
    M_FindOptions::gStartAtTop = false;
    M_FindOptions::gUseRegEx = false;
    M_FindOptions::gCaseSensitive = false;
    M_FindOptions::gFindAccepted = false;
    M_FindOptions::Init();
    WindowRegistry::gClosingAllWindows = false;
    Wnd_Character_Chart::gCharacterChartShowing = false;
    Wnd_Character_Chart::gCharacterChartBounds.reset();
}

} // namespace M_AppState
