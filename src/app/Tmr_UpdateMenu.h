#pragma once

#include <QTimer>
#include <functional>

// Looks at the Alt key four times a second and brings the menus up to date whenever its state
// has changed since the last refresh it made, so the captions that depend on it follow the key.
class Tmr_UpdateMenu : public QTimer
{
    Q_OBJECT
public:
    // 250 ms, repeating, running.
    explicit Tmr_UpdateMenu(QObject *parent = nullptr);

    virtual void Event_Action();
    // Control and Alt as the current event had them at the last tick.
    bool AltKeyDown() const { return zAltKeyDown; }
    bool ControlKeyDown() const { return zControlKeyDown; }

    // The Alt key as it is now, as the application's key and mouse events have shown it (not
    // as the current event recorded it): what the tick watches and what the application's menu
    // enabling reads.
    static bool AsyncAltKey();
    // Tests give the key's state; an empty source asks the platform again.
    static void SetAsyncAltKeySource(std::function<bool()> source);
    // The live state at the last refresh this timer made; false before the first.
    static bool LastAsyncAltKey();

private:
    bool zControlKeyDown = false;
    bool zAltKeyDown = false;
};
