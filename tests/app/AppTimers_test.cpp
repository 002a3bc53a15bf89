// The application timers, each driven on its own; the test that quits comes last.
#include "app/App.h"
#include "app/M_AppState.h"
#include "app/ShellFixture.h"
#include "app/StartupFixtures.h"
#include "app/Tmr_PostStartup.h"
#include "app/Tmr_Quit_After_Last_Window.h"
#include "app/Tmr_Reactivate_App.h"
#include "app/Tmr_UpdateMenu.h"
#include "chart/Wnd_Character_Chart.h"
#include "core/Pref_Pattwick.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/M_InsertMenus.h"
#include "menus/M_WindowList.h"
#include "menus/MainMenuBar.h"
#include "net/NetFixtures.h"
#include "platform/MenuDispatch.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace
{

using ShellFixture::MainWindows;

class TimersTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sPrefs = ShellFixture::SetUp([](int code) { sExitCode = code; });
        M_AppState::gAppOpened = true;
    }
    static void TearDownTestSuite()
    {
        M_AppState::gAppOpened = false;
        ShellFixture::TearDown(sPrefs);
    }
    ~TimersTest() override
    {
        ShellFixture::CloseMainWindows();
        if (Wnd_Character_Chart *chart = Wnd_Character_Chart::Existing())
            chart->close();
        drainEvents();
    }

    // Waits for the newest re-activation timer to have fired.
    static void waitForReactivation()
    {
        QTRY_VERIFY(App::instance()->ReactivateTimer() && !App::instance()->ReactivateTimer()->isActive());
        drainEvents();
    }

    static inline Pref_Pattwick *sPrefs = nullptr;
    static inline std::optional<int> sExitCode;
};

} // namespace

TEST_F(TimersTest, TheStartUpCheckReadsTheSettingOnceOnItsFirstTick)
{
    NetFixtures::LocalHttpServer server;
    NetFixtures::LoopbackSite site(server);
    server.respond("/appchecker.php?app=pattwick", 200, "pattwick=2.0");
    NetFixtures::BoxAnswers boxes({"Not Now"});

    sPrefs->SetCheckForUpdateOnStartup(false);
    Tmr_PostStartup off;
    EXPECT_EQ(off.interval(), 1000);
    EXPECT_TRUE(off.isActive());
    off.Event_Action();
    EXPECT_TRUE(off.StartupDone());
    sPrefs->SetCheckForUpdateOnStartup(true);
    off.Event_Action();
    EXPECT_TRUE(server.requests.isEmpty()) << "switched on later: no check until the next start";

    // A newer version: its box is up when the next tick comes, and that tick does nothing.
    Tmr_PostStartup on;
    int requestsAtBox = -1;
    boxes.duringBox = [&] {
        requestsAtBox = int(server.requests.size());
        on.Event_Action();
    };
    on.Event_Action();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains("Version 2.0 is now available"))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(server.requests.size(), requestsAtBox) << "no second check behind the box";
    EXPECT_TRUE(on.StartupDone());
    on.Event_Action();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    sPrefs->SetCheckForUpdateOnStartup(false);
}

TEST_F(TimersTest, AnActivationWithNoDocumentWindowOpensOneAfterAShortWhile)
{
    App *app = App::instance();
    ASSERT_TRUE(MainWindows().isEmpty());
    // Two activations close together: one tick, one window.
    app->Event_Activate();
    app->Event_Activate();
    ASSERT_NE(app->ReactivateTimer(), nullptr);
    EXPECT_EQ(app->ReactivateTimer()->interval(), 100);
    EXPECT_TRUE(app->ReactivateTimer()->isSingleShot());
    waitForReactivation();
    QTRY_COMPARE(MainWindows().size(), 1);
    EXPECT_TRUE(MainWindows().first()->isVisible());
    drainEvents();
    EXPECT_EQ(MainWindows().size(), 1);

    // With a document window open, none is added.
    app->Event_Activate();
    waitForReactivation();
    EXPECT_EQ(MainWindows().size(), 1);
    EXPECT_TRUE(app->Frontmost());
    app->Event_Deactivate();
    EXPECT_FALSE(app->Frontmost());
}

TEST_F(TimersTest, BeforeTheApplicationIsOpenedTheTimerOnlyWaits)
{
    App *app = App::instance();
    M_AppState::gAppOpened = false;
    Tmr_Reactivate_App *before = app->ReactivateTimer();
    app->Event_Activate();
    EXPECT_EQ(app->ReactivateTimer(), before) << "no timer before the application is opened";
    app->Event_NewDocument();
    EXPECT_TRUE(MainWindows().isEmpty()) << "no window either";
    // A document is queued all the same (a file that is gone: it opens nothing but its message,
    // and the empty window a failed open leaves where no window is).
    {
        AnsweredInTheBoxLoop boxes;
        app->OpenDocument(QStringLiteral("/nonexistent/early \U0001F600.pattwick"));
        EXPECT_EQ(app->OpenQueue().Queue(),
                  QStringList{QStringLiteral("/nonexistent/early \U0001F600.pattwick")});
        QTRY_VERIFY(app->OpenQueue().Queue().isEmpty());
        EXPECT_EQ(boxes.shown.size(), 1);
        ShellFixture::CloseMainWindows();
    }

    Tmr_Reactivate_App waiting;
    waiting.Event_Action();
    EXPECT_TRUE(waiting.isActive()) << "armed again for another 100 ms";
    EXPECT_TRUE(MainWindows().isEmpty());
    M_AppState::gAppOpened = true;
    QTRY_COMPARE(MainWindows().size(), 1);
}

TEST_F(TimersTest, AnActivationBringsAnOpenChartForwardButNeverAClosedOne)
{
    App *app = App::instance();
    Wnd_Main::NewDocumentWindow();
    QPointer<Wnd_Character_Chart> chart = Wnd_Character_Chart::ShowChart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
    Wnd_Main *document = MainWindows().first();
    WindowRegistry::BringToFront(document);
    ASSERT_EQ(WindowRegistry::FrontWindow(), document);
    app->Event_Activate();
    waitForReactivation();
    EXPECT_EQ(Wnd_Character_Chart::Existing(), chart.data()) << "the same chart, not a new one";
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(MainWindows().size(), 1);

    chart->close();
    QTRY_VERIFY(chart.isNull());
    EXPECT_FALSE(Wnd_Character_Chart::Showing());
    app->Event_Activate();
    waitForReactivation();
    EXPECT_EQ(Wnd_Character_Chart::Existing(), nullptr);
}

TEST_F(TimersTest, TheMenusFollowTheAltKeyOncePerChange)
{
    bool alt = false;
    Tmr_UpdateMenu::SetAsyncAltKeySource([&alt] { return alt; });
    int updates = 0;
    MenuDispatch::AddEnabler(qApp, [&] { ++updates; });
    Tmr_UpdateMenu timer;
    EXPECT_EQ(timer.interval(), 250);
    EXPECT_FALSE(timer.isSingleShot());
    struct Step {
        bool alt;
        int updates;
    };
    // Up at the first tick: nothing; down: once; held: nothing more; up: once more.
    const Step steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}};
    for (const Step &step : steps) {
        alt = step.alt;
        timer.Event_Action();
        EXPECT_EQ(updates, step.updates) << step.alt;
        EXPECT_EQ(Tmr_UpdateMenu::LastAsyncAltKey(), step.alt);
    }
    MenuDispatch::RemoveEnablers(qApp);
    App::instance()->RegisterAppMenuHandlers();
    Tmr_UpdateMenu::SetAsyncAltKeySource({});
}

TEST_F(TimersTest, TheQuitCheckWaitsForVisibleWindowsQueuedDocumentsAndWindowsToComeThenQuits)
{
    App *app = App::instance();
    Tmr_Quit_After_Last_Window check;
    // A visible dialog or chart alone keeps the application running.
    {
        QDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        check.Event_Action();
        EXPECT_FALSE(sExitCode.has_value());
    }
    QPointer<Wnd_Character_Chart> chart = Wnd_Character_Chart::ShowChart();
    check.Event_Action();
    EXPECT_FALSE(sExitCode.has_value());
    chart->close();
    QTRY_VERIFY(chart.isNull());

    // An activation with no document window: a window is about to be opened.
    app->Event_Activate();
    check.Event_Action();
    EXPECT_FALSE(sExitCode.has_value());
    waitForReactivation();
    ASSERT_EQ(MainWindows().size(), 1);
    MainWindows().first()->hide();

    // A document waits in the open queue (a file that is gone: it opens nothing but its message).
    {
        AnsweredInTheBoxLoop boxes;
        app->OpenDocument(QStringLiteral("/nonexistent/gone \U0001F600.pattwick"));
        EXPECT_TRUE(app->IsOpeningDocuments());
        check.Event_Action();
        EXPECT_FALSE(sExitCode.has_value());
        QTRY_VERIFY(app->OpenQueue().Queue().isEmpty());
        EXPECT_EQ(boxes.shown.size(), 1);
    }

    // Only hidden windows are left: the application quits, after closing them.
    check.Event_Action();
    ASSERT_TRUE(sExitCode.has_value());
    EXPECT_EQ(*sExitCode, 0);
    EXPECT_TRUE(MainWindows().isEmpty());
    EXPECT_EQ(app->OpenQueue().Timer(), nullptr);
}
