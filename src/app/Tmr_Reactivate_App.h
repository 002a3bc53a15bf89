#pragma once

#include <QTimer>

// 100 ms after the application is activated: a new empty document window when none is open, and
// the character chart brought forward when it is open. Before the application is opened it only
// waits another 100 ms.
class Tmr_Reactivate_App : public QTimer
{
    Q_OBJECT
public:
    // Single shot, 100 ms, running.
    explicit Tmr_Reactivate_App(QObject *parent = nullptr);

    virtual void Event_Action();
};
