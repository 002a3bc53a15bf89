/*
 * Pushes an override cursor and pops it on destruction; mShown records whether the push happened,
 * so a skipped one never pops another scope's cursor.
 */
#include "platform/BusyCursor.h"

#include "platform/GuiThread.h"

#include <QCursor>
#include <QGuiApplication>

BusyCursor::BusyCursor(Qt::CursorShape shape)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !GuiThread::IsCurrent())
        return;
    QGuiApplication::setOverrideCursor(QCursor(shape));
    mShown = true;
}

BusyCursor::~BusyCursor()
{
    if (mShown)
        QGuiApplication::restoreOverrideCursor();
}
