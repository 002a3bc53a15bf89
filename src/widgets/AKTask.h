#pragma once

#include "widgets/AKCore.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// One animation of one target, run by the AKCore scheduler. Subclasses say when they are done
// (HasCompleted) and what a frame does (Perform or Event_Perform).
class AKTask : public std::enable_shared_from_this<AKTask>
{
public:
    AKTask();
    virtual ~AKTask();
    AKTask(const AKTask &) = delete;
    AKTask &operator=(const AKTask &) = delete;

    // What a later task for the same target does while this one is queued: 0 chain behind this
    // one, 1 cancel this one, anything else run both at once.
    int ConflictResolutionAction = 0;
    double LastFrameTime = 0;
    AKCore::AKCompletionDelegate OnCompleteAction;

    // The base raises NilObjectException: every task class must say when it is done.
    virtual bool HasCompleted();
    bool HasStarted() const;

    QObject *Item() const;
    // Raises NilObjectException for a null target.
    void SetItem(QObject *item);
    // True when the task was given a target that has since been destroyed.
    bool TargetLost() const;

    std::shared_ptr<AKTask> NextTask() const;
    // Appends the task to the end of this task's chain.
    void SetNextTask(const std::shared_ptr<AKTask> &task);

    // 1 when other is absent, 0 when it is the same task, -1 otherwise.
    int Operator_Compare(const AKTask *other) const;

    virtual void Perform(bool finalFrame);
    double RunTime() const;
    void Start();
    double StartTime() const;
    qint64 UniqueID() const;

protected:
    virtual void Event_Started() {}
    virtual void Event_Perform(bool finalFrame) { Q_UNUSED(finalFrame); }

private:
    qint64 mIdentifier;
    QPointer<QObject> pItem;
    bool mHadItem = false;
    std::shared_ptr<AKTask> pNextTask;
    double pStartTime = 0;
    bool mStarted = false;
};
