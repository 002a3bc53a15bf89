/*
 * Compares the calling thread with the one the application object belongs to.
 */
#include "platform/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

namespace GuiThread
{

bool IsCurrent()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace GuiThread
