#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "documents/DocumentOpenQueue.h"
#include "documents/M_Documents.h"
#include "mainwindow/Wnd_Main.h"
#include "platform/MenuDispatch.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pattwick"));
    QApplication::setApplicationVersion(QStringLiteral(PATTWICK_VERSION));

    // Until the application shell exists: its settings object and command level, the open
    // queue fed by the command line and File > Reload, or else one window.
    Pref_Pattwick prefs;
    M_AppState::gPrefs = &prefs;
    QObject appLevel;
    MenuDispatch::SetAppLevel(&appLevel);
    M_Documents::Init([] { return Wnd_Main::NewDocumentWindow(); });
    DocumentOpenQueue openQueue;
    M_Documents::SetOpenRequestHandler(
        [&openQueue](const QString &file) { openQueue.QueueDocumentForOpening(file); });
    const QStringList files = QApplication::arguments().mid(1);
    for (const QString &file : files)
        M_Documents::RequestOpen(QFileInfo(file).absoluteFilePath());
    if (files.isEmpty())
        Wnd_Main::NewDocumentWindow();
    const int result = app.exec();
    openQueue.Shutdown();
    M_Documents::SetOpenRequestHandler({});
    M_AppState::gPrefs = nullptr;
    return result;
}
