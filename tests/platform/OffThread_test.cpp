#include "platform/OffThread.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Keeps the calling thread's event loop busy with posted calls of its own, so the loop that waits
// for the work seldom sleeps, and the work's end reaches it without a wake-up in between.
class BusyLoop
{
public:
    BusyLoop() { post(); }
    ~BusyLoop() { *mAlive = false; }

private:
    void post()
    {
        QMetaObject::invokeMethod(
            qApp,
            [this, alive = mAlive] {
                if (*alive)
                    post();
            },
            Qt::QueuedConnection);
    }
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace

// What the work leaves behind (its results, the exception it threw) is read by the caller once
// the call returns; under ThreadSanitizer a hand-over it cannot see ordered is reported as a race.
TEST(OffThread, TheCallerReadsWhatTheWorkLeftAndWhatItThrew)
{
    BusyLoop busy;
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> results;
        OffThread::Run([&results, round] {
            for (int i = 0; i < 100; ++i)
                results.push_back(std::to_string(round * 100 + i));
        });
        ASSERT_EQ(results.size(), 100u);
        EXPECT_EQ(results.back(), std::to_string(round * 100 + 99));

        try {
            OffThread::Run([round] { throw IOException(QStringLiteral("failed in round %1").arg(round)); });
            ADD_FAILURE() << "the work's exception was lost";
        } catch (const IOException &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("failed in round %1").arg(round));
        }
    }
}

// Closing the owner asks the work to stop; the call returns with what the work did then.
TEST(OffThread, ClosingTheOwnerStopsTheWorkAndTheCallReturnsItsEnd)
{
    auto owner = std::make_unique<QWidget>();
    owner->show();
    QTimer::singleShot(0, owner.get(), [&owner] {
        EXPECT_TRUE(OffThread::IsRunningFor(owner.get()));
        owner->close();
    });
    bool stopped = false;
    EXPECT_THROW(OffThread::Run(
                     [&stopped] {
                         while (!QThread::currentThread()->isInterruptionRequested())
                             QThread::yieldCurrentThread();
                         stopped = true;
                         throw std::runtime_error("stopped");
                     },
                     owner.get()),
                 std::runtime_error);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(OffThread::IsRunningFor(owner.get()));

    // Destroyed rather than closed: the same.
    QTimer::singleShot(0, [&owner] { owner.reset(); });
    QPointer<QWidget> guard(owner.get());
    stopped = false;
    OffThread::Run(
        [&stopped] {
            while (!QThread::currentThread()->isInterruptionRequested())
                QThread::yieldCurrentThread();
            stopped = true;
        },
        owner.get());
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(guard);
}
