// The application's menu commands, its menu enabling and the Window menu over real windows.
#include "app/App.h"
#include "app/M_AppState.h"
#include "app/ShellFixture.h"
#include "app/Tmr_UpdateMenu.h"
#include "chart/Wnd_Character_Chart.h"
#include "core/Pref_Pattwick.h"
#include "dialogs/Wnd_About.h"
#include "dialogs/Wnd_Preferences.h"
#include "documents/DocumentWriter.h"
#include "documents/FT_Documents.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MNU_WindowItem.h"
#include "menus/M_InsertMenus.h"
#include "menus/M_WindowList.h"
#include "menus/MainMenuBar.h"
#include "net/NetFixtures.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Looks the action up anew on each call, so a test reads the state the last enabling left. The
// expectation reports an unknown name but does not end the test, and callers use the result at
// once, so the name must be one the menu bar holds.
QAction *item(const char *name)
{
    QAction *entry = MainMenuBar::Instance().Lookup(QString::fromLatin1(name));
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

using ShellFixture::MainWindows;

// A Window menu entry reduced to plain values, so that a test can write the whole expected menu as
// a literal list and compare text, shortcut, mark, enabling and order in one step.
struct WindowEntry {
    QString caption;
    QString shortcut;
    bool checked;
    bool enabled;
    bool operator==(const WindowEntry &) const = default;
};

// GoogleTest picks this up for its failure messages. The two flags come out as digits without a
// separator, the mark first: "B|Ctrl+2|01" is an entry that is unmarked and enabled.
void PrintTo(const WindowEntry &e, std::ostream *os)
{
    *os << e.caption.toStdString() << "|" << e.shortcut.toStdString() << "|" << e.checked << e.enabled;
}

QList<WindowEntry> windowEntries()
{
    QList<WindowEntry> entries;
    // The cast leaves out whatever else the Window menu holds, Tile Windows for one. The shortcut
    // is taken as portable text, so "Ctrl+1" reads the same on every platform and in every
    // language.
    for (QAction *action : MainMenuBar::Instance().LookupMenu("WindowMenu")->actions())
        if (qobject_cast<MNU_WindowItem *>(action))
            entries.append({action->text(), action->shortcut().toString(QKeySequence::PortableText),
                            action->isChecked(), action->isEnabled()});
    return entries;
}

// The application and its preferences live as long as the suite, while dialog answers, records and
// files belong to a single test. A setting a test changes in the preferences therefore stays for
// the next one unless the test puts it back.
class CommandsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sPrefs = ShellFixture::SetUp([](int) { ADD_FAILURE() << "the application quit"; });
    }
    static void TearDownTestSuite() { ShellFixture::TearDown(sPrefs); }
    CommandsTest()
    {
        // Answers are used up from the front of chosenFiles, one for each dialog. An empty list
        // and an empty string both come back as no choice, which is how a test cancels. The
        // responder holds this fixture's address, so the destructor has to take it out again.
        DialogSeams::SetFileDialogResponder([this](const DialogSeams::FileDialogRequest &request) {
            fileDialogs << request;
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        });
        // A box no test expects is recorded and closed.
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) -> QAbstractButton * {
            // Kept for the destructor, which turns the collected texts into one failure. A test
            // that installs its own responder replaces this one, and its boxes are then not listed
            // here.
            unexpectedBoxes << box.text() + QLatin1Char('|') + box.informativeText();
            return nullptr;
        });
    }
    // Runs even when an ASSERT has left the test early, which is why the restoring is done here
    // and not at the end of each test. The events are drained last, so that work queued by the
    // closing windows does not run into the next test.
    ~CommandsTest() override
    {
        EXPECT_TRUE(unexpectedBoxes.isEmpty()) << unexpectedBoxes.join("\n").toStdString();
        M_AppState::gAppOpened = false;
        // The sources the tests install refer to a local variable of the test body, which is gone
        // by now. The source must be removed before anything below can ask for the Alt key again.
        Tmr_UpdateMenu::SetAsyncAltKeySource({});
        DialogSeams::SetFileDialogResponder({});
        DialogSeams::SetMessageBoxResponder({});
        ShellFixture::CloseMainWindows();
        if (Wnd_Character_Chart *chart = Wnd_Character_Chart::Existing())
            chart->close();
        drainEvents();
    }

    // Waits for the activation, so windows made one after another have a settled front-to-back
    // order. It is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // Without a title the window keeps its own.
    static Wnd_Main *newWindow(const QString &title = QString())
    {
        Wnd_Main *window = Wnd_Main::NewDocumentWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        if (!title.isEmpty())
            window->setWindowTitle(title);
        return window;
    }

    // Saves a real file that differs from a new document only in its search pattern, which is what
    // a test later looks for in the window. The returned path is ready to be put into chosenFiles.
    QString writeDocument(const QString &name, const QString &search)
    {
        PattwickDocument document;
        document.Search = search;
        const QString file = mFolder.filePath(name);
        DocumentWriter::Save(document, file);
        return file;
    }

    static inline Pref_Pattwick *sPrefs = nullptr;
    QList<DialogSeams::FileDialogRequest> fileDialogs;
    QStringList chosenFiles;
    QStringList unexpectedBoxes;
    // Deleted with its files after the destructor's body, so the windows are told to close while
    // their documents still exist.
    QTemporaryDir mFolder;
};

// The application items the enabling sets, in one row per situation.
struct EnablingRow {
    // Used only in the failure messages, to tell which of several calls in the same test went
    // wrong.
    const char *situation;
    // One flag is enough for the whole group because these items are expected to go on and off
    // together.
    bool commands; // New, Open, Open As Template, the Help items, about, preferences, ...
    bool tile;
    bool windowEntries;
};

void expectEnabling(const EnablingRow &row)
{
    for (const char *name : {"FileNew", "FileOpen", "FileOpenAsTemplate", "TemplatesShowFolder",
                             "HelpSendEmail", "HelpDownloadSamples", "HelpVisitQuorvaneWebSite", "MenuAbout",
                             "MenuPreferences", "MenuCheckForUpdates", "WindowCharacterChart"})
        EXPECT_EQ(item(name)->isEnabled(), row.commands) << row.situation << " " << name;
    EXPECT_EQ(item("WindowTileWindows")->isEnabled(), row.tile) << row.situation;
    for (const WindowEntry &entry : windowEntries()) {
        // With no document window the menu holds only this placeholder, which is disabled in any
        // case. A row such as {"no window", true, false, true} therefore passes, its last flag
        // having nothing to check.
        if (entry.caption != "No Windows") {
            EXPECT_EQ(entry.enabled, row.windowEntries) << row.situation;
        }
    }
}

} // namespace

TEST_F(CommandsTest, EnablingWithNoWindowFollowsTheAltKey)
{
    // The source reads this variable by reference, so setting it stands for pressing or releasing
    // the key. The menus show the change only after the next EnableMenuItems.
    bool alt = false;
    Tmr_UpdateMenu::SetAsyncAltKeySource([&alt] { return alt; });
    MenuDispatch::EnableMenuItems();
    expectEnabling({"no window", true, false, true});
    EXPECT_FALSE(item("FileClose")->isEnabled());
    EXPECT_EQ(item("FileClose")->text(), "&Close");
    // The shortcut is held in two notations, the menu bar's own text and the key sequence of the
    // action. Both are checked because they must change together: "command-W" goes with Ctrl+W,
    // "control-alt-W" with Ctrl+Alt+W.
    EXPECT_EQ(MainMenuBar::KeyboardShortcut(item("FileClose")), "command-W");
    EXPECT_EQ(item("FileClose")->shortcut(), QKeySequence("Ctrl+W"));
    EXPECT_EQ(item("EditCopyPatternAs")->text(), "Cop&y Pattern As");
    EXPECT_EQ(windowEntries(), QList<WindowEntry>({{"No Windows", "", false, false}}));

    alt = true;
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(item("FileClose")->isEnabled());
    EXPECT_EQ(item("FileClose")->text(), "&Close All");
    EXPECT_EQ(MainMenuBar::KeyboardShortcut(item("FileClose")), "control-alt-W");
    EXPECT_EQ(item("FileClose")->shortcut(), QKeySequence("Ctrl+Alt+W"));
    EXPECT_EQ(item("EditCopyPatternAs")->text(), "Cop&y Pattern Without Comments As");

    // Going back matters as much as going there: an enabling that wrote only the Alt captions
    // would pass the step before and fail here.
    alt = false;
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(item("FileClose")->text(), "&Close");
    EXPECT_EQ(item("EditCopyPatternAs")->text(), "Cop&y Pattern As");

    // Windows that exist but are hidden count as none.
    Wnd_Main *hidden = newWindow();
    // The window was active a moment ago and still exists, so only its visibility can make the
    // enabling treat it as absent. Tile Windows must be off, and Close must carry the
    // application's Alt caption while staying disabled.
    hidden->hide();
    alt = true;
    MenuDispatch::EnableMenuItems();
    expectEnabling({"hidden window in front", true, false, true});
    EXPECT_EQ(item("FileClose")->text(), "&Close All");
    EXPECT_FALSE(item("FileClose")->isEnabled());

    // The check mark of Show Help Tags follows the setting.
    sPrefs->SetDisableHelpTags(true);
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(item("HelpDisableHelpTags")->isChecked());
    sPrefs->SetDisableHelpTags(false);
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(item("HelpDisableHelpTags")->isChecked());
}

TEST_F(CommandsTest, TheAltKeyIsReadFromKeyEvents)
{
    // Not asked of the display server: as X11 sends it, the Alt key's own press does not carry
    // the Alt modifier yet, its release still does. The captions are the application's while
    // no window shows.
    QLineEdit field;
    showFocused(field);
    // Sent without a modifier, and the release below with one. Code that trusted the modifiers of
    // the event would be wrong both times, reading the key as up after the press and as down after
    // the release.
    QTest::keyPress(&field, Qt::Key_Alt);
    field.hide();
    Tmr_UpdateMenu timer;
    // Down comes first because the press has already been sent. The second pass sends the release
    // before it looks again.
    for (const bool down : {true, false}) {
        if (!down)
            QTest::keyRelease(&field, Qt::Key_Alt, Qt::AltModifier);
        MenuDispatch::EnableMenuItems();
        EXPECT_EQ(item("FileClose")->text(), down ? "&Close All" : "&Close");
        EXPECT_EQ(item("EditCopyPatternAs")->text(),
                  down ? "Cop&y Pattern Without Comments As" : "Cop&y Pattern As");
        // Called by hand rather than waited for. The value remembered for LastAsyncAltKey must
        // agree with what the enabling just showed in the captions.
        timer.Event_Action();
        EXPECT_EQ(Tmr_UpdateMenu::LastAsyncAltKey(), down);
    }
}

TEST_F(CommandsTest, EnablingWithADocumentWindowOrAModalDialogInFront)
{
    bool alt = false;
    Tmr_UpdateMenu::SetAsyncAltKeySource([&alt] { return alt; });
    // The title goes beyond ASCII, so comparing the entries also checks that such text reaches the
    // menu unharmed.
    Wnd_Main *window = newWindow(QString::fromUtf8("Doc \xF0\x9F\x98\x80"));
    for (const bool held : {false, true}) {
        alt = held;
        MenuDispatch::EnableMenuItems();
        expectEnabling({held ? "document window, Alt down" : "document window", true, true, true});
        EXPECT_TRUE(item("FileClose")->isEnabled()) << held;
        EXPECT_EQ(item("FileClose")->text(), "&Close") << "the window's own caption, whatever Alt says";
        EXPECT_EQ(windowEntries(),
                  QList<WindowEntry>({{QString::fromUtf8("Doc \xF0\x9F\x98\x80"), "Ctrl+1", true, true}}));
    }

    // A modal dialog in front: the application's commands are off, Tile Windows stays on, every
    // template entry is off, the window entries stay (disabled, still marked), and Close and
    // Copy Pattern As are not touched.
    QDialog dialog(window);
    // Modal but shown with show(), so the test goes on running while the dialog is up. The dialog
    // leaves its scope before the fixture closes the window, so the parent does not get to delete
    // an object on the stack.
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The window registry and Qt each keep their own idea of which window is in front. Both have
    // to name the dialog before the enabling is asked, or the checks below would test another
    // situation.
    ASSERT_EQ(WindowRegistry::FrontWindow(), &dialog);
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    for (const bool held : {false, true}) {
        alt = held;
        // Neither text is one the enabling writes, so a change in either Alt state would be seen.
        // Setting them anew in each pass keeps the passes independent.
        item("FileClose")->setText("unchanged close");
        item("EditCopyPatternAs")->setText("unchanged copy");
        MenuDispatch::EnableMenuItems();
        expectEnabling({held ? "modal dialog, Alt down" : "modal dialog", false, true, false});
        EXPECT_EQ(item("FileClose")->text(), "unchanged close");
        EXPECT_EQ(item("EditCopyPatternAs")->text(), "unchanged copy");
        for (QAction *entry : MainMenuBar::Instance().LookupMenu("TemplatesMenu")->actions())
            EXPECT_FALSE(entry->isEnabled()) << entry->objectName().toStdString();
        EXPECT_EQ(windowEntries(),
                  QList<WindowEntry>({{QString::fromUtf8("Doc \xF0\x9F\x98\x80"), "Ctrl+1", true, false}}));
    }
    // True means that closing is refused, the reverse of Quit, where false means that the program
    // stays.
    EXPECT_TRUE(App::instance()->Event_CancelClose());
    EXPECT_FALSE(App::instance()->Quit()) << "no quitting while a modal dialog is in front";
    // Nor through Exit or the desktop's own quit.
    item("FileQuit")->trigger();
    drainEvents();
    // Qt events start out accepted, so finding this one not accepted shows that the application
    // turned it down and did not merely overlook it.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_FALSE(quit.isAccepted());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(Pref_Pattwick::Current(), nullptr);

    // Hidden, it refuses nothing; a document window in front of it neither.
    dialog.hide();
    EXPECT_FALSE(App::instance()->Event_CancelClose());
    dialog.show();
    // The modal dialog is showing again, only no longer in front. The refusal depends on the front
    // window and not on whether a modal dialog exists somewhere.
    WindowRegistry::BringToFront(window);
    EXPECT_FALSE(App::instance()->Event_CancelClose());
    dialog.close();
}

TEST_F(CommandsTest, PreferencesOpenModallyAndSwitchTheApplicationsCommandsOffWhileInFront)
{
    Wnd_Main *window = newWindow();
    bool checked = false;
    // The dispatch below returns only when the dialog has closed, so the checks are queued
    // beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        // Closed whatever the checks find, so a failure cannot leave the test waiting.
        const auto close = qScopeGuard([] {
            if (Wnd_Preferences *open = Wnd_Preferences::Current())
                open->reject();
        });
        // The timer may fire before the dialog exists, so its appearance is waited for. A failing
        // check in here leaves only the lambda; the test body notices through the flag, which is
        // set after the last check.
        QTRY_VERIFY(Wnd_Preferences::Current() != nullptr);
        Wnd_Preferences *preferences = Wnd_Preferences::Current();
        QTRY_COMPARE(QApplication::activeWindow(), preferences);
        ASSERT_EQ(WindowRegistry::FrontWindow(), preferences);
        MenuDispatch::EnableMenuItems();
        expectEnabling({"preferences in front", false, true, false});
        EXPECT_FALSE(App::instance()->Quit());
        checked = true;
    });
    EXPECT_TRUE(MenuDispatch::Dispatch("MenuPreferences"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(Wnd_Preferences::Current(), nullptr);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CommandsTest, AQuitStopsAtTheFirstWindowThatStaysOpen)
{
    Wnd_Main *window = newWindow();
    // Unsaved changes make the window ask before it closes, which gives the quit something to stop
    // at.
    window->SetIsDirty(true);
    int questions = 0;
    DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
        ++questions;
        // Cancel is found by its caption. If the box had no such button, null would be returned
        // and no button pressed.
        for (QAbstractButton *button : box.buttons())
            if (button->text() == "Cancel")
                return button;
        return nullptr;
    });
    EXPECT_FALSE(App::instance()->Quit());
    // Exactly one question: the cancelled close ends the quit, and the window is not asked a
    // second time.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(Pref_Pattwick::Current(), nullptr) << "nothing is torn down";
}

TEST_F(CommandsTest, WindowMenuListsTheDocumentWindowsInOrderOfOpening)
{
    // A single ampersand in a menu text marks the access key, so the caption must double it. The
    // title "A & B" is expected as "A && B" below.
    Wnd_Main *a = newWindow("A & B");
    Wnd_Main *b = newWindow("B");
    Wnd_Main *c = newWindow("C");
    // The second window is brought forward so that the mark and the order are told apart: the list
    // stays A, B, C as opened, and the mark sits in the middle.
    WindowRegistry::BringToFront(b);
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(windowEntries(), QList<WindowEntry>({{"A && B", "Ctrl+1", false, true},
                                                   {"B", "Ctrl+2", true, true},
                                                   {"C", "Ctrl+3", false, true}}));

    b->close();
    // The closed window leaves the list some time after close(), so the test waits for that. The
    // pointer is only compared from here on, not followed. C then moves up from Ctrl+3 to Ctrl+2.
    QTRY_VERIFY(!M_WindowList::OpenMainWindows().contains(b));
    WindowRegistry::BringToFront(a);
    ASSERT_TRUE(QTest::qWaitForWindowActive(a));
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(windowEntries(),
              QList<WindowEntry>({{"A && B", "Ctrl+1", true, true}, {"C", "Ctrl+2", false, true}}));

    // The chart activated: the mark stays on the last document window.
    Wnd_Character_Chart *chart = Wnd_Character_Chart::ShowChart();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart));
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(windowEntries()[0].checked);

    // Ctrl+2 brings the second entry's window forward.
    QTest::keyClick(chart, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitForWindowActive(c));
}

TEST_F(CommandsTest, NewOpenAndOpenAsTemplateWorkWithoutAnyWindow)
{
    // Set by hand for this test; the destructor sets it back to false.
    M_AppState::gAppOpened = true;
    EXPECT_TRUE(MenuDispatch::Dispatch("FileNew"));
    ASSERT_EQ(MainWindows().size(), 1);
    MainWindows().first()->close();
    // Waited for, so that the Open commands below really start without a window.
    QTRY_VERIFY(MainWindows().isEmpty());

    // Open: the dialog asks for documents only; the choice takes the queued road.
    const QString file = writeDocument(QString::fromUtf8("open \xF0\x9F\x98\x80.pattwick"), "opened");
    chosenFiles << QString();
    EXPECT_TRUE(MenuDispatch::Dispatch("FileOpen"));
    ASSERT_EQ(fileDialogs.size(), 1);
    EXPECT_EQ(fileDialogs[0].kind, DialogSeams::FileDialogRequest::Open);
    EXPECT_EQ(fileDialogs[0].caption, "Open a Pattwick document:");
    EXPECT_EQ(fileDialogs[0].filter, FT_Documents::PattwickDocument().Filter());
    // Events are run first, so that a wrongly queued document would have had its chance to appear.
    drainEvents();
    EXPECT_TRUE(App::instance()->OpenQueue().Queue().isEmpty()) << "cancelled: nothing";
    EXPECT_TRUE(MainWindows().isEmpty());
    chosenFiles << file;
    EXPECT_TRUE(MenuDispatch::Dispatch("FileOpen"));
    // Right after the dispatch the path is still waiting in the queue and no window is expected
    // yet. The window comes once events run, which the next line waits for.
    EXPECT_EQ(App::instance()->OpenQueue().Queue(), QStringList{file});
    QTRY_COMPARE(MainWindows().size(), 1);
    EXPECT_EQ(MainWindows().first()->DocumentFolderItem(), file);
    EXPECT_EQ(MainWindows().first()->fldSearch->Pattern(), "opened");

    chosenFiles << writeDocument("template.pattwick", "from the template");
    EXPECT_TRUE(MenuDispatch::Dispatch("FileOpenAsTemplate"));
    EXPECT_EQ(fileDialogs.last().caption, "Open a Pattwick document as a template:");
    EXPECT_EQ(fileDialogs.last().filter, FT_Documents::PattwickDocument().Filter());
    // Checked without waiting, unlike Open above: a template does not go through the queue, and
    // its window is there when the dispatch returns.
    ASSERT_EQ(MainWindows().size(), 2);
    EXPECT_TRUE(MainWindows().last()->DocumentFolderItem().isEmpty()) << "untitled";
    EXPECT_EQ(MainWindows().last()->fldSearch->Pattern(), "from the template");
    chosenFiles << QString();
    EXPECT_TRUE(MenuDispatch::Dispatch("FileOpenAsTemplate"));
    EXPECT_EQ(MainWindows().size(), 2);

    // The application's own File > Close never closes anything.
    EXPECT_FALSE(App::instance()->_FileClose_Action());
}

TEST_F(CommandsTest, ShowHelpTagsSwitchesTheTagsOfEveryOpenWindow)
{
    Wnd_Main *first = newWindow();
    Wnd_Main *second = newWindow();
    Wnd_Character_Chart *chart = Wnd_Character_Chart::ShowChart();
    // Needed for the later check to mean something: a field without a tag from the start would
    // look as if it had been switched off.
    ASSERT_FALSE(first->fldSearch->toolTip().isEmpty());
    EXPECT_TRUE(MenuDispatch::Dispatch("HelpDisableHelpTags"));
    EXPECT_TRUE(sPrefs->DisableHelpTags());
    // The document windows and the chart share this base class, which lets one loop ask them all.
    for (Wnd_HelpTagDisabler *window : std::initializer_list<Wnd_HelpTagDisabler *>{first, second, chart})
        EXPECT_FALSE(window->HelpTagsEnabled());
    EXPECT_TRUE(first->fldSearch->toolTip().isEmpty());
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(item("HelpDisableHelpTags")->isChecked());

    // The same command switches back. That also returns the shared preferences to the state in
    // which the next test expects them.
    EXPECT_TRUE(MenuDispatch::Dispatch("HelpDisableHelpTags"));
    EXPECT_FALSE(sPrefs->DisableHelpTags());
    for (Wnd_HelpTagDisabler *window : std::initializer_list<Wnd_HelpTagDisabler *>{first, second, chart})
        EXPECT_TRUE(window->HelpTagsEnabled());
    EXPECT_FALSE(first->fldSearch->toolTip().isEmpty());
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(item("HelpDisableHelpTags")->isChecked());
}

TEST_F(CommandsTest, TileWindowsCascadesTheDocumentWindowsAndLeavesTheChartInFront)
{
    Wnd_Main *back = newWindow();
    Wnd_Main *front = newWindow();
    QPointer<Wnd_Character_Chart> chart = Wnd_Character_Chart::ShowChart();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart));
    // Set well away from the cascade's first places, so that tiling could not move the chart there
    // without the comparison of its frame noticing.
    chart->setGeometry(600, 50, chart->width(), 300);
    const QRect chartFrame = chart->geometry();

    EXPECT_TRUE(MenuDispatch::Dispatch("WindowTileWindows"));
    // The cascade runs from the back window to the front one, each place 10 to the right of and 20
    // below the last: (5, 45), then (15, 65).
    EXPECT_EQ(back->geometry().topLeft(), QPoint(5, 45));
    EXPECT_EQ(front->geometry().topLeft(), QPoint(15, 65));
    EXPECT_EQ(chart->geometry(), chartFrame);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(WindowRegistry::FrontWindow(), chart.data());

    // A chart the user closed stays closed.
    chart->close();
    // The guarded pointer turns null when the chart is really deleted. Tiling before that could
    // still meet the old chart and prove nothing about making a new one.
    QTRY_VERIFY(chart.isNull());
    EXPECT_TRUE(MenuDispatch::Dispatch("WindowTileWindows"));
    EXPECT_EQ(Wnd_Character_Chart::Existing(), nullptr);
    EXPECT_EQ(WindowRegistry::FrontWindow(), front);
}

namespace
{
// What a window manager does when it maps a minimized window again: it raises and activates it,
// after whatever the program asked for meanwhile (the offscreen platform has no window manager).
class RaisesWhenRestored : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A restore is recognised by both halves: the old state was minimized and the window no
        // longer is. Going down to the dock or task bar fails the first half, since the old state
        // was then not minimized.
        if (event->type() == QEvent::WindowStateChange &&
            (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized)) {
            auto *window = static_cast<QWidget *>(watched);
            // The raise is put off to the next turn of the event loop, so it lands after the calls
            // the program makes in the same go. With the window as context it is dropped if the
            // window is destroyed first.
            if (!window->isMinimized())
                QTimer::singleShot(0, window, [window] { WindowRegistry::BringToFront(window); });
        }
        // The event is only watched; the window still has to handle it.
        return false;
    }
};
} // namespace

TEST_F(CommandsTest, TileWindowsRestoresAMinimizedWindowInItsPlaceOfTheStack)
{
    Wnd_Main *back = newWindow();
    Wnd_Main *minimized = newWindow();
    Wnd_Main *front = newWindow();
    QPointer<Wnd_Character_Chart> chart = Wnd_Character_Chart::ShowChart();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart));
    RaisesWhenRestored windowManager;
    // Only the window that gets restored is watched. The others are raised by nothing but the test
    // and the tiling.
    minimized->installEventFilter(&windowManager);

    // Ctrl+M in one document, then work in another.
    WindowRegistry::BringToFront(minimized);
    ASSERT_TRUE(QTest::qWaitForWindowActive(minimized));
    // Ctrl is sent as a key of its own around the M, as a keyboard does it, and released again
    // before the other window is used.
    QTest::keyPress(minimized->fldSearch, Qt::Key_Control);
    QTest::keyClick(minimized->fldSearch, Qt::Key_M, Qt::ControlModifier);
    QTest::keyRelease(minimized->fldSearch, Qt::Key_Control);
    ASSERT_TRUE(minimized->isMinimized());
    WindowRegistry::BringToFront(front);
    ASSERT_TRUE(QTest::qWaitForWindowActive(front));
    front->fldSearch->setFocus();
    typeText(front->fldSearch, "a");
    // From front to back the stack is now the chart, front, minimized and back. Tiling has to keep
    // this order.
    WindowRegistry::BringToFront(chart);
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart));

    EXPECT_TRUE(MenuDispatch::Dispatch("WindowTileWindows"));
    // The third place is two steps from the first: 5 + 2 * 10 = 25 and 45 + 2 * 20 = 85. The
    // minimized window takes the second place, so it is counted although it was not showing.
    QTRY_COMPARE(front->geometry().topLeft(), QPoint(25, 85));
    EXPECT_EQ(back->geometry().topLeft(), QPoint(5, 45));
    EXPECT_EQ(minimized->geometry().topLeft(), QPoint(15, 65));
    EXPECT_FALSE(minimized->isMinimized());
    EXPECT_TRUE(minimized->isVisible());
    // Whatever the window manager did on the restore is behind the cascade: the order stays.
    drainEvents();
    const QList<QWidget *> order = WindowRegistry::Windows();
    EXPECT_EQ(order.indexOf(chart), 0) << "the chart sits out the cascade, in front";
    EXPECT_EQ(order.indexOf(front), 1);
    EXPECT_EQ(order.indexOf(minimized), 2);
    EXPECT_EQ(order.indexOf(back), 3);
    QTRY_COMPARE(QApplication::activeWindow(), chart.data());
}

TEST_F(CommandsTest, TheChartAndTheAboutWindowOpenFromTheMenusWithoutAnyWindow)
{
    EXPECT_TRUE(MenuDispatch::Dispatch("WindowCharacterChart"));
    QPointer<Wnd_Character_Chart> chart = Wnd_Character_Chart::Existing();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(Wnd_Character_Chart::Showing());
    // Position and height are changed so that the reopened chart can be told from one at its
    // default place. The width is left as it is and not checked.
    chart->setGeometry(120, 130, chart->width(), 400);
    // File > Close with the chart in front is the chart's.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart));
    // No document window is open, so Close can only work if the enabling has seen the chart in
    // front. Hence the wait for activation before it.
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(MenuDispatch::Dispatch("FileClose"));
    QTRY_VERIFY(chart.isNull());
    EXPECT_TRUE(MenuDispatch::Dispatch("WindowCharacterChart"));
    chart = Wnd_Character_Chart::Existing();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->geometry().topLeft(), QPoint(120, 130)) << "back where it was closed";
    EXPECT_EQ(chart->height(), 400);
    chart->close();

    EXPECT_TRUE(MenuDispatch::Dispatch("MenuAbout"));
    QPointer<Wnd_About> about = Wnd_About::ImplicitInstance();
    EXPECT_TRUE(about->isVisible());
    about->close();
}

TEST_F(CommandsTest, TheHelpCommandsReachTheWebSiteTheMailProgramAndTheUpdateCheck)
{
    NetFixtures::OpenedLinks links;
    EXPECT_TRUE(MenuDispatch::Dispatch("HelpSendEmail"));
    EXPECT_TRUE(MenuDispatch::Dispatch("HelpVisitQuorvaneWebSite"));
    EXPECT_EQ(links.links, QStringList({"mailto:support@quorvane.com?subject=Pattwick%20Support",
                                        "https://www.quorvane.com/"}));

    NetFixtures::LocalHttpServer server;
    NetFixtures::LoopbackSite site(server);
    // Both queries have an answer ready before the command runs, one with a beta and one with a
    // release number, so the check depends on no real server.
    server.respond("/appchecker.php?app=pattwick", 200, "pattwick=1.9.3b2");
    server.respond("/appchecker.php?app=pattwick-release", 200, "pattwick=1.9.2");
    // Holds an answer for each of the two boxes to come, in order: the result of the update check,
    // then the question about the samples.
    NetFixtures::BoxAnswers boxes({"OK", ""});
    EXPECT_TRUE(MenuDispatch::Dispatch("MenuCheckForUpdates"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "You are using the latest version.");

    EXPECT_TRUE(MenuDispatch::Dispatch("HelpDownloadSamples"));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith("Would you like to save the Samples"))
        << boxes.boxes[1].text.toStdString();
}

TEST_F(CommandsTest, OpenTemplatesFolderOpensItOrSaysWhyNot)
{
    NetFixtures::OpenedLinks links;
    const QString templates =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Pattwick/Templates";
    // Removed first, so that the command itself must create the folder before opening it.
    QDir(templates).removeRecursively();
    EXPECT_TRUE(MenuDispatch::Dispatch("TemplatesShowFolder"));
    EXPECT_TRUE(QFileInfo(templates).isDir()) << "made when missing";
    EXPECT_EQ(links.links, QStringList{QUrl::fromLocalFile(templates).toString(QUrl::FullyEncoded)});

    // A file where the folder should be: it cannot be made.
    ASSERT_TRUE(QDir(templates).removeRecursively());
    {
        // The inner scope closes the file but leaves it on disk. Its name occupies the folder's
        // path, so creating the folder fails.
        QFile blocker(templates);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    NetFixtures::BoxAnswers boxes({"OK"});
    EXPECT_TRUE(MenuDispatch::Dispatch("TemplatesShowFolder"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "There was problem creating the Templates folder. Please check permissions or "
              "other disk-related issues.");
    EXPECT_EQ(boxes.boxes[0].buttons, QStringList{"OK"});
    // Still the one link from the first dispatch: after the error nothing was opened.
    EXPECT_EQ(links.links.size(), 1);
    // The file would otherwise go on blocking the folder for whatever runs next.
    QFile::remove(templates);
}
