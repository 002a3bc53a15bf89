#include "mainwindow/M_LockAnchoring.h"
#include "mainwindow/M_MainWindowLayout.h"

#include <gtest/gtest.h>

using M_LockAnchoring::Anchor;
using M_LockAnchoring::Locks;

TEST(M_LockAnchoring, EachCombinationOfLocksFollowsItsEdges)
{
    const QRect frame(10, 20, 100, 50);
    const QSize from(400, 300);
    const QSize to(460, 280); // 60 wider, 20 lower
    struct Case {
        const char *name;
        Locks locks;
        QRect expected;
    };
    const Case cases[] = {
        {"none", {false, false, false, false}, QRect(10, 20, 100, 50)},
        {"left top", {true, true, false, false}, QRect(10, 20, 100, 50)},
        {"right", {false, false, true, false}, QRect(70, 20, 100, 50)},
        {"left right", {true, false, true, false}, QRect(10, 20, 160, 50)},
        {"bottom", {false, false, false, true}, QRect(10, 0, 100, 50)},
        {"top bottom", {false, true, false, true}, QRect(10, 20, 100, 30)},
        {"all four", {true, true, true, true}, QRect(10, 20, 160, 30)},
        {"right bottom", {false, false, true, true}, QRect(70, 0, 100, 50)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Anchor(frame, c.locks, from, to), c.expected) << c.name;
}

TEST(M_LockAnchoring, GoingBackToTheSizeGivesTheFrameBack)
{
    // Anchoring counts only the change of size, so a round trip through the minimum size leaves
    // every designed control where it was.
    const QSize designed = M_MainWindowLayout::kWindowSize;
    const QSize smallest = M_MainWindowLayout::kMinimumSize;
    for (const auto &c : M_MainWindowLayout::Controls()) {
        const QRect there = Anchor(c.Frame, c.Locks, designed, smallest);
        EXPECT_GE(there.width(), 0) << c.Name.toStdString();
        // The bar between the pattern fields is locked to the window's top and bottom; the
        // window keeps it as tall as the search field instead.
        if (c.Name != "sptrBetweenPatterns") {
            EXPECT_GE(there.height(), 0) << c.Name.toStdString();
        }
        EXPECT_EQ(Anchor(there, c.Locks, smallest, designed), c.Frame) << c.Name.toStdString();
    }
}
