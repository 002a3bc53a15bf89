#include "app/M_AppState.h"

namespace M_AppState
{

bool gAppOpened = false;
QString gLastExceptionMessage;
bool gSearchPatternExceptionCaught = false;
QStringList gTemporaryItems;
Pref_Pattwick *gPrefs = nullptr;
bool gClosingAllWindows = false;
QMenu *gInsertIntoSearchMenu = nullptr;
QMenu *gInsertIntoReplaceMenu = nullptr;
bool gCharacterChartShowing = false;
std::optional<QRect> gCharacterChartBounds;

} // namespace M_AppState
