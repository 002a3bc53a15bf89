/*
 * Each timeout either waits again or, once the application is opened, makes sure a main window
 * exists and then brings the chart forward.
 */
#include "app/Tmr_Reactivate_App.h"

#include "app/App.h"
#include "app/M_AppState.h"
#include "chart/Wnd_Character_Chart.h"
#include "menus/M_WindowList.h"

Tmr_Reactivate_App::Tmr_Reactivate_App(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("ReactivateTimer"));
    setSingleShot(true);
    setInterval(100);
    connect(this, &QTimer::timeout, this, &Tmr_Reactivate_App::Event_Action);
    start();
}

void Tmr_Reactivate_App::Event_Action()
{
    if (!M_AppState::gAppOpened) {
        // The timer is single shot and has stopped by now, so waiting on needs a new start.
        start();
        return;
    }
    if (M_WindowList::OpenMainWindows().isEmpty())
        if (App *app = App::instance())
            app->NewDocument();
    // A chart the user closed stays closed.
    Wnd_Character_Chart::BringForwardIfShowing();
}
