// A start-up whose Open fails: the error is shown, and the program ends instead of running on
// without any window.
#include "app/App.h"
#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "app/M_Startup.h"
#include "app/StartupFixtures.h"
#include "menus/MainMenuBar.h"
#include "platform/DialogSeams.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <optional>

// Breaks the Open on purpose by hiding the Edit menu from lookup, then follows the launch to its
// end. The exit handler records the code instead of ending the test process, and the error box
// must be answered before that handler is called.
TEST(AppFailedStart, AnOpenThatFailsIsShownAndEndsTheProgramWithCodeOne)
{
    std::optional<int> exitCode;
    bool exitedUnderTheBox = false;
    ExpectUnhandledExceptions expected;
    AnsweredInTheBoxLoop answers;
    App::SetExitHandler([&](int code) {
        // Noted at the moment of the exit, since by the time of the checks the box would be gone
        // either way.
        exitCode = code;
        exitedUnderTheBox = answers.boxUp;
    });
    // Without its Edit menu the Open cannot run.
    QMenu *edit = MainMenuBar::Instance().LookupMenu("EditMenu");
    ASSERT_NE(edit, nullptr);
    edit->menuAction()->setObjectName("RenamedEditMenu");

    App &app = *App::instance();
    app.ConnectSubsystems();
    M_Startup::RegisterAppMenuHandlers(app);
    M_Startup::Launch(app, {});
    // The exit arrives through the event loop, so it is waited for.
    QTRY_VERIFY(exitCode.has_value());
    EXPECT_EQ(*exitCode, 1);
    EXPECT_FALSE(exitedUnderTheBox) << "the error was answered first";
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_TRUE(answers.shown[0].contains("\nNo menu named EditMenu")) << answers.shown[0].toStdString();
    EXPECT_FALSE(M_AppState::gAppOpened);
    EXPECT_EQ(Pref_Pattwick::Current(), nullptr) << "the start-up routine never ran";
    drainEvents();
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << "no window opened";

    // The menu bar outlives this test, so the name is restored. The handler refers to locals and
    // must go too.
    edit->menuAction()->setObjectName("EditMenu");
    App::SetExitHandler({});
}
