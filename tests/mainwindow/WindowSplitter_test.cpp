#include "mainwindow/WindowSplitter.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

// A parent whose contents start 20 below its top, like a window under its menu bar.
struct Fixture {
    QWidget parent;
    WindowSplitter *bar;
    QWidget *resizedBefore, *movedBefore, *resizedAfter, *movedAfter, *bystander;

    Fixture()
    {
        parent.setContentsMargins(0, 20, 0, 0);
        parent.resize(300, 420); // contents 300 x 400
        bar = new WindowSplitter(&parent);
        bar->setGeometry(50, 220, 200, 10); // 200 below the contents' top
        resizedBefore = child(10, 30, 280, 180);
        movedBefore = child(10, 200, 50, 15);
        resizedAfter = child(10, 240, 280, 150);
        movedAfter = child(10, 235, 50, 5);
        bystander = child(10, 400, 50, 10);
        bar->AddControl(resizedBefore, true, true);
        bar->AddControl(movedBefore, true, false);
        bar->AddControl(resizedAfter, false, true);
        bar->AddControl(movedAfter, false, false);
        bar->MinBeforeArea = 100;
        bar->MinAfterArea = 120;
        parent.show();
    }
    QWidget *child(int x, int y, int w, int h)
    {
        auto *c = new QWidget(&parent);
        c->setGeometry(x, y, w, h);
        return c;
    }
    void drag(int dy)
    {
        const QPoint start(100, 5);
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        QTest::mouseMove(bar, start + QPoint(0, dy));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(0, dy));
    }
};

} // namespace

TEST(WindowSplitter, ADragMovesAndResizesExactlyTheRegisteredControls)
{
    Fixture f;
    QSignalSpy moved(f.bar, &WindowSplitter::SplitterMoved);
    f.drag(20);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 20);
    EXPECT_EQ(f.bar->geometry(), QRect(50, 240, 200, 10));
    EXPECT_EQ(f.resizedBefore->geometry(), QRect(10, 30, 280, 200));
    EXPECT_EQ(f.movedBefore->geometry(), QRect(10, 220, 50, 15));
    EXPECT_EQ(f.resizedAfter->geometry(), QRect(10, 260, 280, 130));
    EXPECT_EQ(f.movedAfter->geometry(), QRect(10, 255, 50, 5));
    EXPECT_EQ(f.bystander->geometry(), QRect(10, 400, 50, 10));

    // Moving the bar by code moves nothing else and reports nothing.
    f.bar->move(50, 100);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(f.resizedBefore->geometry(), QRect(10, 30, 280, 200));
}

TEST(WindowSplitter, ADragNeverLeavesLessThanTheMinimumAreas)
{
    Fixture f;
    // Contents 400 high: the bar's top stays within 100 .. 400 - 120 - 10 = 270.
    f.drag(-500);
    EXPECT_EQ(f.bar->y() - 20, 100);
    f.drag(500);
    EXPECT_EQ(f.bar->y() - 20, 270);
    EXPECT_EQ(f.resizedAfter->geometry().bottom(), 389); // its bottom edge never moves

    // A bar already inside a minimum area may move out of it, never further in.
    f.bar->move(50, 20 + 60);
    QSignalSpy moved(f.bar, &WindowSplitter::SplitterMoved);
    f.drag(-10);
    EXPECT_EQ(moved.size(), 0);
    EXPECT_EQ(f.bar->y() - 20, 60);
    f.drag(15);
    EXPECT_EQ(f.bar->y() - 20, 75);
}

TEST(WindowSplitter, ATallBarIsDraggedSideways)
{
    QWidget parent;
    parent.resize(400, 100);
    auto *bar = new WindowSplitter(&parent);
    bar->setGeometry(150, 10, 16, 60);
    auto *left = new QWidget(&parent);
    left->setGeometry(10, 10, 140, 60);
    bar->AddControl(left, true, true);
    parent.show();
    QSignalSpy moved(bar, &WindowSplitter::SplitterMoved);
    EXPECT_EQ(bar->DragBy(-30), -30);
    EXPECT_EQ(bar->x(), 120);
    EXPECT_EQ(left->width(), 110);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), -30);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 0);
}

// The grip (three lines 3 apart, 7 across) keeps to the longest part of the bar no label lies
// under, when it fits there.
TEST(WindowSplitter, TheGripKeepsClearOfLabelsUnderTheBar)
{
    struct Case {
        int thickness;
        QList<std::pair<int, int>> covered;
        int centre;
    };
    const Case cases[] = {
        {14, {}, 6},
        {14, {{7, 22}}, 3},         // the output bar over the replaced text's statistics
        {14, {{11, 26}}, 5},        // the bar below the patterns over the source's statistics
        {14, {{-5, 3}}, 8},         // a label reaching in from above
        {14, {{3, 6}, {9, 11}}, 6}, // no run of 7: the middle
        {14, {{0, 14}}, 6},
        {14, {{0, 1}, {9, 30}}, 4}, // the run from 1 to 9
        {16, {}, 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WindowSplitter::GripCentre(c.thickness, c.covered), c.centre)
            << c.thickness << " " << c.covered.size() << " spans, first "
            << (c.covered.isEmpty() ? 0 : c.covered.constFirst().first);
    }
}
