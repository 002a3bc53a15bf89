#include "menus/MNU_WindowItem.h"

#include <QApplication>

MNU_WindowItem::MNU_WindowItem(QObject *parent) : QAction(parent) {}

bool MNU_WindowItem::Event_Action()
{
    if (!mWindow) {
        QApplication::beep();
        return true;
    }
    if (mWindow->isMinimized())
        mWindow->showNormal();
    else
        mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
    return true;
}
