#include "menus/MNU_WindowItem.h"

#include "platform/WindowRegistry.h"

#include <QApplication>

MNU_WindowItem::MNU_WindowItem(QObject *parent) : QAction(parent) {}

bool MNU_WindowItem::Event_Action()
{
    // A closed window outlives its closing as a hidden widget; it is gone all the same and must
    // not come back. A window that is only hidden stays listed and is shown again.
    if (!mWindow || !WindowRegistry::Windows().contains(mWindow.data())) {
        QApplication::beep();
        return true;
    }
    // Brought back as it was before it was minimized: a maximized window stays maximized.
    WindowRegistry::BringToFront(mWindow.data());
    return true;
}
