#pragma once

// What the benchmarks of real document windows share: factory settings in a folder of their own,
// and what a window needs around it (the menu bar, the settings object, the application's menu
// level).
#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace BenchWindow
{

// Before the application object: the offscreen platform unless another is asked for, and the
// settings in home.
inline void PrepareEnvironment(const QTemporaryDir &home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
}

// Runs the event loop itself (so every pass waits and wakes as in the program) until done()
// holds, checked every 5 ms; false after the time-out.
inline bool RunUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    QEventLoop loop;
    bool reached = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return reached;
}

// After the application object, for as long as windows are made.
class Surroundings
{
public:
    Surroundings()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Pattwick"));
        MainMenuBar::Instance();
        Pref_Pattwick::SetCurrent(&mPrefs);
        MenuDispatch::SetAppLevel(&mAppLevel);
    }
    ~Surroundings() { Pref_Pattwick::SetCurrent(nullptr); }

private:
    Pref_Pattwick mPrefs;
    QObject mAppLevel;
};

} // namespace BenchWindow
