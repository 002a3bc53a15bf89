#include "platform/OffThread.h"

#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>

namespace OffThread
{
namespace
{

// Runs under way by owner (GUI thread only).
QHash<const QObject *, int> &running()
{
    static QHash<const QObject *, int> owners;
    return owners;
}

std::function<void()> &beforeWork()
{
    static std::function<void()> hook;
    return hook;
}

// Asks the thread to stop when the owner is hidden by the program (closed), not by the window
// system (minimised).
class OwnerWatch : public QObject
{
public:
    explicit OwnerWatch(QThread *thread) : mThread(thread) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous())
            mThread->requestInterruption();
        return false;
    }

private:
    QThread *mThread;
};

} // namespace

void Run(const std::function<void()> &work, QObject *owner)
{
    std::exception_ptr failure;
    // What the work wrote (its results, the failure) is read here after wait(), which orders it
    // inside Qt where a thread sanitizer cannot see; the flag's release and acquire show it.
    std::atomic<bool> handedOver = false;
    const std::function<void()> before = beforeWork();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            if (before)
                before();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        handedOver.store(true, std::memory_order_release);
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    OwnerWatch watch(thread.get());
    const QPointer<QObject> guard(owner);
    if (owner) {
        ++running()[owner];
        owner->installEventFilter(&watch);
        QObject::connect(owner, &QObject::destroyed, &watch, [&thread] { thread->requestInterruption(); });
    }
    thread->start();
    loop.exec();
    // The loop also ends when the application quits: the work's references live on this stack.
    thread->wait();
    [[maybe_unused]] const bool ended = handedOver.load(std::memory_order_acquire);
    Q_ASSERT(ended);
    if (owner) {
        if (guard)
            owner->removeEventFilter(&watch);
        if (--running()[owner] == 0)
            running().remove(owner);
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool IsRunningFor(const QObject *owner)
{
    return owner && running().contains(owner);
}

void SetBeforeWorkForTests(std::function<void()> hook)
{
    beforeWork() = std::move(hook);
}

} // namespace OffThread
