#include "support/WidgetTestSupport.h"

#include "menus/MainMenuBar.h"

MainMenuBar &ensureMainMenuBar()
{
    return MainMenuBar::Instance();
}
