#include "app/App.h"
#include "app/M_AppHooks.h"
#include "documents/DocumentOpenQueue.h"
#include "documents/M_Documents.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/M_InsertMenus.h"
#include "platform/MenuDispatch.h"
#include "platform/UnhandledException.h"

#include <QFileInfo>

int main(int argc, char *argv[])
{
    App app(argc, argv);
    DocumentOpenQueue openQueue;
    bool started = false;
    // What fails before the event loop runs is reported like anything later; the program then
    // still starts, with whatever was built.
    UnhandledException::Guard([&] {
        app.OpenSettings();
        M_AppHooks::Install();
        MenuDispatch::SetAppLevel(&app);
        // The insert menus exist before the first main window opens.
        M_InsertMenus::BuildInsertIntoSearchMenu();
        M_InsertMenus::BuildInsertIntoReplaceMenu();
        M_Documents::Init([] { return Wnd_Main::NewDocumentWindow(); });
        M_Documents::SetOpenRequestHandler(
            [&openQueue](const QString &file) { openQueue.QueueDocumentForOpening(file); });
        const QStringList files = QApplication::arguments().mid(1);
        for (const QString &file : files)
            M_Documents::RequestOpen(QFileInfo(file).absoluteFilePath());
        started = !files.isEmpty() || Wnd_Main::NewDocumentWindow() != nullptr;
    });
    if (!started)
        return 1;
    const int code = app.exec();
    openQueue.Shutdown();
    M_Documents::SetOpenRequestHandler({});
    M_InsertMenus::ReleaseInsertMenus();
    M_AppHooks::Remove();
    app.CloseSettings();
    return code;
}
