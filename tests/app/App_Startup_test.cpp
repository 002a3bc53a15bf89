// The application started as main() starts it, without documents on its command line; the tests
// run in their order, the last one quits.
#include "app/App.h"
#include "app/M_AppState.h"
#include "app/M_Startup.h"
#include "app/Tmr_PostStartup.h"
#include "app/Tmr_Quit_After_Last_Window.h"
#include "app/Tmr_UpdateMenu.h"
#include "core/M_FindOptions.h"
#include "core/Pref_Pattwick.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MNU_WindowItem.h"
#include "menus/M_WindowList.h"
#include "menus/MainMenuBar.h"
#include "net/NetFixtures.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

#include <QApplicationStateChangeEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// As Qt tells the application when the display gives the focus to another program, or back.
void setApplicationState(Qt::ApplicationState state)
{
    // sendEvent delivers at once, so the application has dealt with the change when this returns.
    QApplicationStateChangeEvent event(state);
    QCoreApplication::sendEvent(qApp, &event);
}

// Hidden windows stay in topLevelWidgets(), hence the visibility test: a window that was only
// hidden does not count here.
QList<Wnd_Main *> mainWindows()
{
    QList<Wnd_Main *> list;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Wnd_Main *>(widget); window && window->isVisible())
            list << window;
    return list;
}

// The application is launched once for the suite, and its window, settings and timers pass from
// test to test. A test that changes the shared window puts it back, and the test that quits must
// stay last because the settings are gone after it.
class StartupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The handler only records the code, so the quit in the last test leaves the test process
        // running.
        App::SetExitHandler([](int code) { sExitCode = code; });
        // The web site is a server of the test's own; the start-up check is asked for at once, well
        // before the first tick of its timer.
        sServer = new NetFixtures::LocalHttpServer;
        // The running version is 1.9.3b2. The first answer equals it and the second, 1.9.2, is
        // older, so the check has nothing to announce.
        sServer->respond("/appchecker.php?app=pattwick", 200, "pattwick=1.9.3b2");
        sServer->respond("/appchecker.php?app=pattwick-release", 200, "pattwick=1.9.2");
        sSite = new NetFixtures::LoopbackSite(*sServer);

        App &app = *App::instance();
        app.ConnectSubsystems();
        M_Startup::RegisterAppMenuHandlers(app);
        M_Startup::Launch(app, {});
        // The settings object is reached only once the application has opened. The check must then
        // be switched on before the post-startup timer, with its interval of 1000 ms, first ticks.
        QTRY_VERIFY(M_AppState::gAppOpened);
        Pref_Pattwick::Current()->SetCheckForUpdateOnStartup(true);
        QTRY_COMPARE(mainWindows().size(), 1);
    }
    static void TearDownTestSuite()
    {
        // The site was built on the server and refers to it, so it goes first.
        delete sSite;
        delete sServer;
        App::SetExitHandler({});
    }

    // Empty means that no exit was asked for, which a plain 0 could not tell from a successful
    // exit.
    static inline std::optional<int> sExitCode;
    static inline NetFixtures::LocalHttpServer *sServer = nullptr;
    static inline NetFixtures::LoopbackSite *sSite = nullptr;
};

} // namespace

TEST_F(StartupTest, WithoutDocumentsExactlyOneEmptyWindowOpens)
{
    // A second window that is still waiting in the event queue would show up here, before the
    // count.
    drainEvents();
    const QList<Wnd_Main *> windows = mainWindows();
    ASSERT_EQ(windows.size(), 1);
    Wnd_Main *window = windows.first();
    EXPECT_TRUE(window->fldSearch->Pattern().isEmpty());
    EXPECT_TRUE(window->fldSource->toPlainText().isEmpty());
    EXPECT_FALSE(window->IsDirty());
    EXPECT_TRUE(window->DocumentFolderItem().isEmpty());
    EXPECT_EQ(M_WindowList::OpenMainWindows(), QList<QWidget *>{window});
    EXPECT_EQ(M_WindowList::LastActiveMainWindow(), window);
    EXPECT_FALSE(sExitCode.has_value());
}

TEST_F(StartupTest, TheRunningVersionIsStoredAndTheTemplatesFolderExists)
{
    App *app = App::instance();
    EXPECT_EQ(app->ShortVersion(), "1.9.3b2");
    EXPECT_EQ(app->StageCode(), 2);
    EXPECT_EQ(app->NonReleaseVersion(), 2);
    ASSERT_NE(Pref_Pattwick::Current(), nullptr);
    EXPECT_EQ(Pref_Pattwick::Current()->Get("AppVersion"), "1.9.3b2");
    const QString templates = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QStringLiteral("/Pattwick/Templates");
    EXPECT_TRUE(QFileInfo(templates).isDir()) << templates.toStdString();
}

TEST_F(StartupTest, TheEditMenuHasLostItsInvisiblesItemsAndNothingElse)
{
    QStringList names;
    // Separators have object names as well, so the comparison covers the whole menu: an added,
    // missing or moved entry fails it.
    for (QAction *action : MainMenuBar::Instance().LookupMenu("EditMenu")->actions())
        names << action->objectName();
    EXPECT_EQ(names, QStringList({"EditUndoer", "EditRedoer", "UntitledMenu1", "EditCut", "EditCopy",
                                  "EditCopyPatternAs", "EditPaste", "EditPastePatternSubmenu",
                                  "EditPasteSpecial", "EditClear", "UntitledMenu0", "EditSelectAll",
                                  "UntitledSeparator6", "EditConvertLineEndingsTo", "UntitledSeparator7",
                                  "EditFind", "EditFindAgain", "UntitledSeparator5", "MenuPreferences"}));
    EXPECT_EQ(MainMenuBar::Instance().Lookup("EditToggleInvisibles"), nullptr);
    // The shortcut must be gone along with the item, or the key would still find an entry.
    EXPECT_EQ(MainMenuBar::Instance().EntryForShortcut(QKeySequence("Ctrl+Alt+I")), nullptr);
}

TEST_F(StartupTest, TheMenusAreUpToDateWithTheirMarks)
{
    // Brings enabling and marks up to date now, so the checks do not depend on when a timer last
    // ticked.
    MenuDispatch::EnableMenuItems();
    QAction *helpTags = MainMenuBar::Instance().Lookup("HelpDisableHelpTags");
    EXPECT_TRUE(helpTags->isCheckable());
    EXPECT_TRUE(helpTags->isChecked());
    EXPECT_EQ(MainMenuBar::Instance().Lookup("CopyAsSearchPatternEscapedDoubleQuote")->text(),
              "Escaped For &Double-Quote (\")");
    EXPECT_EQ(MainMenuBar::Instance().Lookup("CopyAsReplacePatternEscapedSingleQuote")->text(),
              "Escaped For &Single-Quote (')");
    QList<MNU_WindowItem *> entries;
    for (QAction *action : MainMenuBar::Instance().LookupMenu("WindowMenu")->actions())
        if (auto *entry = qobject_cast<MNU_WindowItem *>(action))
            entries << entry;
    // One open window gives one entry, which carries the mark and the first shortcut, Ctrl+1.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->Window(), mainWindows().first());
    EXPECT_TRUE(entries[0]->isCheckable());
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_EQ(entries[0]->shortcut(), QKeySequence("Ctrl+1"));
}

TEST_F(StartupTest, FindRunsWithTheBacktrackingLimitOfTheSettings)
{
    // A regular-expression Find that needs more backtracking than the settings allow finds
    // nothing; the settings are read at every search.
    Wnd_Main *window = mainWindows().first();
    // The text does match: the group can take the twelve letters one or two at a time, and the b
    // follows. A result of 0 can therefore come only from the limit.
    window->fldSource->setPlainText(QStringLiteral("\U0001F600") + QString(12, QLatin1Char('a')) + "b");
    M_FindOptions::gFindText = QStringLiteral("(a|aa)+b");
    M_FindOptions::gUseRegEx = true;
    M_FindOptions::gCaseSensitive = false;
    M_FindOptions::gWrapAround = true;
    M_FindOptions::gStartAtTop = true;
    // With a limit of 3 the search gives up and returns 0, its result for nothing found. With 0 as
    // the limit, the same search on the same text succeeds, without the window being opened anew.
    Pref_Pattwick::Current()->SetBacktrackingLimit(3);
    EXPECT_EQ(window->fldSource->DoFindAgain(0), 0);
    Pref_Pattwick::Current()->SetBacktrackingLimit(0);
    EXPECT_EQ(window->fldSource->DoFindAgain(0), 2);
    // Later tests use the same window. Text or a dirty mark left behind would change what they
    // find, and could bring up a save question.
    window->fldSource->setPlainText(QString());
    window->SetIsDirty(false);
}

TEST_F(StartupTest, TheApplicationTimersRun)
{
    App *app = App::instance();
    ASSERT_NE(app->QuitAfterLastWindowTimer(), nullptr);
    // The quit check repeats every second, so a hidden last window is noticed within about that
    // time.
    EXPECT_EQ(app->QuitAfterLastWindowTimer()->interval(), 1000);
    EXPECT_FALSE(app->QuitAfterLastWindowTimer()->isSingleShot());
    EXPECT_TRUE(app->QuitAfterLastWindowTimer()->isActive());
    ASSERT_NE(app->UpdateMenuTimer(), nullptr);
    EXPECT_EQ(app->UpdateMenuTimer()->interval(), 250);
    EXPECT_TRUE(app->UpdateMenuTimer()->isActive());
    ASSERT_NE(app->PostStartupTimer(), nullptr);
    EXPECT_EQ(app->PostStartupTimer()->interval(), 1000);
    EXPECT_TRUE(app->AllowAutoQuit());
}

TEST_F(StartupTest, TheStartUpUpdateCheckRunsOnceAboutASecondAfterStartUp)
{
    NetFixtures::BoxAnswers boxes;
    Tmr_PostStartup *timer = App::instance()->PostStartupTimer();
    // Waits for the timer's own tick; the setting was switched on in SetUpTestSuite, before that
    // tick was due.
    QTRY_VERIFY(timer->StartupDone());
    // One check: the version of any stage and the release channel's.
    EXPECT_EQ(sServer->requests,
              QList<QByteArray>({"/appchecker.php?app=pattwick", "/appchecker.php?app=pattwick-release"}));
    EXPECT_TRUE(boxes.boxes.empty()) << "no newer version: nothing shown";
    EXPECT_FALSE(timer->isActive());
    // A tick after the check is done must not ask the server again, so the count stays at the two
    // requests of the first check.
    timer->Event_Action();
    EXPECT_EQ(sServer->requests.size(), 2);
}

TEST_F(StartupTest, WhileInactiveTheRepeatingTimersStopAndStartAgainOnActivation)
{
    App *app = App::instance();
    Wnd_Main *window = mainWindows().first();
    QTimer *quitCheck = app->QuitAfterLastWindowTimer();
    QTimer *sizeCheck = window->tmrCheckWindowSize;
    // The order matters: ticks below is filled in the same order, so ticks[1] belongs to the quit
    // check.
    const QList<QTimer *> timers = {app->UpdateMenuTimer(), quitCheck, sizeCheck};
    // Gives the names of the timers still active, so an empty string means that all have stopped
    // and a failure names the culprits.
    const auto running = [&timers] {
        QStringList names;
        for (const QTimer *timer : timers)
            if (timer->isActive())
                names << timer->objectName();
        return names.join(' ').toStdString();
    };

    // Each stops after one more tick at most, and then none wakes the application.
    setApplicationState(Qt::ApplicationInactive);
    QTRY_VERIFY2(running().empty(), running().c_str());
    std::vector<std::unique_ptr<QSignalSpy>> ticks;
    // The spies are attached only after every timer has stopped; otherwise the last tick of each
    // would be counted too.
    for (QTimer *timer : timers)
        ticks.push_back(std::make_unique<QSignalSpy>(timer, &QTimer::timeout));
    // A stopped timer ticks only when something starts it again: nothing waiting may do so.
    drainEvents();
    EXPECT_TRUE(running().empty()) << running();
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i]->count(), 0) << timers[int(i)]->objectName().toStdString();

    // A window resized meanwhile is laid out; a window hidden meanwhile is looked at by the
    // quit check. Each timer stops again after that tick.
    const QRect source = window->fldSource->geometry();
    // The size check has stopped, so the source field gets its new geometry only if the resize
    // wakes that timer again.
    window->resize(window->width() + 40, window->height() + 30);
    QTRY_VERIFY(window->fldSource->geometry() != source);
    // A plain widget is enough to wake the quit check when it is hidden. The main window is still
    // visible, so that one tick must not quit the program.
    QWidget other;
    other.show();
    other.hide();
    QTRY_COMPARE(ticks[1]->count(), 1);
    QTRY_VERIFY2(running().empty(), running().c_str());
    EXPECT_TRUE(window->isVisible());

    // The event is handled before the call returns, so the timers can be checked without waiting.
    setApplicationState(Qt::ApplicationActive);
    for (const QTimer *timer : timers)
        EXPECT_TRUE(timer->isActive()) << timer->objectName().toStdString();
}

TEST_F(StartupTest, QuittingAsksTheWindowsFirstAndEndsAboutASecondAfterTheLastWindowIsHidden)
{
    Wnd_Main *window = mainWindows().first();
    // A clean window would close without a question, and the responder below would never run.
    window->SetIsDirty(true);
    // The save question comes while the settings still exist; nothing is torn down before it.
    bool settingsAtQuestion = false;
    // Notes whether the settings exist at the moment of the question, then discards the changes so
    // that the quit can go on.
    DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
        settingsAtQuestion = Pref_Pattwick::Current() != nullptr;
        for (QAbstractButton *button : box.buttons())
            if (button->text() == "&Don't Save")
                return button;
        return nullptr;
    });
    // Hiding is enough: the next tick of the quit check finds no visible window and begins to
    // quit, which brings up the save question.
    window->hide();
    QTRY_VERIFY(sExitCode.has_value());
    // The responder refers to a local variable, so it must not stay installed after the test.
    DialogSeams::SetMessageBoxResponder({});
    EXPECT_EQ(*sExitCode, 0);
    EXPECT_TRUE(settingsAtQuestion);
    EXPECT_EQ(Pref_Pattwick::Current(), nullptr) << "the shut-down routine has run";
    EXPECT_TRUE(M_WindowList::OpenMainWindows().isEmpty());
    // The queue's timer is gone as well, so no document can be opened from it after the shut-down.
    EXPECT_EQ(App::instance()->OpenQueue().Timer(), nullptr);
}
