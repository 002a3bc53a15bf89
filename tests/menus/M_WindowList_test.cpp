/*
 * Checks the window list and its menu entries, closing all windows with Alt held, cascading, and
 * the geometry of points on screens. Real windows are opened and owned by the fixture, each
 * logging its name when it closes, so a test reads the order of closing from one list. The menu
 * test registers and activates windows first and then rebuilds the menu before reading its
 * entries. The close-all tests install the closing handler and report Alt as down before they
 * close a window; the last test needs no windows at all.
 */
#include "menus/MNU_WindowItem.h"
#include "menus/M_WindowList.h"
#include "menus/MainMenuBar.h"
#include "platform/WindowName.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "widgets/Wnd_Basic.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace M_WindowList;

namespace
{

// A window that logs its closing and may refuse it.
class Window : public Wnd_Basic
{
public:
    explicit Window(QString name, QStringList *closes) : mName(std::move(name)), mCloses(closes)
    {
        WindowName::Set(this, mName);
    }
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse) {
            event->ignore();
            return;
        }
        // Logged before the base class runs: closing others may start from there, and the window
        // that began it has to come first in the list.
        if (mCloses)
            *mCloses << mName;
        Wnd_Basic::closeEvent(event);
    }

private:
    QString mName;
    QStringList *mCloses;
};

struct Entry {
    QString caption;
    QString shortcut;
    bool checked;
    bool enabled;
};

// The Window menu's entries after the fixed items.
QList<Entry> windowEntries()
{
    QList<Entry> entries;
    for (QAction *action : MainMenuBar::Instance().LookupMenu("WindowMenu")->actions()) {
        // The type tells window entries from the fixed items; the No Windows line is of that type
        // too.
        if (qobject_cast<MNU_WindowItem *>(action))
            entries.append({action->text(), action->shortcut().toString(QKeySequence::PortableText),
                            action->isChecked(), action->isEnabled()});
    }
    return entries;
}

// The key's own event carries the modifiers from before it, so a press has none and a release
// still has Alt. The widget is only a receiver, since the key watch is not tied to a particular
// window.
void sendAlt(bool down)
{
    QWidget target;
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt,
                    down ? Qt::NoModifier : Qt::AltModifier);
    QApplication::sendEvent(&target, &event);
}

class WindowListTest : public ::testing::Test
{
protected:
    // The bar has to exist first, as creating it starts the watch on Shift and Alt that sendAlt
    // relies on.
    static void SetUpTestSuite() { MainMenuBar::Instance(); }

    // The list, the last active window and the closing handler outlive a fixture, so they are
    // reset for the next test.
    ~WindowListTest() override
    {
        for (QWidget *window : OpenMainWindows())
            UnregisterMainWindow(window);
        SetLastActiveMainWindow(nullptr);
        Wnd_Basic::SetBasicWindowClosing({});
        // The windows write to closes, which is declared after them and would be destroyed first,
        // so they are destroyed here while it still exists.
        windows.clear();
        drainEvents();
    }

    // The fixture owns the window; the returned pointer stays good while others are added, since
    // the vector moves only the owners. Without show the window is created but not put on the
    // screen, which is enough for the list.
    Window *open(const QString &name, bool show = true)
    {
        windows.push_back(std::make_unique<Window>(name, &closes));
        Window *window = windows.back().get();
        window->resize(200, 100);
        if (show) {
            WindowRegistry::BringToFront(window);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    std::vector<std::unique_ptr<Window>> windows;
    QStringList closes;
};

} // namespace

TEST_F(WindowListTest, EntriesFollowTheOrderOfOpeningWithDigitShortcutsAndTheLastActiveChecked)
{
    RebuildWindowMenu(true);
    auto entries = windowEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].caption, "No Windows");
    EXPECT_FALSE(entries[0].enabled) << "disabled whatever the rebuild is told";
    EXPECT_EQ(entries[0].shortcut, "");

    // Eleven windows; the third is activated last. Names keep their "&", their "[*]" and their
    // emoji, and a changed window's entry shows its name alone.
    QStringList names;
    for (int i = 0; i < 11; ++i) {
        names << QString::fromUtf8("Doc & [*] %1 \xF0\x9F\x98\x80").arg(i + 1);
        Window *window = open(names.last(), false);
        window->setWindowModified(i % 2 == 0);
        RegisterMainWindow(window);
        SetLastActiveMainWindow(window);
    }
    // Each window was made the last active one as it was registered, so this moves the mark from
    // the eleventh back to the third.
    SetLastActiveMainWindow(windows[2].get());
    RebuildWindowMenu(true);
    RebuildWindowMenu(true); // twice in a row: the same entries, no duplicates
    entries = windowEntries();
    ASSERT_EQ(entries.size(), 11);
    const QStringList shortcuts{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6",
                                "Ctrl+7", "Ctrl+8", "Ctrl+9", "Ctrl+0", ""};
    for (int i = 0; i < 11; ++i) {
        QString caption = names[i];
        caption.replace("&", "&&");
        EXPECT_EQ(entries[i].caption, caption) << i;
        EXPECT_EQ(entries[i].shortcut, shortcuts[i]) << i;
        EXPECT_EQ(entries[i].checked, i == 2) << i;
        EXPECT_TRUE(entries[i].enabled) << i;
    }
    QList<MNU_WindowItem *> items;
    for (QAction *action : MainMenuBar::Instance().LookupMenu("WindowMenu")->actions())
        if (auto *item = qobject_cast<MNU_WindowItem *>(action))
            items << item;
    EXPECT_EQ(items[4]->objectName(), "WindowWindowSelection");
    EXPECT_EQ(items[4]->property("Index").toInt(), 4);
    EXPECT_EQ(items[4]->Window(), windows[4].get());
    EXPECT_TRUE(items[4]->isCheckable()) << "so that the mark shows";
    EXPECT_EQ(MainMenuBar::Instance().EntryForShortcut(QKeySequence("Ctrl+0")), items[9]);

    // A modal dialog in front: the same entries, disabled, the mark kept.
    RebuildWindowMenu(false);
    entries = windowEntries();
    ASSERT_EQ(entries.size(), 11);
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_TRUE(entries[2].checked);

    // The second window goes, then the first is activated: shortcuts follow the positions.
    UnregisterMainWindow(windows[1].get());
    UnregisterMainWindow(windows[1].get()); // not listed any more: nothing changes
    SetLastActiveMainWindow(windows[0].get());
    RebuildWindowMenu(true);
    entries = windowEntries();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_TRUE(entries[0].checked);
    EXPECT_FALSE(entries[1].checked);
    // The third window has moved up to index 1 and takes Ctrl+2, and the eleventh, which had no
    // shortcut, becomes the tenth and gets Ctrl+0.
    EXPECT_EQ(entries[1].caption, QString(names[2]).replace("&", "&&"));
    EXPECT_EQ(entries[1].shortcut, "Ctrl+2");
    EXPECT_EQ(entries[9].shortcut, "Ctrl+0");

    // A destroyed window drops out; the fixed items were never touched.
    windows[0].reset();
    // The window was destroyed without being unregistered: the list loses it by itself, going from
    // ten entries to nine, and the last active window becomes null.
    EXPECT_EQ(LastActiveMainWindow(), nullptr);
    RebuildWindowMenu(true);
    EXPECT_EQ(windowEntries().size(), 9);
    QStringList fixed;
    for (QAction *action : MainMenuBar::Instance().LookupMenu("WindowMenu")->actions())
        if (!qobject_cast<MNU_WindowItem *>(action))
            fixed << action->objectName();
    EXPECT_EQ(fixed, QStringList({"WindowMinimize", "WindowZoom", "WindowTileWindows", "UntitledSeparator8",
                                  "WindowCharacterChart", "UntitledSeparator2"}));
}

TEST_F(WindowListTest, AltHeldAtACloseClosesTheOtherVisibleWindowsBackMostFirst)
{
    Wnd_Basic::SetBasicWindowClosing([](QWidget *closing) { BasicWindowClosing(closing); });
    Window *hidden = open("hidden");
    hidden->hide();
    open("back");
    open("middle");
    Window *front = open("front");
    QAction *close = MainMenuBar::Instance().Lookup("FileClose");
    // Set by hand so that the test can see what resets it: a plain close leaves the text alone, a
    // close-all puts back Close.
    close->setText("&Close All");

    // Without Alt only the window itself closes.
    Window *plain = open("plain");
    plain->close();
    EXPECT_EQ(closes, QStringList{"plain"});
    EXPECT_EQ(close->text(), "&Close All");

    closes.clear();
    sendAlt(true);
    front->close();
    sendAlt(false);
    EXPECT_EQ(closes, QStringList({"front", "back", "middle"})) << "each window closes once, back-most first";
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(WindowRegistry::Windows().contains(hidden)) << "a hidden window is left alone";
    EXPECT_EQ(close->text(), "Close");
    EXPECT_FALSE(WindowRegistry::gClosingAllWindows);
}

TEST_F(WindowListTest, CloseAllLeavesOutTheClosingWindowByIdentityNotByItsPlace)
{
    // The closing window stands behind another: the front one closes as well, the closing one is
    // not closed a second time, and one that refuses stays open.
    Wnd_Basic::SetBasicWindowClosing([](QWidget *closing) { BasicWindowClosing(closing); });
    Window *closing = open("closing");
    Window *stubborn = open("stubborn");
    // Stubborn stands between the other two, so its refusal comes before the turn of front and
    // shows that it does not stop the rest.
    stubborn->refuse = true;
    open("front");
    ASSERT_EQ(WindowRegistry::FrontWindow(), windows.back().get());

    sendAlt(true);
    closing->close();
    sendAlt(false);
    EXPECT_EQ(closes, QStringList({"closing", "front"}));
    EXPECT_TRUE(stubborn->isVisible());
}

TEST_F(WindowListTest, CascadeKeepsTheStackingOrderAndSkipsHiddenWindows)
{
    Window *back = open("back");
    Window *hidden = open("hidden");
    hidden->setGeometry(300, 310, 200, 100);
    hidden->hide();
    Window *middle = open("middle");
    Window *front = open("front");

    CascadeWindows();
    // Each visible window goes 10 right and 20 down from the one behind it, starting at (5, 45).
    // Hidden stands second but uses up no step, so middle gets (15, 65).
    EXPECT_EQ(back->geometry().topLeft(), QPoint(5, 45));
    EXPECT_EQ(middle->geometry().topLeft(), QPoint(15, 65));
    EXPECT_EQ(front->geometry().topLeft(), QPoint(25, 85));
    EXPECT_EQ(front->size(), QSize(200, 100)) << "sizes stay";
    EXPECT_EQ(hidden->geometry().topLeft(), QPoint(300, 310));
    EXPECT_FALSE(hidden->isVisible());
    const QList<QWidget *> order = WindowRegistry::Windows();
    EXPECT_LT(order.indexOf(front), order.indexOf(middle));
    EXPECT_LT(order.indexOf(middle), order.indexOf(back));
}

TEST(M_WindowList, PointsAgainstScreensCountEdgesAsInside)
{
    const QList<QRect> available{QRect(0, 0, 1920, 1040)};
    struct Case {
        qint64 x, y;
        bool on;
    };
    // A QRect 1920 wide at 0 ends at pixel 1919, yet 1920 counts as inside and 1921 does not; the
    // same holds for 1040 and 1041 downwards.
    const Case cases[] = {
        {0, 0, true}, {1920, 1040, true}, {1921, 10, false}, {10, 1041, false}, {-1, 10, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PointIsOnScreen(c.x, c.y, available), c.on) << c.x << "," << c.y;
    EXPECT_FALSE(PointIsOnScreen(10, 10, {}));
    EXPECT_TRUE(PointIsOnScreen(2000, 10, {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1920, 1040)}));

    // Whole bounds; a shared edge belongs to the lower index.
    const QList<QRect> bounds{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    EXPECT_EQ(ScreenIndexForPoint(1920, 100, bounds), 0);
    EXPECT_EQ(ScreenIndexForPoint(1921, 100, bounds), 1);
    EXPECT_EQ(ScreenIndexForPoint(5000, 100, bounds), -1);
    EXPECT_EQ(ScreenIndexForPoint(0, 0, {}), -1);
    // Inside the bounds, outside the available area (a task bar).
    EXPECT_EQ(ScreenIndexForPoint(10, 1060, bounds), 0);
    EXPECT_FALSE(PointIsOnScreen(10, 1060, available));

    // The live screens: the offscreen platform has one.
    const QList<Screen> screens = Screens();
    ASSERT_FALSE(screens.isEmpty());
    const QRect first = screens.first().Bounds;
    // right() is the last pixel inside, so one more is the edge itself and still belongs to this
    // screen.
    EXPECT_EQ(ScreenForPoint(first.right() + 1, first.bottom() + 1), QGuiApplication::screens().first());
    EXPECT_EQ(ScreenForPoint(first.right() + 100000, 0), nullptr);
    EXPECT_TRUE(PointIsOnScreen(screens.first().Available.x(), screens.first().Available.y()));

    // The arguments go top, left, height, width, while QRect takes left, top, width, height.
    EXPECT_EQ(NewRect(10, 20, 30, 40), QRect(20, 10, 40, 30));
}
