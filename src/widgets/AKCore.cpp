/*
 * Runs animations from one queue and one shared timer. Run adds a task and starts the timer if
 * there is none; each timeout calls Tick, which starts new tasks, gives frames that are due, and
 * then finishes completed tasks and queues their follow-ups. When the queue is empty Tick stops
 * the timer, and the next Run makes a new one. Task code may call Run or the cancel functions in
 * the middle of a tick, so the loops work by index and hold their own reference to the current
 * task.
 */
#include "widgets/AKCore.h"

#include "platform/Clock.h"
#include "platform/UnhandledException.h"
#include "widgets/AKMoveTask.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace
{

class AKTimer : public QTimer
{
public:
    explicit AKTimer(QObject *parent) : QTimer(parent)
    {
        connect(this, &QTimer::timeout, this, [] { AKCore::Tick(); });
    }
};

std::vector<std::shared_ptr<AKTask>> &queue()
{
    static std::vector<std::shared_ptr<AKTask>> tasks;
    return tasks;
}

QPointer<AKTimer> gSharedTimer;

// A task whose target was destroyed is dropped like a cancelled one.
void dropLostTargets()
{
    auto &tasks = queue();
    std::erase_if(tasks, [](const std::shared_ptr<AKTask> &task) { return task->TargetLost(); });
}

} // namespace

namespace AKCore
{

int FrameRate = 32;

void AnimateMove(QWidget *control, const QRect &newRect, double seconds, int curve)
{
    auto task = NewMoveTask(control);
    task->Duration = seconds;
    task->NewRect = newRect;
    task->EasingMethod = curve;
    Run(task);
}

std::shared_ptr<AKMoveTask> NewMoveTask(QWidget *control)
{
    return std::make_shared<AKMoveTask>(control);
}

void Run(const std::shared_ptr<AKTask> &task)
{
    if (!task)
        return;
    if (!gSharedTimer)
        StartTimer();
    auto &tasks = queue();
    // A task without a target cannot conflict with another and is simply queued.
    if (QObject *target = task->Item()) {
        for (size_t i = 0; i < tasks.size(); ++i) {
            // The copy keeps the task alive while CancelTask erases it from the queue and still
            // compares against its pointer.
            const std::shared_ptr<AKTask> queued = tasks[i];
            if (queued->Item() != target)
                continue;
            // The new task is not queued itself: Tick runs it once the queued one has completed.
            if (queued->ConflictResolutionAction == 0) {
                queued->SetNextTask(task);
                return;
            }
            if (queued->ConflictResolutionAction == 1) {
                // A cancelled task just leaves the queue: neither its follow-up nor its completion
                // action runs.
                CancelTask(queued.get());
                break;
            }
        }
    }
    tasks.push_back(task);
}

void CancelTask(const AKTask *task)
{
    auto &tasks = queue();
    // Walking from the back keeps the positions still to visit valid after an erase.
    for (size_t i = tasks.size(); i-- > 0;) {
        if (task && tasks[i]->Operator_Compare(task) == 0)
            tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CancelTasksWithin(const QWidget *widget)
{
    if (!widget)
        return;
    std::erase_if(queue(), [widget](const std::shared_ptr<AKTask> &task) {
        // Targets that are not widgets give null and stay queued. isAncestorOf looks only within
        // one window, so tasks of a separate child window are kept too.
        const auto *target = qobject_cast<const QWidget *>(task->Item());
        return target && (target == widget || widget->isAncestorOf(target));
    });
}

QRect ControlBounds(const QWidget *control)
{
    return control->geometry();
}

QRect WindowBounds(const QWidget *window)
{
    return window->geometry();
}

void SetControlBounds(QWidget *control, const QRect &rect)
{
    control->setGeometry(rect);
}

void SetWindowBounds(QWidget *window, const QRect &rect)
{
    // The client area, as everywhere else (move() would place the frame); an unchanged size
    // sends no resize.
    if (window->geometry() != rect)
        window->setGeometry(rect);
}

double FrameInterval()
{
    // In microseconds: a FrameRate of 32 gives 31250. With ticks exactly 10 ms apart, a frame is
    // therefore due on every fourth tick, after 40 ms.
    return 1000000.0 / FrameRate;
}

void StartTimer()
{
    if (gSharedTimer)
        return;
    gSharedTimer = new AKTimer(QCoreApplication::instance());
    gSharedTimer->setInterval(10);
    gSharedTimer->start();
}

void StopTimer()
{
    if (!gSharedTimer)
        return;
    gSharedTimer->stop();
    // The timer may be the one whose tick is running.
    gSharedTimer->deleteLater();
    // Cleared at once, not when the deferred delete happens, so that a Run in between starts a
    // fresh timer.
    gSharedTimer = nullptr;
}

void Tick()
{
    auto &tasks = queue();
    dropLostTargets();

    // A task that throws is reported and dropped, so that one failing frame neither ends the
    // program nor repeats every tick.
    std::vector<std::shared_ptr<AKTask>> failed;
    // The size is read anew each time round, so a task queued by another's Start or Perform gets
    // its turn in this same tick.
    for (size_t i = 0; i < tasks.size(); ++i) {
        const std::shared_ptr<AKTask> task = tasks[i];
        const bool ok = UnhandledException::Guard([&] {
            if (!task->HasStarted())
                task->Start();
            if (Clock::Microseconds() - task->LastFrameTime >= FrameInterval()) {
                task->Perform(false);
                task->LastFrameTime = Clock::Microseconds();
            }
        });
        if (!ok)
            failed.push_back(task);
    }
    for (const auto &task : failed)
        std::erase(tasks, task);

    for (size_t i = tasks.size(); i-- > 0;) {
        // A completion action may have cancelled tasks below the current position.
        if (i >= tasks.size())
            continue;
        const std::shared_ptr<AKTask> task = tasks[i];
        if (!task->HasCompleted())
            continue;
        const bool performed = UnhandledException::Guard([&] { task->Perform(true); });
        // The task must leave the queue before its follow-up is run. Run would otherwise find it
        // by their common target and, with a ConflictResolutionAction of 0, chain the follow-up to
        // the finished task again.
        std::erase(tasks, task);
        // A failed final frame also drops the follow-up and the completion action.
        if (!performed)
            continue;
        UnhandledException::Guard([&] {
            // Queued before the completion action, so the follow-up survives an action that
            // throws, and the action can still cancel it.
            if (auto next = task->NextTask())
                Run(next);
            if (task->OnCompleteAction)
                task->OnCompleteAction(task);
        });
    }

    // Checked after the follow-ups are queued, so a chain of tasks keeps the same timer.
    if (tasks.empty())
        StopTimer();
}

// This is the live queue: Run, the cancel functions and Tick change it, so iterators into it do
// not last.
const std::vector<std::shared_ptr<AKTask>> &TaskQueue()
{
    return queue();
}

QTimer *SharedTimer()
{
    return gSharedTimer.data();
}

} // namespace AKCore
