/*
 * Takes a Wnd_Basic subclass through opening, zooming, menu commands and closing. The subclass
 * logs its Open and Close hooks, and the fixture shows it at a known frame before each test body
 * runs. The recorded frame is the one a second zoom returns to: it follows moves made by the
 * window system, but not a resize by the program or maximizing. State and geometry can arrive
 * later than the call that asks for them, so the tests process events before they compare.
 */
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "widgets/Wnd_Basic.h"

#include <QAction>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace
{

class Window : public Wnd_Basic
{
public:
    QStringList log;
    QRect frameAtOpen;
    QString zoomTextSeen;

protected:
    void Open() override
    {
        // Copied inside the hook, so the test can tell that the frame was recorded before Open
        // ran.
        frameAtOpen = RecordedFrame();
        log << (HelpTagsEnabled() ? "open, tags on" : "open, tags off");
    }
    void EnableMenuItems() override { zoomTextSeen = MainMenuBar::Instance().Lookup("WindowZoom")->text(); }
    void Close() override { log << "close"; }
};

class WndBasicTest : public ::testing::Test
{
protected:
    WndBasicTest()
    {
        window.setGeometry(frame);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The callback is static and would outlive the test, while the tests install lambdas that
    // refer to the fixture or to a local window.
    ~WndBasicTest() override { Wnd_Basic::SetBasicWindowClosing({}); }

    void zoomAndWait(bool maximized)
    {
        window.DoWindowZoom();
        // Waits for the state first; the geometry may follow it, so the remaining events are
        // drained before a caller compares frames.
        QTRY_COMPARE(window.isMaximized(), maximized);
        drainEvents(); // the window system's frame events
    }

    const QRect frame{100, 120, 300, 200};
    Window window;
};

} // namespace

TEST_F(WndBasicTest, OpenRecordsTheFrameBeforeTheWindowsOwnOpen)
{
    EXPECT_EQ(window.frameAtOpen, frame);
    EXPECT_EQ(window.log, QStringList{"open, tags on"});
    EXPECT_EQ(window.WindowZoomCaption(), "Zoom");
}

TEST_F(WndBasicTest, ZoomAndZoomAgainReturnsToTheEarlierFrame)
{
    // The second round shows that the first one left the recorded frame intact and the window
    // ready to zoom again.
    for (int round = 0; round < 2; ++round) {
        zoomAndWait(true);
        EXPECT_EQ(window.WindowZoomCaption(), "Restore");
        EXPECT_NE(window.geometry(), frame);
        zoomAndWait(false);
        EXPECT_EQ(window.geometry(), frame) << round;
        EXPECT_EQ(window.WindowZoomCaption(), "Zoom");
        EXPECT_EQ(window.RecordedFrame(), frame);
    }
}

TEST_F(WndBasicTest, TheUsersNewFrameIsTheOneToReturnTo)
{
    // The window system moves and resizes the window, as a user's drag does.
    const QRect dragged(150, 160, 320, 240);
    window.windowHandle()->setGeometry(dragged);
    QTRY_COMPARE(window.geometry(), dragged);
    QTRY_COMPARE(window.RecordedFrame(), dragged);

    // A size set by the program is no user's resize: nothing is recorded.
    window.resize(330, 250);
    QTRY_COMPARE(window.size(), QSize(330, 250));
    drainEvents();
    EXPECT_EQ(window.RecordedFrame(), dragged);
    // Back to the dragged size, so the zoom starts from a window that matches its recorded frame.
    window.resize(dragged.size());

    zoomAndWait(true);
    zoomAndWait(false);
    EXPECT_EQ(window.geometry(), dragged);
}

TEST_F(WndBasicTest, MaximizedByTheWindowSystemZoomsBackToTheOrdinaryFrame)
{
    // Here the new geometry arrives before the new state.
    window.windowHandle()->showMaximized();
    QTRY_VERIFY(window.isMaximized());
    drainEvents();
    EXPECT_EQ(window.WindowZoomCaption(), "Restore");
    // Maximizing from outside must not be taken for a user's new frame, or the zoom below would
    // have nothing smaller to return to.
    EXPECT_EQ(window.RecordedFrame(), frame);
    zoomAndWait(false);
    EXPECT_EQ(window.geometry(), frame);
}

TEST_F(WndBasicTest, MenuCommandsAreHandledAndTheZoomCaptionIsZoomOrRestore)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction *zoom = MainMenuBar::Instance().Lookup("WindowZoom");
    // Fatal, because the pointer is used below.
    ASSERT_NE(zoom, nullptr);

    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(zoom->text(), "Zoom");
    EXPECT_TRUE(MenuDispatch::DispatchFrom(&window, "WindowZoom"));
    QTRY_VERIFY(window.isMaximized());
    // Enabling runs again so that the item takes its text from the window's new state.
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(zoom->text(), "Restore");
    EXPECT_EQ(window.zoomTextSeen, "Restore"); // the window's own enabling runs after

    EXPECT_TRUE(MenuDispatch::DispatchFrom(&window, "WindowMinimize"));
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(MenuDispatch::DispatchFrom(&window, "FileClose"));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WndBasicTest, ClosingRunsTheWindowsCloseThenTheCloseAllCheck)
{
    Wnd_Basic::SetBasicWindowClosing([this](QWidget *closing) {
        EXPECT_EQ(closing, &window);
        window.log << "close-all check";
    });
    window.close();
    // The callback comes after the window's own Close, so it sees a window that has finished its
    // closing work.
    EXPECT_EQ(window.log, QStringList({"open, tags on", "close", "close-all check"}));

    // Windows closed by a close-all start no close-all of their own.
    Window other;
    other.show();
    // The flag is global, so it is set only around this one close and reset before the log is
    // checked. Close itself must still run.
    WindowRegistry::gClosingAllWindows = true;
    Wnd_Basic::SetBasicWindowClosing([&other](QWidget *) { other.log << "close-all check"; });
    other.close();
    WindowRegistry::gClosingAllWindows = false;
    EXPECT_EQ(other.log, QStringList({"open, tags on", "close"}));
}
