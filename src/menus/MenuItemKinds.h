#pragma once

#include <QAction>
#include <functional>

// Entry kinds of the menu bar that the platform menu machinery would provide. An entry's kind is
// its class, so code can test it with qobject_cast and context-menu copies keep it.

// Quits the application by itself: closes every window (each may refuse) and quits when none is
// left open. No level's handler is asked.
class QuitMenuItem : public QAction
{
    Q_OBJECT
public:
    explicit QuitMenuItem(QObject *parent = nullptr);
    // Runs the quit; returns true.
    virtual bool Event_Action();

    // The application's own quit (it asks the windows itself); without one, the windows are
    // closed here and the application quits when none is left open.
    static void SetQuitter(std::function<void()> quitter);
};

// The Preferences entry; served by the application object's handler under its name.
class PrefsMenuItem : public QAction
{
    Q_OBJECT
public:
    explicit PrefsMenuItem(QObject *parent = nullptr);
};

// An entry that a platform with an application menu would move there; here it stays in place.
class AppleMenuItem : public QAction
{
    Q_OBJECT
public:
    explicit AppleMenuItem(QObject *parent = nullptr);
};
