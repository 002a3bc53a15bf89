#include "documents/DocumentOpenQueue.h"

#include "documents/M_Documents.h"

#include <QApplication>
#include <QTimer>

DocumentOpenQueue::DocumentOpenQueue(QObject *parent) : QObject(parent) {}

DocumentOpenQueue::~DocumentOpenQueue() = default;

void DocumentOpenQueue::QueueDocumentForOpening(const QString &file)
{
    if (file.isEmpty())
        return;
    const QString what = M_Documents::CanonicalPath(file);
    if (mQueued.contains(what))
        return;
    if (!mTimer) {
        mTimer = new QTimer(this);
        mTimer->setObjectName(QStringLiteral("OpenQueueTimer"));
        mTimer->setInterval(kPeriod);
        mTimer->setSingleShot(true);
        connect(mTimer, &QTimer::timeout, this, &DocumentOpenQueue::OpenQueueTimerAction);
    }
    mQueue.append(file);
    mKeys.append(what);
    mQueued.insert(what);
    mTimer->start();
}

void DocumentOpenQueue::OpenQueueTimerAction()
{
    if (!mTimer)
        return;
    if (mQueue.isEmpty()) {
        mTimer->stop();
        return;
    }
    // A question or message of an opening would stack on the dialog in front.
    if (QApplication::activeModalWidget()) {
        mTimer->start();
        return;
    }
    const QString file = mQueue.takeLast();
    mQueued.remove(mKeys.takeLast());
    try {
        M_Documents::OpenDocument(file, false);
    } catch (...) {
        // The rest of the queue still opens; the application's handler reports this one.
        if (mTimer)
            mTimer->start();
        throw;
    }
    if (mTimer)
        mTimer->start();
}

void DocumentOpenQueue::Shutdown()
{
    if (!mTimer)
        return;
    // Possibly from inside a tick (a box of an opening runs the event loop): released later.
    mTimer->stop();
    mTimer->disconnect(this);
    mTimer->deleteLater();
    mTimer = nullptr;
}
