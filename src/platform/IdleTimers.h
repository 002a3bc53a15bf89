#pragma once

#include <QEvent>

class QObject;
class QTimer;

// Repeating timers that only serve an active application. While the application is inactive
// such a timer stops after its next tick, so an idle application does not wake up; it starts
// again when the application becomes active. Events that may need its work while the
// application is inactive (a window resized or hidden) give it one more tick.
namespace IdleTimers
{

// Events of type wakeOn sent to watched give the stopped timer one more tick; with the
// application object as watched, those sent to any window do.
void StopWhileInactive(QTimer *timer, QObject *watched = nullptr, QEvent::Type wakeOn = QEvent::None);

} // namespace IdleTimers
