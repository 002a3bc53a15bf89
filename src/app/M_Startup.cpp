#include "app/M_Startup.h"

#include "app/App.h"
#include "app/M_AppState.h"
#include "app/SingleInstance.h"
#include "dialogs/M_EditorDialogs.h"
#include "documents/FT_Documents.h"
#include "export/FT_Export.h"
#include "menus/MainMenuBar.h"
#include "platform/UnhandledException.h"

#include <QFileInfo>
#include <csignal>

namespace M_Startup
{

int Main(int &argc, char **argv)
{
    IgnoreFileSizeSignal();
    std::unique_ptr<App> app;
    const bool created = UnhandledException::Guard([&] {
        RegisterFileTypes();
        app = CreateApp(argc, argv);
        RegisterAppMenuHandlers(*app);
    });
    if (!created || !app)
        return 1;
    QStringList documents;
    // Against this start's working folder, before another program is given them.
    for (const QString &document : QCoreApplication::arguments().mid(1))
        documents.append(QFileInfo(document).absoluteFilePath());
    SingleInstance instance;
    const auto start = instance.HandOverOrListen(
        documents, [&app](const QStringList &files) { app->TakeHandedOver(files); },
        [&app] { return app->HandOverAnswer(); });
    if (start == SingleInstance::Start::HandedOver)
        return 0;
    Launch(*app, documents);
    const int code = app->exec();
    // Starts still waiting for this program's answer go on on their own.
    instance.Close();
    // The loop may have ended without the application's own quit.
    UnhandledException::Guard([&] { app->Event_Close(); });
    return code;
}

void IgnoreFileSizeSignal()
{
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void RegisterFileTypes()
{
    FT_Documents::PattwickDocument();
    FT_Export::TextTxt();
    FT_Export::ExcelXlsx();
    FT_Export::FmpXmlType();
}

std::unique_ptr<App> CreateApp(int &argc, char **argv)
{
    auto app = std::make_unique<App>(argc, argv);
    MainMenuBar::Instance();
    app->ConnectSubsystems();
    // The editors' find and paste-special dialogs (belongs in ConnectSubsystems).
    M_EditorDialogs::Install();
    return app;
}

void RegisterAppMenuHandlers(App &app)
{
    app.RegisterAppMenuHandlers();
}

void Launch(App &app, const QStringList &documents)
{
    // The documents step is queued only once the Open has returned: a message the Open shows (a
    // settings file that cannot be read, a failure reported by the guard) waits in a loop of its
    // own, and a step queued beside it would run inside that loop, find the application not yet
    // open and end the program under the message.
    QMetaObject::invokeMethod(
        &app,
        [&app, documents] {
            UnhandledException::Guard([&app] { app.Event_Open(); });
            QMetaObject::invokeMethod(
                &app,
                [&app, documents] {
                    if (!M_AppState::gAppOpened) {
                        App::ExitEventLoop(1);
                        return;
                    }
                    if (documents.isEmpty()) {
                        app.NewDocument();
                        return;
                    }
                    for (const QString &document : documents)
                        app.OpenDocument(QFileInfo(document).absoluteFilePath());
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace M_Startup
