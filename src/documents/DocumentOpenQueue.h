#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

class QTimer;

// The documents waiting to be opened: files given on the command line, passed by the desktop,
// chosen with File > Open or reloaded with File > Reload. A 100 ms single-shot timer opens one
// per tick, the last queued first, and waits while a modal dialog is up. The application owns
// one queue for the whole run, hands it every file it is asked to open and shuts it down when
// it closes.
class DocumentOpenQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPeriod = 100; // ms

    explicit DocumentOpenQueue(QObject *parent = nullptr);
    ~DocumentOpenQueue() override;

    // Appends the file and arms the timer; "" is ignored, and so is a file already waiting here
    // (by what it is, M_Documents::CanonicalPath): one request is enough. The timer is made on
    // the first file.
    void QueueDocumentForOpening(const QString &file);
    // One tick: nothing while a modal dialog is up; otherwise the last file is taken off the
    // queue and opened (M_Documents::OpenDocument, which reports a file that cannot be read);
    // the timer is re-armed after it, and switched off once the queue is empty.
    void OpenQueueTimerAction();
    // The application's close: the timer is stopped and released; the queue stays as it is.
    void Shutdown();

    const QStringList &Queue() const { return mQueue; }
    // nullptr before the first file and after Shutdown.
    QTimer *Timer() const { return mTimer; }

private:
    QStringList mQueue;
    QStringList mKeys;     // what each file is, as it was queued
    QSet<QString> mQueued; // the same, for the look-up
    QTimer *mTimer = nullptr;
};
