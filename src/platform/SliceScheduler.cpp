/*
 * Spreads timer-driven jobs over the passes of the event loop. Connect routes a timer's timeouts
 * into pTimeout, which runs the slice or else queues the timer and arms it again. The decision
 * rests on mPass, which the dispatcher's signals move on, and on mSlicePass, the pass that was
 * last used up.
 */
#include "platform/SliceScheduler.h"

#include "platform/GuiThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

SliceScheduler &SliceScheduler::Instance()
{
    Q_ASSERT(GuiThread::IsCurrent());
    // Made with the application's dispatcher, released with the application object.
    static QPointer<SliceScheduler> instance;
    if (!instance)
        instance = new SliceScheduler;
    return *instance;
}

SliceScheduler::SliceScheduler() : QObject(QCoreApplication::instance())
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        mGated = true;
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { ++mPass; });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ++mPass; });
    }
}

void SliceScheduler::Connect(QTimer *timer, QObject *context, std::function<void()> slice)
{
    QObject::connect(timer, &QTimer::timeout, context,
                     [timer, slice = std::move(slice)] { Instance().pTimeout(timer, slice); });
}

void SliceScheduler::pTimeout(QTimer *timer, const std::function<void()> &slice)
{
    // A waiting job that was stopped or deleted meanwhile gives up its place.
    std::erase_if(mWaiting,
                  [timer](const QPointer<QTimer> &t) { return !t || (t != timer && !t->isActive()); });
    const bool first = mWaiting.empty() || mWaiting.front() == timer;
    // With A and B due in pass 5, A runs and sets mSlicePass to 5, while B is queued. If A fires
    // first in pass 6 it queues behind B, which is still the front.
    if (mGated && (mSlicePass == mPass || !first)) {
        if (std::find(mWaiting.begin(), mWaiting.end(), timer) == mWaiting.end())
            mWaiting.emplace_back(timer);
        timer->start();
        return;
    }
    // Past the gate a non-empty queue has this timer at its front, so the entry removed is its
    // own.
    if (!mWaiting.empty())
        mWaiting.pop_front();
    mSlicePass = mPass;
    slice();
}
