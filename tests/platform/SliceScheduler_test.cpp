#include "platform/SliceScheduler.h"
#include "support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

// The passes of the event loop as the test sees them: awake and aboutToBlock end one.
class PassCounter
{
public:
    PassCounter()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        mAwake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { ++mPass; });
        mBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { ++mPass; });
    }
    ~PassCounter()
    {
        QObject::disconnect(mAwake);
        QObject::disconnect(mBlock);
    }
    long Pass() const { return mPass; }

private:
    long mPass = 0;
    QMetaObject::Connection mAwake, mBlock;
};

// A sliced job: a single-shot timer that arms itself again until it has run its slices, noting
// the pass each ran in.
struct Job {
    Job(char name, int slices, const PassCounter &passes, std::vector<std::pair<long, char>> &log)
    {
        timer.setSingleShot(true);
        timer.setInterval(0);
        SliceScheduler::Connect(&timer, &timer, [this, name, slices, &passes, &log] {
            log.emplace_back(passes.Pass(), name);
            if (++ran < slices)
                timer.start();
            if (afterSlice)
                afterSlice();
        });
    }
    QTimer timer;
    int ran = 0;
    std::function<void()> afterSlice;
};

TEST(SliceScheduler, JobsDueTogetherTakeTurnsOneSliceAPass)
{
    PassCounter passes;
    std::vector<std::pair<long, char>> log;
    Job a('a', 6, passes, log), b('b', 6, passes, log), c('c', 3, passes, log);
    // All three due in the same pass, and again after every slice.
    QTimer::singleShot(0, [&] {
        a.timer.start();
        b.timer.start();
        c.timer.start();
    });
    QTRY_VERIFY(a.ran == 6 && b.ran == 6 && c.ran == 3);

    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_LT(log[i - 1].first, log[i].first) << "slices " << i - 1 << " and " << i << " ran in one pass";
    // First come, first served: none waits while another runs twice.
    QString order;
    for (const auto &entry : log)
        order += QLatin1Char(entry.second);
    EXPECT_EQ(order, QStringLiteral("abcabcabcababab"));
    EXPECT_EQ(SliceScheduler::Instance().Waiting(), 0);
}

TEST(SliceScheduler, StoppedOrDeletedWaitingJobsGiveUpTheirTurn)
{
    PassCounter passes;
    std::vector<std::pair<long, char>> log;
    Job a('a', 4, passes, log);
    auto b = std::make_unique<Job>('b', 4, passes, log);
    Job c('c', 4, passes, log);
    // b is deleted and c stopped while they wait behind a's first slice; a then runs alone, and
    // c, armed again later, still gets its slices.
    bool dropped = false;
    const auto drop = [&] {
        if (dropped || a.ran != 1)
            return;
        dropped = true;
        EXPECT_EQ(SliceScheduler::Instance().Waiting(), 2);
        b.reset();
        c.timer.stop();
    };
    // At the end of the pass of a's first slice, when b and c have been put back to wait.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, drop);
    const auto block = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, drop);
    const auto disconnect = qScopeGuard([&] {
        QObject::disconnect(awake);
        QObject::disconnect(block);
    });
    QTimer::singleShot(0, [&] {
        a.timer.start();
        b->timer.start();
        c.timer.start();
    });
    QTRY_VERIFY(a.ran == 4);
    c.timer.start();
    QTRY_VERIFY(c.ran == 4);
    EXPECT_EQ(SliceScheduler::Instance().Waiting(), 0);
}

TEST(SliceScheduler, ASliceRunDirectlyUsesUpItsPass)
{
    PassCounter passes;
    std::vector<std::pair<long, char>> log;
    // A step that runs a job's first slice itself, due in the same pass as another job.
    QTimer step;
    step.setSingleShot(true);
    step.setInterval(0);
    long stepPass = -1;
    QObject::connect(&step, &QTimer::timeout, [&] {
        stepPass = passes.Pass();
        SliceScheduler::Instance().NoteSliceRan();
    });
    Job a('a', 2, passes, log);
    QTimer::singleShot(0, [&] {
        step.start();
        a.timer.start();
    });
    QTRY_VERIFY(a.ran == 2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_GT(log[0].first, stepPass);
}

} // namespace
