/*
 * Runs the animations of AKCore on a fake clock, so a test decides at what time each frame falls.
 * A task is queued with Run, started by a later Tick and moved on by the ones after it, and the
 * tests read the result from the target's geometry, the queue and the shared timer. Queue and
 * timer outlive a single test, so the fixture clears both when it ends. The last test does without
 * the fixture and lets the timer tick on the real event loop.
 */
#include "app/M_AppState.h"
#include "platform/Clock.h"
#include "platform/DialogSeams.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"
#include "widgets/AKCore.h"
#include "widgets/AKMoveTask.h"

#include <QEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <set>

namespace
{

constexpr double kSecond = 1e6;

class AKCoreTest : public ::testing::Test
{
protected:
    AKCoreTest()
    {
        clock.SetMicroseconds(5 * kSecond);
        control = new QWidget(&window);
        control->setGeometry(0, 0, 20, 10);
    }
    ~AKCoreTest() override
    {
        // Goes over a copy, since CancelTask takes entries out of the queue; the copy also keeps
        // each task alive during its call.
        for (const auto &task : std::vector(AKCore::TaskQueue()))
            AKCore::CancelTask(task.get());
        AKCore::StopTimer();
    }

    // Makes a task without queuing it. The counter is written through the pointer when the task
    // completes, so it must live until then.
    std::shared_ptr<AKMoveTask> moveTask(const QRect &to, double seconds, int *completions = nullptr)
    {
        auto task = AKCore::NewMoveTask(control);
        task->NewRect = to;
        task->Duration = seconds;
        if (completions)
            task->OnCompleteAction = [completions](const std::shared_ptr<AKTask> &) { ++*completions; };
        return task;
    }

    // Gives a single tick however long the step, so one call can jump past the end of a task.
    void tickAfter(double seconds)
    {
        clock.AdvanceMicroseconds(seconds * kSecond);
        AKCore::Tick();
    }

    Clock::FakeClock clock;
    QWidget window;
    QWidget *control;
};

} // namespace

TEST_F(AKCoreTest, IntermediateFramesRoundOutwardAndKeepTheFrameRate)
{
    auto task = moveTask(QRect(-1, 21, 21, 10), 1.0);
    AKCore::Run(task);
    AKCore::Tick(); // starts, and gives the first frame at once
    EXPECT_TRUE(task->HasStarted());
    EXPECT_EQ(control->geometry(), QRect(0, 0, 20, 10));

    tickAfter(0.5);
    // Left -0.5 and Top 10.5 round down, Width 20.5 rounds up.
    EXPECT_EQ(control->geometry(), QRect(-1, 10, 21, 10));

    // Put back by hand, so that a frame shows as a change. The last frame was at 0.5 s: the tick
    // at 0.52 s must leave the control alone and the one at 0.54 s must move it.
    control->setGeometry(0, 0, 20, 10);
    tickAfter(0.02); // less than a frame interval since the last frame: no frame
    EXPECT_EQ(control->geometry(), QRect(0, 0, 20, 10));
    tickAfter(0.02);
    EXPECT_NE(control->geometry(), QRect(0, 0, 20, 10));
}

TEST_F(AKCoreTest, CompletionSetsTheExactRectangleOnceAndStopsTheTimer)
{
    int completions = 0;
    auto task = moveTask(QRect(7, 9, 40, 30), 0.2, &completions);
    task->EasingMethod = 26; // Back Out overshoots before it settles
    AKCore::Run(task);
    EXPECT_NE(AKCore::SharedTimer(), nullptr);
    AKCore::Tick();
    tickAfter(0.1);
    EXPECT_EQ(completions, 0);
    tickAfter(0.15); // past the end: an intermediate frame, then the final one
    EXPECT_EQ(control->geometry(), QRect(7, 9, 40, 30));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(AKCore::TaskQueue().empty());
    EXPECT_EQ(AKCore::SharedTimer(), nullptr);
    tickAfter(0.1);
    EXPECT_EQ(completions, 1);
}

// The action queues a move from inside the tick that ends the only task. The timer must be judged
// by the queue as it is after the action; stopped on account of the finished task alone, it would
// leave the new move waiting.
TEST_F(AKCoreTest, WorkQueuedByACompletionActionKeepsTheTimer)
{
    auto *other = new QWidget(&window);
    auto task = moveTask(QRect(5, 5, 20, 10), 0.1);
    task->OnCompleteAction = [other](const std::shared_ptr<AKTask> &) {
        AKCore::AnimateMove(other, QRect(9, 9, 9, 9), 0.1, 0);
    };
    AKCore::Run(task);
    AKCore::Tick();
    tickAfter(0.2);
    ASSERT_EQ(AKCore::TaskQueue().size(), 1u);
    EXPECT_EQ(AKCore::TaskQueue().front()->Item(), other);
    EXPECT_FALSE(AKCore::TaskQueue().front()->HasStarted());
    EXPECT_NE(AKCore::SharedTimer(), nullptr);
}

TEST_F(AKCoreTest, TasksForOneTargetAreChainedAndRunInTurn)
{
    int completions = 0;
    std::vector<QRect> startRects;
    auto first = moveTask(QRect(100, 0, 20, 10), 0.1, &completions);
    auto second = moveTask(QRect(100, 50, 20, 10), 0.1, &completions);
    auto third = moveTask(QRect(0, 50, 20, 10), 0.1, &completions);
    AKCore::Run(first);
    AKCore::Run(second);
    AKCore::Run(third);
    // Only the head of the chain is in the queue; the others hang on NextTask until their turn.
    ASSERT_EQ(AKCore::TaskQueue().size(), 1u);
    EXPECT_EQ(first->NextTask(), second);
    EXPECT_EQ(second->NextTask(), third);

    AKCore::Tick();
    tickAfter(0.2);
    EXPECT_EQ(control->geometry(), QRect(100, 0, 20, 10));
    EXPECT_FALSE(second->HasStarted()); // queued now, started at the next tick
    tickAfter(0.01);
    // The start rectangle is taken when the task starts, not when it is queued: at Run the control
    // was still at 0, 0.
    EXPECT_EQ(second->OriginalRect(), QRect(100, 0, 20, 10));
    tickAfter(0.2);
    tickAfter(0.01);
    tickAfter(0.2);
    EXPECT_EQ(control->geometry(), QRect(0, 50, 20, 10));
    EXPECT_EQ(completions, 3);
    EXPECT_TRUE(AKCore::TaskQueue().empty());
}

TEST_F(AKCoreTest, ConflictRulesOfTheQueuedTask)
{
    struct Case {
        int action;
        size_t queuedAfterRun;
        bool firstStillQueued;
    };
    // The rule is read from the task already queued, not from the new one. With 0 the new task
    // waits behind it outside the queue, with 1 it replaces it, and with 2 both are queued; -1 is
    // treated like 2.
    const Case cases[] = {{0, 1, true}, {1, 1, false}, {2, 2, true}, {-1, 2, true}};
    for (const auto &c : cases) {
        control->setGeometry(0, 0, 20, 10);
        int completions = 0;
        auto first = moveTask(QRect(100, 0, 20, 10), 1.0, &completions);
        first->ConflictResolutionAction = c.action;
        AKCore::Run(first);
        AKCore::Tick();
        tickAfter(0.5);
        const QRect whereFirstLeftIt = control->geometry();
        auto second = moveTask(QRect(0, 100, 20, 10), 1.0);
        AKCore::Run(second);
        EXPECT_EQ(AKCore::TaskQueue().size(), c.queuedAfterRun) << c.action;
        EXPECT_EQ(AKCore::TaskQueue().front() == first, c.firstStillQueued) << c.action;
        if (c.action == 1) {
            // Cancelled: no final frame, no completion; the next task starts from where it stopped.
            tickAfter(0.01);
            EXPECT_EQ(second->OriginalRect(), whereFirstLeftIt);
            EXPECT_EQ(completions, 0);
        }
        for (const auto &task : std::vector(AKCore::TaskQueue()))
            AKCore::CancelTask(task.get());
    }
}

TEST_F(AKCoreTest, BothTasksRunWhenTheQueuedOneAllowsIt)
{
    auto first = moveTask(QRect(100, 0, 20, 10), 1.0);
    first->ConflictResolutionAction = 2;
    auto second = moveTask(QRect(0, 100, 20, 10), 1.0);
    AKCore::Run(first);
    AKCore::Run(second);
    AKCore::Tick();
    // Halfway, the first task's frame puts the control at 50, 0 and the second's at 0, 50.
    tickAfter(0.5);
    // Both frames are applied in queue order, so the later task's frame shows.
    EXPECT_EQ(control->geometry(), QRect(0, 50, 20, 10));
}

TEST_F(AKCoreTest, DestroyedTargetDropsItsTask)
{
    int completions = 0;
    AKCore::Run(moveTask(QRect(100, 0, 20, 10), 0.2, &completions));
    AKCore::Tick();
    delete control;
    control = nullptr;
    tickAfter(0.5);
    EXPECT_TRUE(AKCore::TaskQueue().empty());
    EXPECT_EQ(completions, 0);
}

TEST_F(AKCoreTest, CancelTasksWithinAWindowDropsTheTasksOfItsControls)
{
    QWidget other;
    auto *otherControl = new QWidget(&other);
    AKCore::AnimateMove(control, QRect(5, 5, 5, 5), 1.0, 0);
    AKCore::AnimateMove(otherControl, QRect(5, 5, 5, 5), 1.0, 0);
    AKCore::CancelTasksWithin(&window);
    ASSERT_EQ(AKCore::TaskQueue().size(), 1u);
    EXPECT_EQ(AKCore::TaskQueue().front()->Item(), otherControl);
}

TEST_F(AKCoreTest, WindowTargetGetsOnlyTheEdgesThatChange)
{
    QWidget top;
    top.setGeometry(50, 60, 200, 100);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    int resizes = 0;
    struct Counter : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &resizes;
    // Installed once the window is exposed, so resizes from showing it are not counted. The size
    // stays 200 by 100 throughout, and a move alone must send none.
    top.installEventFilter(&counter);
    auto task = std::make_shared<AKMoveTask>(&top, QRect(80, 90, 200, 100), 0.1, 0);
    AKCore::Run(task);
    AKCore::Tick();
    tickAfter(0.05);
    tickAfter(0.1);
    EXPECT_EQ(top.geometry(), QRect(80, 90, 200, 100));
    EXPECT_EQ(resizes, 0);
}

TEST_F(AKCoreTest, TaskIdentityAndMisuse)
{
    std::set<qint64> ids;
    for (int i = 0; i < 1000; ++i) {
        AKMoveTask task(control);
        EXPECT_EQ(QString::number(task.UniqueID()).size(), 8);
        EXPECT_EQ(QString::number(task.UniqueID()).front(), QLatin1Char('1'));
        // Each task is gone before the next is made, so an id must differ from those of earlier
        // tasks too, not just of living ones.
        ids.insert(task.UniqueID());
        EXPECT_EQ(task.Operator_Compare(nullptr), 1);
        EXPECT_EQ(task.Operator_Compare(&task), 0);
    }
    EXPECT_EQ(ids.size(), 1000u);

    AKMoveTask task(control);
    try {
        task.SetItem(nullptr);
        FAIL() << "no exception";
    } catch (const NilObjectException &e) {
        EXPECT_EQ(e.Message(), "AKTask must receive a non-nil item to animate.");
    }
    EXPECT_EQ(task.Item(), control);
    EXPECT_THROW(AKMoveTask(nullptr), NilObjectException);

    struct Bare : AKTask {
    } bare;
    EXPECT_THROW(bare.HasCompleted(), NilObjectException);
}

TEST_F(AKCoreTest, ATaskThatThrowsIsReportedAndDroppedWhileTheOthersGoOn)
{
    // Every frame throws, the first one included, so the failure comes in the tick that starts the
    // task.
    struct Failing : AKMoveTask {
        using AKMoveTask::AKMoveTask;
        void Perform(bool) override { throw RuntimeException(QStringLiteral("frame failed")); }
    };
    // Sends the error on to the application's own handler; without it the test application would
    // record a failure instead of opening the box.
    ExpectUnhandledExceptions expected;
    int boxes = 0;
    DialogSeams::SetMessageBoxResponder([&boxes](QMessageBox &box) {
        ++boxes;
        return box.buttons().value(0);
    });
    // A target of its own keeps the failing task from having the other one chained behind it.
    auto *other = new QWidget(&window);
    auto failing = std::make_shared<Failing>(other);
    failing->NewRect = QRect(1, 1, 5, 5);
    failing->Duration = 1.0;
    int completions = 0;
    auto task = moveTask(QRect(7, 9, 40, 30), 0.2, &completions);
    AKCore::Run(failing);
    AKCore::Run(task);

    // The failing task was queued first, so the other gets its turn only if Tick catches the
    // exception and goes on.
    EXPECT_NO_THROW(AKCore::Tick());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(M_AppState::gLastExceptionMessage, QStringLiteral("frame failed"));
    ASSERT_EQ(AKCore::TaskQueue().size(), 1u) << "the failing task is gone";
    tickAfter(0.3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(control->geometry(), QRect(7, 9, 40, 30));
    EXPECT_EQ(boxes, 1) << "reported once, not every tick";
    // The responder holds a reference to boxes, which ends with this test.
    DialogSeams::SetMessageBoxResponder({});
}

TEST(AKCoreTimer, RunsOnTheRealEventLoopAndStops)
{
    QWidget window;
    auto *control = new QWidget(&window);
    control->setGeometry(0, 0, 10, 10);
    int completions = 0;
    auto task = AKCore::NewMoveTask(control);
    task->NewRect = QRect(30, 40, 50, 60);
    task->Duration = 0.08;
    // Captured by reference: a copy of the pointer inside the task's own action would make the
    // task keep itself alive.
    task->OnCompleteAction = [&](const std::shared_ptr<AKTask> &done) {
        EXPECT_EQ(done, task);
        ++completions;
    };
    AKCore::Run(task);
    QTRY_COMPARE(completions, 1);
    EXPECT_EQ(control->geometry(), QRect(30, 40, 50, 60));
    EXPECT_EQ(AKCore::SharedTimer(), nullptr);
}
