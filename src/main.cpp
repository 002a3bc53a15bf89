#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/M_InsertMenus.h"
#include "platform/MenuDispatch.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pattwick"));
    QApplication::setApplicationVersion(QStringLiteral(PATTWICK_VERSION));

    // Until the application shell exists: its settings object and command level, and one window.
    Pref_Pattwick prefs;
    M_AppState::gPrefs = &prefs;
    QObject appLevel;
    MenuDispatch::SetAppLevel(&appLevel);
    // The insert menus exist before the first main window opens.
    M_InsertMenus::BuildInsertIntoSearchMenu();
    M_InsertMenus::BuildInsertIntoReplaceMenu();
    Wnd_Main::NewDocumentWindow();
    const int result = app.exec();
    M_InsertMenus::ReleaseInsertMenus();
    M_AppState::gPrefs = nullptr;
    return result;
}
