#include "app/App.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/M_InsertMenus.h"
#include "platform/MenuDispatch.h"
#include "platform/UnhandledException.h"

int main(int argc, char *argv[])
{
    App app(argc, argv);
    bool opened = false;
    // What fails before the event loop runs is reported like anything later; the program then
    // still starts, with whatever was built.
    UnhandledException::Guard([&] {
        app.OpenSettings();
        MenuDispatch::SetAppLevel(&app);
        // The insert menus exist before the first main window opens.
        M_InsertMenus::BuildInsertIntoSearchMenu();
        M_InsertMenus::BuildInsertIntoReplaceMenu();
        opened = Wnd_Main::NewDocumentWindow() != nullptr;
    });
    if (!opened)
        return 1;
    const int code = app.exec();
    M_InsertMenus::ReleaseInsertMenus();
    app.CloseSettings();
    return code;
}
