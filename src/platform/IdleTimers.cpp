/*
 * Pauses registered repeating timers through one event filter on the application. After a tick in
 * the inactive state, afterTick stops the timer and marks its entry paused. The filter starts
 * paused timers again when the application becomes active, or for a single tick when an entry's
 * wake event arrives.
 */
#include "platform/IdleTimers.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace IdleTimers
{
namespace
{

class Gate : public QObject
{
public:
    explicit Gate(QObject *parent)
        : QObject(parent), mActive(QGuiApplication::applicationState() == Qt::ApplicationActive)
    {
        // Sees every event: the application's state changes (which Qt sends before it announces
        // them) and the events that wake a timer.
        qApp->installEventFilter(this);
    }

    void Add(QTimer *timer, QObject *watched, QEvent::Type wakeOn)
    {
        // The timer is stored twice because its QPointer is already null when destroyed is
        // emitted; the plain pointer in identity still finds the entry to erase, and is only
        // compared.
        mEntries.push_back({timer, timer, watched, wakeOn});
        // After the timer's own handlers, so a timer they stopped stays stopped.
        connect(timer, &QTimer::timeout, this, [this, timer] { afterTick(timer); });
        connect(timer, &QObject::destroyed, this, [this](QObject *gone) {
            std::erase_if(mEntries, [gone](const Entry &entry) { return entry.identity == gone; });
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationStateChange && watched == qApp) {
            mActive = static_cast<QApplicationStateChangeEvent *>(event)->applicationState() ==
                      Qt::ApplicationActive;
            if (mActive)
                resumeAll();
        }
        // Timers pause only while the application is inactive: an active one pays nothing here.
        if (mActive)
            return QObject::eventFilter(watched, event);
        for (Entry &entry : mEntries) {
            if (!entry.paused || entry.wakeOn != event->type() || !entry.timer)
                continue;
            if (entry.watched == watched || (entry.watched == qApp && isWindow(watched))) {
                // Clearing the mark makes further wake events skip this entry until afterTick has
                // stopped the timer again, so a burst of resizes does not keep restarting the
                // interval.
                entry.paused = false;
                entry.timer->start();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Entry {
        QPointer<QTimer> timer;
        const QObject *identity;
        QPointer<QObject> watched;
        QEvent::Type wakeOn;
        bool paused = false;
    };

    static bool isWindow(QObject *object)
    {
        return object->isWidgetType() && static_cast<QWidget *>(object)->isWindow();
    }

    void afterTick(QTimer *timer)
    {
        // A timer that its own handler stopped is not marked paused here, so resumeAll does not
        // start it.
        if (mActive || !timer->isActive() || timer->isSingleShot())
            return;
        for (Entry &entry : mEntries) {
            if (entry.timer == timer) {
                timer->stop();
                entry.paused = true;
            }
        }
    }

    void resumeAll()
    {
        for (Entry &entry : mEntries) {
            if (entry.paused && entry.timer)
                entry.timer->start();
            entry.paused = false;
        }
    }

    bool mActive;
    std::vector<Entry> mEntries;
};

Gate *gate()
{
    // The gate is a child of the application and dies with it; the QPointer then turns null, and a
    // later application gets a new gate.
    static QPointer<Gate> instance;
    if (!instance && qApp)
        instance = new Gate(qApp);
    return instance;
}

} // namespace

void StopWhileInactive(QTimer *timer, QObject *watched, QEvent::Type wakeOn)
{
    if (Gate *g = gate())
        g->Add(timer, watched, wakeOn);
}

} // namespace IdleTimers
