/*
 * Each tick quits the application if it exists, is not opening documents and has no visible
 * window.
 */
#include "app/Tmr_Quit_After_Last_Window.h"

#include "app/App.h"
#include "platform/WindowRegistry.h"

#include <QWidget>

Tmr_Quit_After_Last_Window::Tmr_Quit_After_Last_Window(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("QuitAfterLastWindowTimer"));
    setSingleShot(true);
    setInterval(0);
    connect(this, &QTimer::timeout, this, &Tmr_Quit_After_Last_Window::Event_Action);
}

void Tmr_Quit_After_Last_Window::Event_Action()
{
    App *app = App::instance();
    if (!app || app->IsOpeningDocuments())
        return;
    // One visible window is enough to stay; with only hidden windows, or none, the loop falls
    // through to the quit.
    for (const QWidget *window : WindowRegistry::Windows()) {
        if (window->isVisible())
            return;
    }
    // A refused quit leaves the timer running; the next tick looks again.
    app->Quit();
}
