#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>

class QTimer;

// Lets the GUI thread's time-sliced jobs (the match list's fill, the highlighting runs, the
// replaced text's build and fill) run at most one slice in a pass of the event loop. Each job
// keeps its own single-shot timer; Qt hands out every timer that is due in one pass, so two jobs
// due together would otherwise run their slices back to back and block the loop for both.
//
// A timer connected here runs its slice only if no other job has run one in this pass and no job
// has waited longer; otherwise it is armed again and waits its turn, first come, first served.
// A pass ends at the dispatcher's awake or aboutToBlock. A slice called directly always runs.
class SliceScheduler : public QObject
{
    Q_OBJECT
public:
    // The scheduler of the GUI thread.
    static SliceScheduler &Instance();

    // Runs slice on each of timer's timeouts, one slice a pass; context ends the connection.
    static void Connect(QTimer *timer, QObject *context, std::function<void()> slice);

    // A slice run directly (the first one of a job, inside the step that starts it) uses up the
    // pass as well: the jobs connected here wait for the next one.
    void NoteSliceRan() { mSlicePass = mPass; }
    // Counts the passes of the event loop (the dispatcher's awake and aboutToBlock).
    quint64 Pass() const { return mPass; }
    // Timers waiting for their turn.
    int Waiting() const { return int(mWaiting.size()); }

private:
    SliceScheduler();
    void pTimeout(QTimer *timer, const std::function<void()> &slice);

    bool mGated = false; // without a dispatcher there are no passes to share
    quint64 mPass = 1;
    quint64 mSlicePass = 0; // the pass the last slice ran in
    std::deque<QPointer<QTimer>> mWaiting;
};
