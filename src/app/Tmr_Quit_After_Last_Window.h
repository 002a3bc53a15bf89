#pragma once

#include <QTimer>

// Quits the application once none of its windows is visible (windows may remain hidden), but
// never while documents wait to be opened or a window is being opened. The start-up routine
// runs it every second.
class Tmr_Quit_After_Last_Window : public QTimer
{
    Q_OBJECT
public:
    // Not running; the start-up routine sets its period and starts it.
    explicit Tmr_Quit_After_Last_Window(QObject *parent = nullptr);

    virtual void Event_Action();
};
