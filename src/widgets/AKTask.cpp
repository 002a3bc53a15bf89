/*
 * Keeps the identity, target, start time and followers of one animation and leaves its completion
 * test and drawing to subclasses. Start stamps the clock before it calls Event_Started. Perform
 * passes a frame on to Event_Perform, unless a subclass overrides Perform itself.
 */
#include "widgets/AKTask.h"

#include "platform/Clock.h"
#include "platform/RuntimeException.h"

#include <atomic>

namespace
{
// Identifiers count up from 10,000,000 so they stay unique and keep their eight-digit form.
std::atomic<qint64> gNextIdentifier{10000000};
} // namespace

AKTask::AKTask() : mIdentifier(gNextIdentifier.fetch_add(1)) {}

AKTask::~AKTask() = default;

bool AKTask::HasCompleted()
{
    throw NilObjectException(QStringLiteral("Subclasses of AKTask must override the HasCompleted method."));
}

bool AKTask::HasStarted() const
{
    // A flag rather than a zero start time: a clock may well read 0 at its start.
    return mStarted;
}

QObject *AKTask::Item() const
{
    return pItem.data();
}

void AKTask::SetItem(QObject *item)
{
    if (!item)
        throw NilObjectException(QStringLiteral("AKTask must receive a non-nil item to animate."));
    pItem = item;
    mHadItem = true;
}

bool AKTask::TargetLost() const
{
    // The flag tells a task that never had a target, which is not lost, from one whose QPointer
    // was cleared.
    return mHadItem && pItem.isNull();
}

std::shared_ptr<AKTask> AKTask::NextTask() const
{
    return pNextTask;
}

void AKTask::SetNextTask(const std::shared_ptr<AKTask> &task)
{
    // Followers already in the chain keep their places. The new task must not be one of them, or
    // the links would form a loop.
    AKTask *last = this;
    while (last->pNextTask)
        last = last->pNextTask.get();
    last->pNextTask = task;
}

int AKTask::Operator_Compare(const AKTask *other) const
{
    if (!other)
        return 1;
    return other->UniqueID() == UniqueID() ? 0 : -1;
}

void AKTask::Perform(bool finalFrame)
{
    Event_Perform(finalFrame);
}

double AKTask::RunTime() const
{
    // In microseconds.
    return Clock::Microseconds() - pStartTime;
}

void AKTask::Start()
{
    pStartTime = Clock::Microseconds();
    mStarted = true;
    Event_Started();
}

double AKTask::StartTime() const
{
    return pStartTime;
}

qint64 AKTask::UniqueID() const
{
    return mIdentifier;
}
