#pragma once

#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class AKTask;
class AKMoveTask;
class QTimer;
class QWidget;

// The animation scheduler: one queue of running tasks advanced by one shared 10 ms timer that
// exists only while tasks are queued. GUI thread only.
namespace AKCore
{

// Frames per second a task is given at most.
extern int FrameRate;

using AKCompletionDelegate = std::function<void(const std::shared_ptr<AKTask> &task)>;

void AnimateMove(QWidget *control, const QRect &newRect, double seconds, int curve);
std::shared_ptr<AKMoveTask> NewMoveTask(QWidget *control);

// Queues the task, or chains it behind (or cancels) a queued task of the same target.
void Run(const std::shared_ptr<AKTask> &task);
void CancelTask(const AKTask *task);
// Drops every queued task whose target is the widget or lies inside it; used when a window
// closes so that no frame touches its controls afterwards.
void CancelTasksWithin(const QWidget *widget);

QRect ControlBounds(const QWidget *control);
QRect WindowBounds(const QWidget *window);
void SetControlBounds(QWidget *control, const QRect &rect);
// Assigns only the edges that differ from the window's current frame.
void SetWindowBounds(QWidget *window, const QRect &rect);

double FrameInterval();
void StartTimer();
void StopTimer();

// One step of the scheduler: start tasks, give frames, finish the tasks whose time is up.
void Tick();

const std::vector<std::shared_ptr<AKTask>> &TaskQueue();
QTimer *SharedTimer();

} // namespace AKCore
