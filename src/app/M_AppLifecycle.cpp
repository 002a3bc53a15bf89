#include "app/M_AppLifecycle.h"

#include "app/App.h"
#include "app/M_AppState.h"
#include "app/Tmr_PostStartup.h"
#include "app/Tmr_Quit_After_Last_Window.h"
#include "app/Tmr_UpdateMenu.h"
#include "core/M_AppFolders.h"
#include "documents/M_Documents.h"
#include "menus/M_InsertMenus.h"
#include "platform/IdleTimers.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"

namespace M_AppLifecycle
{

void Startup()
{
    App *app = App::instance();
    if (!app)
        throw NilObjectException(QStringLiteral("There is no application object."));
    app->OpenSettings();
    M_InsertMenus::BuildInsertIntoSearchMenu();
    M_InsertMenus::BuildInsertIntoReplaceMenu();
    app->mPostStartupTimer = std::make_unique<Tmr_PostStartup>(app);
    app->SetAllowAutoQuit(true);
    app->mQuitTimer = std::make_unique<Tmr_Quit_After_Last_Window>(app);
    app->mQuitTimer->setInterval(1000);
    app->mQuitTimer->setSingleShot(false);
    app->mQuitTimer->start();
    // Made now, so it is there before a template is ever saved; a folder that cannot be made
    // is no error here.
    M_AppFolders::TemplatesFolder();
    MenuDispatch::EnableMenuItems();
    app->mUpdateMenuTimer = std::make_unique<Tmr_UpdateMenu>(app);
    // An inactive application does not wake up; a window hidden meanwhile may still end it.
    IdleTimers::StopWhileInactive(app->mPostStartupTimer.get());
    IdleTimers::StopWhileInactive(app->mQuitTimer.get(), app, QEvent::Hide);
    IdleTimers::StopWhileInactive(app->mUpdateMenuTimer.get());
}

void Shutdown()
{
    if (App *app = App::instance()) {
        app->CloseSettings();
        M_AppFolders::DeleteTemporaryItems();
        app->OpenQueue().Shutdown();
        M_Documents::Shutdown();
        return;
    }
    M_AppFolders::DeleteTemporaryItems();
}

} // namespace M_AppLifecycle
