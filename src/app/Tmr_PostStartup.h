#pragma once

#include <QTimer>

// The start-up update check: about a second after start-up, one silent check when the settings
// ask for it (read at that moment). A tick that comes while the check is still under way (it may
// wait behind a message box) does nothing, so the check runs at most once per run.
class Tmr_PostStartup : public QTimer
{
    Q_OBJECT
public:
    // 1000 ms, repeating, running.
    explicit Tmr_PostStartup(QObject *parent = nullptr);

    virtual void Event_Action();
    // The start-up check has been dealt with (run, or not asked for); later ticks do nothing.
    bool StartupDone() const { return zStartupDone; }

private:
    bool zStartupDone = false;
    bool mChecking = false;
};
