#include "app/Tmr_PostStartup.h"

#include "net/M_WebServices.h"

#include <QScopeGuard>

Tmr_PostStartup::Tmr_PostStartup(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("PostStartupTimer"));
    setInterval(1000);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &Tmr_PostStartup::Event_Action);
    start();
}

void Tmr_PostStartup::Event_Action()
{
    if (zStartupDone || mChecking)
        return;
    mChecking = true;
    // Done also when the check fails: it is not tried a second time.
    const auto done = qScopeGuard([this] {
        mChecking = false;
        zStartupDone = true;
        stop();
    });
    M_WebServices::CheckForUpdatesAtStartup();
}
