// The application started as main() starts it, with only a document that is not there on its
// command line.
#include "app/App.h"
#include "app/M_AppState.h"
#include "app/M_Startup.h"
#include "app/StartupFixtures.h"
#include "app/Tmr_Quit_After_Last_Window.h"
#include "mainwindow/Wnd_Main.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The document's message says why, and the program runs on with an empty window, as a start
// without documents does. It used to say it on standard error only and end with no window.
TEST(AppOpenAtStartMissing, TheMessageSaysWhyAndAnEmptyWindowStays)
{
    App::SetExitHandler([](int) { ADD_FAILURE() << "the application quit"; });
    QTemporaryDir folder;
    App &app = *App::instance();
    app.ConnectSubsystems();
    M_Startup::RegisterAppMenuHandlers(app);
    AnsweredInTheBoxLoop boxes;
    const QString missing = folder.filePath(QStringLiteral("moved \U0001F600.pattwick"));
    M_Startup::Launch(app, {missing});

    const auto windows = [] {
        QList<Wnd_Main *> list;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Wnd_Main *>(widget); window && window->isVisible())
                list << window;
        return list;
    };
    QTRY_COMPARE(windows().size(), 1);
    EXPECT_TRUE(windows()[0]->DocumentFolderItem().isEmpty());
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Could not open the document \"") + missing +
                                       QStringLiteral("\".\nFile does not exist.")});
    // The quit check finds a window: the program goes on.
    ASSERT_NE(app.QuitAfterLastWindowTimer(), nullptr);
    app.QuitAfterLastWindowTimer()->Event_Action();
    drainEvents();
    EXPECT_EQ(windows().size(), 1);
    windows()[0]->close();
    App::SetExitHandler({});
}
