#include "mainwindow/LB_Special.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LayoutGeometry.h"
#include "mainwindow/M_MainWindowLayout.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/WindowSplitter.h"
#include "mainwindow/Wnd_Main.h"
#include "platform/Clock.h"
#include "widgets/AKCore.h"
#include "widgets/AKTask.h"

#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace
{

constexpr double kSecond = 1e6;

class TestWindow : public Wnd_Main
{
public:
    int switches = 0;
    // Runs when the window's share of a bar's move begins: the bar has moved what it carries.
    std::function<void()> onShare;
    std::function<void()> onRelayout;

protected:
    void pSwitchMode(int mode) override
    {
        ++switches;
        Wnd_Main::pSwitchMode(mode);
    }
    void pDoMoveAfterPatternSplitter(int delta) override
    {
        if (onShare)
            onShare();
        Wnd_Main::pDoMoveAfterPatternSplitter(delta);
    }
    void pDoMoveMatchListSplitter(int delta) override
    {
        if (onShare)
            onShare();
        Wnd_Main::pDoMoveMatchListSplitter(delta);
    }
    void pDoMoveOutputSplitter(int delta) override
    {
        if (onShare)
            onShare();
        Wnd_Main::pDoMoveOutputSplitter(delta);
    }
    void pAfterResize() override
    {
        if (onRelayout)
            onRelayout();
        Wnd_Main::pAfterResize();
    }
};

using Frames = QMap<QString, QRect>;

Frames frames(Wnd_Main *w)
{
    Frames result;
    for (const auto &entry : M_MainWindowLayout::Controls()) {
        QWidget *c = entry.Index >= 0 ? w->btnMode(entry.Index)
                                     : w->findChild<QWidget *>(entry.Name, Qt::FindDirectChildrenOnly);
        result.insert(entry.Name + (entry.Index >= 0 ? QString::number(entry.Index) : QString()),
                      w->ClientGeometry(c));
    }
    return result;
}

// The controls whose frame differs, with the new frame.
Frames changed(const Frames &before, const Frames &after)
{
    Frames result;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            result.insert(it.key(), it.value());
    }
    return result;
}

std::string describe(const Frames &f)
{
    std::string s;
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
        const QRect r = it.value();
        s += it.key().toStdString() + QStringLiteral(" (%1,%2 %3x%4); ")
                                          .arg(r.left())
                                          .arg(r.top())
                                          .arg(r.width())
                                          .arg(r.height())
                                          .toStdString();
    }
    return s;
}

// The controls of two windows that should have come to the same layout, those that differ named.
void expectSameFrames(Wnd_Main *expected, Wnd_Main *actual, const std::string &what)
{
    const Frames differ = changed(frames(expected), frames(actual));
    EXPECT_TRUE(differ.isEmpty()) << what << ": " << describe(differ);
}

void drag(WindowSplitter *bar, int by)
{
    const QPoint start = bar->rect().center();
    const QPoint to = start + (bar->IsHorizontal() ? QPoint(0, by) : QPoint(by, 0));
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

const char *const kReplaceOnly[] = {"fldReplace",          "stxtReplace",      "sptrBetweenPatterns",
                                    "sptrBetweenOutput",   "fldReplaced",      "stxtReplaced",
                                    "bbInsertReplaceMenu", "stxtReplacedStats"};

class WndMainResizeTest : public MainWindowFixture<TestWindow>
{
protected:
    TestWindow *open()
    {
        return openActive();
    }

    // With the fake clock the kit moves only when a test advances it.
    void animate(double seconds)
    {
        clock.AdvanceMicroseconds(seconds * kSecond);
        AKCore::Tick();
    }
    // Waits for the switch timer's tick, and starts the switch's moves.
    void untilSwitch(TestWindow *w, int count)
    {
        QTRY_COMPARE(w->switches, count);
        AKCore::Tick();
    }

    Clock::FakeClock clock;
};

bool replaceOnlyShown(Wnd_Main *w, bool shown)
{
    bool all = true;
    for (const char *name : kReplaceOnly) {
        const bool visible = w->findChild<QWidget *>(QString::fromLatin1(name))->isVisible();
        EXPECT_EQ(visible, shown) << name;
        all = all && visible == shown;
    }
    return all;
}

} // namespace

TEST_F(WndMainResizeTest, OpeningLaysTheWindowOut)
{
    TestWindow *w = open();
    const Frames f = frames(w);
    EXPECT_EQ(f["stxtSource"].top(), 134);
    EXPECT_EQ(f["stxtMatches"].top(), 464);
    EXPECT_EQ(f["sptrBeforeMatchList"].top(), 448);
    EXPECT_EQ(f["btnOptions"].left(), 647);
    EXPECT_EQ(f["btnMode0"].left(), 277);
    EXPECT_EQ(f["btnMode1"].left(), 367);
    EXPECT_EQ(f["fldSource"], QRect(24, 152, 693, 270));
    // The bar between the source and the replaced text is hidden with the replaced text.
    EXPECT_TRUE(w->sptrBetweenOutput->isHidden());
}

TEST_F(WndMainResizeTest, DraggingASplitterBy20MovesExactlyTheRegisteredControls)
{
    struct Case {
        const char *bar;
        int by;
        Frames atMove; // what the bar itself changed before the window's share of the move
        Frames after;  // what the move and the relayout changed in all
    };
    const Case cases[] = {
        {"sptrAfterPatterns",
         20,
         {{"sptrAfterPatterns", {233, 143, 270, 14}},
          {"fldSearch", {24, 65, 693, 76}},
          {"fldReplace", {376, 65, 341, 76}},
          {"sptrBetweenPatterns", {362, 65, 16, 76}},
          {"stxtSource", {24, 154, 100, 15}},
          {"stxtSourceStats", {118, 154, 596, 15}}},
         {{"sptrAfterPatterns", {233, 143, 270, 14}},
          {"fldSearch", {24, 65, 693, 76}},
          {"fldReplace", {376, 65, 341, 76}},
          {"sptrBetweenPatterns", {362, 65, 16, 76}},
          {"stxtSource", {24, 154, 100, 15}},
          {"stxtSourceStats", {118, 154, 596, 15}},
          {"fldSource", {24, 172, 693, 250}}}},
        {"sptrBeforeMatchList",
         -20,
         {{"sptrBeforeMatchList", {233, 428, 270, 14}},
          {"rrOutput", {-1000, 21, 5, 393}},
          {"stxtMatches", {22, 444, 100, 15}}},
         {{"sptrBeforeMatchList", {233, 428, 270, 14}},
          {"rrOutput", {-1000, 21, 5, 393}},
          {"stxtMatches", {22, 444, 100, 15}},
          {"lbMatchList", {22, 462, 693, 141}},
          {"fldSource", {24, 152, 693, 250}},
          {"fldReplaced", {-1000, 283, 693, 119}},
          {"stxtReplaced", {24, 265, 100, 15}},
          {"stxtReplacedStats", {118, 265, 597, 15}},
          {"sptrBetweenOutput", {-1000, 404, 270, 14}}}},
    };
    for (const Case &c : cases) {
        TestWindow *w = open();
        const Frames before = frames(w);
        Frames atMove;
        w->onShare = [&] { atMove = frames(w); };
        drag(w->findChild<WindowSplitter *>(c.bar), c.by);
        EXPECT_EQ(changed(before, atMove), c.atMove) << c.bar << ": " << describe(changed(before, atMove));
        EXPECT_EQ(changed(before, frames(w)), c.after)
            << c.bar << ": " << describe(changed(before, frames(w)));
        w->close();
    }
}

TEST_F(WndMainResizeTest, ADragNeverLeavesLessThanTheMinimumAreas)
{
    TestWindow *w = open();
    // The bar keeps out of its minimum areas (one that stands in one only moves out), and the
    // window's share leaves every field its least height.
    const auto dragAndCheck = [w](WindowSplitter *bar, int by, bool replace) {
        const std::string what = bar->objectName().toStdString() + " by " + std::to_string(by);
        const int start = w->ClientGeometry(bar).top();
        int atMove = start;
        w->onShare = [&] { atMove = w->ClientGeometry(bar).top(); };
        drag(bar, by);
        w->onShare = nullptr;
        const int lowest = bar->MinBeforeArea;
        const int highest = w->ClientSize().height() - bar->MinAfterArea - bar->height();
        EXPECT_GE(atMove, std::min(lowest, start)) << what;
        EXPECT_LE(atMove, std::max(highest, start)) << what;
        EXPECT_GE(w->ClientGeometry(w->fldSearch).height(), 56) << what;
        EXPECT_GE(w->ClientGeometry(w->fldSource).height(), replace ? 75 : 183) << what;
        EXPECT_GE(w->ClientGeometry(w->lbMatchList).height(), 75) << what;
        if (replace) {
            EXPECT_GE(w->ClientGeometry(w->fldReplaced).height(), 75) << what;
        }
    };
    for (const int by : {500, -500, 500, -500}) {
        dragAndCheck(w->sptrAfterPatterns, by, false);
        dragAndCheck(w->sptrBeforeMatchList, by, false);
    }
    w->btnMode(1)->Action();
    untilSwitch(w, 1);
    animate(1);
    ASSERT_TRUE(w->fldReplaced->isVisible());
    for (const int by : {-500, 500, -500, 500}) {
        for (WindowSplitter *bar : {w->sptrAfterPatterns, w->sptrBetweenOutput, w->sptrBeforeMatchList})
            dragAndCheck(bar, by, true);
    }
}

TEST_F(WndMainResizeTest, TheOutputBarIsHiddenAndIgnoredInTheSearchLayout)
{
    TestWindow *w = open();
    EXPECT_FALSE(w->sptrBetweenOutput->isVisible());
    const Frames before = frames(w);
    emit w->sptrBetweenOutput->SplitterMoved(0, -40);
    emit w->sptrBetweenOutput->SplitterMoved(0, 40);
    EXPECT_EQ(frames(w), before) << describe(changed(before, frames(w)));

    // After a trip through the replace layout it is hidden again.
    w->btnMode(1)->Action();
    untilSwitch(w, 1);
    animate(1);
    EXPECT_TRUE(w->sptrBetweenOutput->isVisible());
    w->btnMode(0)->Action();
    untilSwitch(w, 2);
    EXPECT_FALSE(w->sptrBetweenOutput->isVisible());
    animate(1);
    EXPECT_FALSE(w->sptrBetweenOutput->isVisible());
    EXPECT_EQ(w->ClientGeometry(w->sptrBetweenOutput).left(), -1000);
}

TEST_F(WndMainResizeTest, TheSwitchShowsTheReplaceControlsOnlyInReplaceModeAndAsksForItsSearch)
{
    TestWindow *w = open();
    // Two presses before the timer ticks: one switch, to the last layout asked for.
    w->btnMode(1)->Action();
    w->btnMode(0)->Action();
    EXPECT_EQ(w->switches, 0);
    untilSwitch(w, 1);
    QApplication::processEvents();
    EXPECT_EQ(w->switches, 1);
    EXPECT_EQ(w->Mode(), 0);
    EXPECT_FALSE(w->DoReplace());
    animate(1);
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    EXPECT_TRUE(w->tmrDispatch->isActive());
    replaceOnlyShown(w, false);

    // To the replace layout: the buttons and the mode at once, the controls at the end.
    w->pResetDispatch(Wnd_Main::DispatchMode::Idle);
    w->tmrDispatch->stop();
    w->btnMode(1)->Action();
    untilSwitch(w, 2);
    EXPECT_TRUE(w->DoReplace());
    EXPECT_TRUE(w->btnMode(1)->Value());
    EXPECT_FALSE(w->btnMode(0)->Value());
    replaceOnlyShown(w, false);
    animate(0.26); // the fields are there, the options button not yet
    EXPECT_EQ(w->ClientGeometry(w->fldSearch).width(), 338);
    replaceOnlyShown(w, false);
    EXPECT_FALSE(w->tmrDispatch->isActive());
    animate(0.05);
    replaceOnlyShown(w, true);
    EXPECT_EQ(w->ClientGeometry(w->fldReplaced).left(), 24);
    EXPECT_EQ(w->ClientGeometry(w->sptrBetweenOutput).left(), 233);
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::ReplaceOnly);
    EXPECT_TRUE(w->tmrDispatch->isActive());

    // Back to the search layout: hidden at once, and still after the end.
    w->btnMode(0)->Action();
    untilSwitch(w, 3);
    replaceOnlyShown(w, false);
    EXPECT_TRUE(w->btnMode(0)->Value());
    animate(1);
    replaceOnlyShown(w, false);
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);

    // A press on Search while a switch to Replace animates: that switch still ends by showing its
    // controls, but asks for the search the pressed mode wants; the next switch hides them again.
    w->btnMode(1)->Action();
    untilSwitch(w, 4);
    w->btnMode(0)->Action();
    animate(1);
    replaceOnlyShown(w, true);
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    untilSwitch(w, 5);
    replaceOnlyShown(w, false);
}

// The rules let a level bar reach over the top of the statistics label below it (in the replace
// layout at the default size, 7 of the output bar's 14 rows); its grip stays above the label.
TEST_F(WndMainResizeTest, TheBarsGripsKeepClearOfTheLabelsBelowThem)
{
    TestWindow *w = open();
    w->btnMode(1)->Action();
    untilSwitch(w, 1);
    animate(1);
    ASSERT_TRUE(w->fldReplaced->isVisible());
    const std::pair<WindowSplitter *, QWidget *> pairs[] = {{w->sptrAfterPatterns, w->stxtSourceStats},
                                                            {w->sptrBetweenOutput, w->stxtReplacedStats}};
    for (const auto &[bar, label] : pairs) {
        const QRect frame = w->ClientGeometry(bar);
        const QRect below = w->ClientGeometry(label);
        ASSERT_TRUE(frame.intersects(below)) << bar->objectName().toStdString();
        const QImage image = bar->grab().toImage();
        const QRgb grip = bar->palette().color(QPalette::Mid).rgb();
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(image.width() / 2, y) == grip)
                rows.append(frame.top() + y);
        }
        ASSERT_EQ(rows.size(), 3) << bar->objectName().toStdString();
        EXPECT_LT(rows.constLast(), below.top()) << bar->objectName().toStdString();
    }
}

TEST_F(WndMainResizeTest, TheSwitchCompletesAfterEveryMoveHasItsFinalFrame)
{
    TestWindow *w = open();
    QList<QRect> seen;
    w->onRelayout = [&] { seen << w->ClientGeometry(w->fldSearch) << w->ClientGeometry(w->fldSource); };
    w->btnMode(1)->Action();
    untilSwitch(w, 1);
    // The three moves end on one tick, the options button's handled first: the completion
    // still comes after the fields' final frames.
    animate(1);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(0), QRect(24, 65, 338, 56));
    EXPECT_EQ(seen.at(1), QRect(24, 152, 693, 123));
    EXPECT_TRUE(AKCore::TaskQueue().empty());
}

TEST_F(WndMainResizeTest, ClosingAWindowDuringTheSwitchLeavesNothingToAnimate)
{
    TestWindow *a = open();
    TestWindow *b = open();
    a->btnMode(1)->Action();
    b->btnMode(1)->Action();
    untilSwitch(a, 1);
    untilSwitch(b, 1);
    animate(0.1); // both half way
    ASSERT_EQ(AKCore::TaskQueue().size(), 6u);

    QPointer<TestWindow> gone(a);
    a->close();
    QTRY_VERIFY(gone.isNull());
    EXPECT_EQ(AKCore::TaskQueue().size(), 3u);
    for (const auto &task : AKCore::TaskQueue())
        EXPECT_TRUE(b->isAncestorOf(qobject_cast<QWidget *>(task->Item())));

    animate(1); // no frame and no completion reaches the closed window
    EXPECT_TRUE(AKCore::TaskQueue().empty());
    EXPECT_TRUE(b->fldReplaced->isVisible());
}

TEST_F(WndMainResizeTest, TheWindowsGeometryKeepsSignedValuesWhileTheWidgetStaysPut)
{
    TestWindow *w = open();
    LayoutGeometry &g = w->Geometry();
    g.SetHeight(Ctl::fldSearch, -5);
    EXPECT_EQ(g.Height(Ctl::fldSearch), -5);
    EXPECT_EQ(w->ClientGeometry(w->fldSearch), QRect(24, 65, 693, 0));
    g.SetTop(Ctl::fldSearch, 70); // the other values as written
    EXPECT_EQ(g.Height(Ctl::fldSearch), -5);
    // Moved by anything else, the widget reads as it stands.
    w->SetClientGeometry(w->fldSearch, QRect(24, 65, 693, 40));
    EXPECT_EQ(g.Height(Ctl::fldSearch), 40);
    EXPECT_EQ(g.Top(Ctl::fldSearch), 65);
    EXPECT_EQ(g.WindowWidth(), 735);
    EXPECT_EQ(g.Left(Ctl::btnMode1), 367);
}

TEST_F(WndMainResizeTest, ClosingAWindowBeforeItsSwitchStartsStartsNone)
{
    TestWindow *w = open();
    QPointer<TestWindow> gone(w);
    w->btnMode(1)->Action();
    w->close();
    QTRY_VERIFY(gone.isNull());
    EXPECT_TRUE(AKCore::TaskQueue().empty());
}

TEST_F(WndMainResizeTest, AResizeDuringTheSwitchEndsAsOneAfterIt)
{
    // The window's size goes through the window system and the kit's own timer gives the frames;
    // only the clock is the test's, so the resize lands half way through the moves.
    const auto resizeTo = [](TestWindow *w, const QSize &size) {
        w->SetScreenClientFrame(QRect(w->ScreenClientFrame().topLeft(), size));
        QTRY_COMPARE(w->ClientSize(), size);
    };
    const auto runFor = [this](double seconds) {
        for (double done = 0; done < seconds; done += 0.05) {
            clock.AdvanceMicroseconds(0.05 * kSecond);
            // The kit's next tick gives the frame of this moment (no timer: nothing moves).
            const QPointer<QTimer> timer = AKCore::SharedTimer();
            if (!timer)
                continue;
            QSignalSpy ticked(timer.data(), &QTimer::timeout);
            QTRY_VERIFY(!timer || ticked.count() > 0);
        }
    };
    const auto switchTo = [&](TestWindow *w, int mode, const std::function<void()> &halfWay) {
        const int before = w->switches;
        QTest::mouseClick(w->btnMode(mode), Qt::LeftButton);
        QTRY_COMPARE(w->switches, before + 1);
        runFor(0.1);
        ASSERT_FALSE(AKCore::TaskQueue().empty()) << "still moving";
        if (halfWay)
            halfWay();
        runFor(0.4);
        QTRY_VERIFY(AKCore::TaskQueue().empty());
    };
    const QSize start(735, 670), larger(900, 700), largest(1000, 760);
    for (const int mode : {1, 0}) {
        const std::string what = mode == 1 ? "to replace" : "to search";
        TestWindow *after = open();
        TestWindow *during = open();
        for (TestWindow *w : {after, during}) {
            ASSERT_EQ(w->ClientSize(), start);
            if (mode == 0)
                switchTo(w, 1, nullptr);
        }
        switchTo(after, mode, nullptr);
        resizeTo(after, larger);
        switchTo(during, mode, [&] { resizeTo(during, larger); });

        EXPECT_EQ(during->ClientGeometry(during->fldSource).right() + 1, larger.width() - 18) << what;
        expectSameFrames(after, during, what);
        // And they stay alike through later resizes.
        resizeTo(after, largest);
        resizeTo(during, largest);
        expectSameFrames(after, during, what);
        after->close();
        during->close();
    }
}

// Resizes inside the switch's moves, also after the fields have had their final frames but
// before the options button has, end like one resize after the switch. Each such resize used to
// count twice: the fields followed it by their lock flags and the completion fitted them again
// from the size the targets were worked out for.
TEST_F(WndMainResizeTest, SeveralResizesInsideTheSwitchEndAsOneAfterIt)
{
    const auto resizeTo = [](TestWindow *w, const QSize &size) {
        w->SetScreenClientFrame(QRect(w->ScreenClientFrame().topLeft(), size));
        QTRY_COMPARE(w->ClientSize(), size);
    };
    struct Resize {
        double at; // seconds after the moves started; the fields end at 0.25, the button at 0.3
        QSize size;
    };
    const QSize start(1000, 760);
    const QList<Resize> sequences[] = {
        {{0.1, {900, 760}}, {0.27, {800, 760}}},
        {{0.05, {950, 740}}, {0.26, {900, 720}}, {0.28, {800, 700}}},
        {{0.26, {900, 760}}, {0.28, {800, 760}}},
        {{0.1, {1100, 800}}, {0.27, {1200, 840}}},
        {{0.27, {900, 800}}, {0.29, {1100, 720}}},
        {{0.1, {900, 700}}, {0.26, {800, 760}}, {0.28, {1000, 760}}},
    };
    for (const int mode : {1, 0}) {
        for (const QList<Resize> &resizes : sequences) {
            const QSize last = resizes.constLast().size;
            const std::string what = std::string(mode == 1 ? "to replace" : "to search") + " ending at " +
                                     std::to_string(last.width()) + "x" + std::to_string(last.height());
            TestWindow *after = open();
            TestWindow *during = open();
            for (TestWindow *w : {after, during}) {
                resizeTo(w, start);
                if (mode == 0) {
                    w->btnMode(1)->Action();
                    untilSwitch(w, 1);
                    animate(1);
                }
            }
            after->btnMode(mode)->Action();
            untilSwitch(after, after->switches + 1);
            animate(1);
            resizeTo(after, last);

            during->btnMode(mode)->Action();
            untilSwitch(during, during->switches + 1);
            double done = 0;
            for (const Resize &r : resizes) {
                animate(r.at - done);
                done = r.at;
                ASSERT_FALSE(AKCore::TaskQueue().empty()) << what << ": still moving";
                resizeTo(during, r.size);
            }
            animate(1);
            ASSERT_TRUE(AKCore::TaskQueue().empty()) << what;

            EXPECT_EQ(during->ClientGeometry(during->fldSource).right() + 1, last.width() - 18) << what;
            expectSameFrames(after, during, what);
            // And they stay alike through a later resize.
            resizeTo(after, start);
            resizeTo(during, start);
            expectSameFrames(after, during, what);
            after->close();
            during->close();
        }
    }
}
