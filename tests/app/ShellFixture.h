#pragma once

#include "app/App.h"
#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/M_InsertMenus.h"
#include "menus/M_WindowList.h"
#include "menus/MainMenuBar.h"

#include <QApplication>
#include <functional>

// What the tests of the application shell share, without running its start-up: the test
// program's application object connected to the layers below with its commands registered, one
// settings object, the insert menus, and the document windows as the window list holds them.
namespace ShellFixture
{

// For a suite's set-up; `exit` receives the end of the event loop.
inline Pref_Pattwick *SetUp(std::function<void(int code)> exit)
{
    MainMenuBar::Instance();
    auto *prefs = new Pref_Pattwick;
    Pref_Pattwick::SetCurrent(prefs);
    M_InsertMenus::BuildInsertIntoSearchMenu();
    M_InsertMenus::BuildInsertIntoReplaceMenu();
    App::instance()->ConnectSubsystems();
    App::instance()->RegisterAppMenuHandlers();
    App::SetExitHandler(std::move(exit));
    return prefs;
}

inline void TearDown(Pref_Pattwick *prefs)
{
    App::SetExitHandler({});
    Pref_Pattwick::SetCurrent(nullptr);
    delete prefs;
}

// The open document windows, in order of opening.
inline QList<Wnd_Main *> MainWindows()
{
    QList<Wnd_Main *> list;
    for (QWidget *widget : M_WindowList::OpenMainWindows())
        if (auto *window = qobject_cast<Wnd_Main *>(widget))
            list << window;
    return list;
}

// The visible ones bound to the file.
inline QList<Wnd_Main *> WindowsShowing(const QString &file)
{
    QList<Wnd_Main *> list;
    for (Wnd_Main *window : MainWindows())
        if (window->isVisible() && window->DocumentFolderItem() == file)
            list << window;
    return list;
}

// Closes them without questions.
inline void CloseMainWindows()
{
    for (Wnd_Main *window : MainWindows()) {
        window->SetIsDirty(false);
        window->close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ShellFixture
