#include "widgets/Lbl_ThreadSafeLabel.h"

#include <QEvent>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPalette>

Lbl_ThreadSafeLabel::Lbl_ThreadSafeLabel(QWidget *parent) : QLabel(parent) {}

Lbl_ThreadSafeLabel::~Lbl_ThreadSafeLabel()
{
    // A queued application still in the event queue is discarded with the object.
    QMutexLocker lock(&zCS);
    mClosed = true;
}

void Lbl_ThreadSafeLabel::TextThreadSafe(const QString &text)
{
    QMutexLocker lock(&zCS);
    zText = text;
    zSetText = true;
    armLocked();
}

void Lbl_ThreadSafeLabel::TextColorThreadSafe(const QColor &color)
{
    QMutexLocker lock(&zCS);
    zTextColor = color;
    zSetColor = true;
    armLocked();
}

void Lbl_ThreadSafeLabel::RefreshThreadSafe(bool eraseBackground)
{
    QMutexLocker lock(&zCS);
    zDoRefresh = true;
    zEraseBackground = eraseBackground;
    armLocked();
}

QColor Lbl_ThreadSafeLabel::TextColor() const
{
    return palette().color(QPalette::WindowText);
}

void Lbl_ThreadSafeLabel::SetTextColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

bool Lbl_ThreadSafeLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Close) {
        emit Close();
        QMutexLocker lock(&zCS);
        mClosed = true;
    }
    const bool result = QLabel::event(event);
    if (mOpening.IsOpeningEvent(event))
        emit Open();
    return result;
}

void Lbl_ThreadSafeLabel::armLocked()
{
    // One queued call serves every request made before it runs; posting an event is safe
    // from any thread, unlike starting a timer.
    if (mActionPending || mClosed)
        return;
    mActionPending = true;
    QMetaObject::invokeMethod(this, &Lbl_ThreadSafeLabel::pDoTimerAction, Qt::QueuedConnection);
}

void Lbl_ThreadSafeLabel::pDoTimerAction()
{
    QMutexLocker lock(&zCS);
    mActionPending = false;
    if (mClosed)
        return;
    if (zSetColor) {
        SetTextColor(zTextColor);
        zSetColor = false;
    }
    if (zSetText) {
        setText(zText);
        zSetText = false;
    }
    if (zDoRefresh) {
        // Qt always paints the background first unless the widget is opaque.
        repaint();
        zDoRefresh = false;
    }
}
