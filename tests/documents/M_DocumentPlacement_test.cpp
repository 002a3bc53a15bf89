/*
 * Checks how a window's rectangle is fitted to the screens. Place combines a document's stored
 * numbers with the window's current rectangle, KeepFrameOnScreen shifts a frame, title bar
 * included, and Screens lists the real screens. The first two take the screens as an argument, so
 * their tests run tables of invented layouts; the last test needs a running QGuiApplication with a
 * primary screen.
 */
#include "documents/M_DocumentPlacement.h"
#include "documents/PattwickDocument.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using M_DocumentPlacement::Screen;

TEST(M_DocumentPlacement, StoredGeometryAgainstTheScreens)
{
    const Screen hd{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}};
    // A screen of 2560 x 1440 pixels at a scale of 2 is 1280 x 720 in Qt's coordinates; its
    // available area starts 100 to the right, also in those coordinates.
    const Screen scaled{{1920, 0, 1280, 720}, {2020, 0, 1180, 720}};
    // No case stores the position (300, 200), so finding it in a result means the stored position
    // was absent or rejected. Size is settled separately: a stored 500 x 900 against this 735 x
    // 670 gives 735 x 900, the larger of each.
    const QRect current(300, 200, 735, 670);
    struct Case {
        const char *what;
        QList<Screen> screens;
        // An empty optional stands for a number the document does not store; the window's current
        // value then stays.
        std::optional<int> left, top, width, height;
        QRect expected;
    };
    // The available area of hd starts at y = 40. A stored top of 35 is accepted and moved to 40,
    // while 10 is rejected outright, so the test points lie somewhat below the stored top.
    const Case cases[] = {
        {"a stored size never shrinks", {hd}, 100, 100, 500, 900, {100, 100, 735, 900}},
        {"only the top-left test point is on the screen; no screen holds (-5, 100)",
         {hd},
         -5,
         100,
         735,
         670,
         {300, 200, 735, 670}},
        {"only the top-right test point is on the screen", {hd}, -700, 100, 735, 670, {300, 200, 735, 670}},
        {"both test points off the screen", {hd}, 3000, 100, 735, 670, {300, 200, 735, 670}},
        {"above the available area: moved down to it", {hd}, 50, 35, 735, 670, {50, 40, 735, 670}},
        {"both test points above the available area", {hd}, 50, 10, 735, 670, {300, 200, 735, 670}},
        {"the right edge counts as on the screen", {hd}, 1910, 100, 735, 670, {1910, 100, 735, 670}},
        {"on the second screen", {hd, scaled}, 2500, 300, 735, 670, {2500, 300, 735, 670}},
        {"left of the scaled screen's available area: moved to its left edge, unscaled",
         {hd, scaled},
         1990,
         300,
         735,
         670,
         {2020, 300, 735, 670}},
        {"no stored position keeps the window's", {hd}, {}, {}, 800, {}, {300, 200, 800, 670}},
    };
    for (const Case &c : cases) {
        // A fresh document for each case, so no stored number carries over from the one before.
        PattwickDocument d;
        d.Left = c.left;
        d.Top = c.top;
        d.Width = c.width;
        d.Height = c.height;
        EXPECT_EQ(M_DocumentPlacement::Place(current, d, c.screens), c.expected) << c.what;
    }
}

// A stored place at the top of the screen keeps the client area there; the title bar above it
// was out of reach until the frame was moved down.
TEST(M_DocumentPlacement, TheFrameOfAShownWindowStaysInReach)
{
    const Screen hd{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}};
    const Screen bare{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}};
    const Screen second{{1920, 0, 1280, 720}, {2020, 0, 1180, 720}};
    struct Case {
        const char *what;
        QList<Screen> screens;
        QRect frame;
        QPoint client;
        QPoint expected;
    };
    // The client point decides whether a screen applies: (-1, -39) lies on none, yet that frame
    // moves to (0, 0) because its client is on one. Left and top are each raised to the available
    // area's edge, as (2000, -20) becomes (2020, 0).
    const Case cases[] = {
        {"the client at the screen's top-left: title and menu bars above it",
         {bare},
         {-1, -39, 737, 710},
         {0, 0},
         {0, 0}},
        {"the client at the available area's top", {hd}, {-1, 1, 737, 710}, {0, 40}, {0, 40}},
        {"well inside", {hd}, {199, 111, 737, 710}, {200, 150}, {199, 111}},
        {"the right and bottom edges are not limited", {bare}, {899, 600, 737, 710}, {900, 639}, {899, 600}},
        {"the second screen's available area", {hd, second}, {2000, -20, 737, 710}, {2021, 19}, {2020, 0}},
        {"the client on no screen", {hd}, {-5000, -39, 737, 710}, {-4999, 0}, {-5000, -39}},
    };
    for (const Case &c : cases) {
        // The frame is moved, never resized.
        EXPECT_EQ(M_DocumentPlacement::KeepFrameOnScreen(c.frame, c.client, c.screens),
                  QRect(c.expected, c.frame.size()))
            << c.what;
    }
}

TEST(M_DocumentPlacement, TheScreensAreQtsLogicalOnes)
{
    const QList<Screen> screens = M_DocumentPlacement::Screens();
    ASSERT_EQ(screens.size(), QGuiApplication::screens().size());
    // The primary screen has to come first in the list.
    EXPECT_EQ(screens.constFirst().Bounds, QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(screens.constFirst().Available, QGuiApplication::primaryScreen()->availableGeometry());
}
