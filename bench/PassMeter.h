#pragma once

// Times the passes of the GUI thread's event loop. A pass starts with the first event the
// dispatcher hands out after it woke (QAbstractEventDispatcher::awake or aboutToBlock, whichever
// came last) and ends at its next awake or aboutToBlock; time spent waiting is never counted.
// Everything delivered in between (timers that were due together, posted calls) is one block of
// the user's input, which is what a single event's time hides.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

class PassMeter : public QObject
{
public:
    explicit PassMeter(QObject *parent = nullptr) : QObject(parent)
    {
        mClock.start();
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { pEndPass(); });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { pEndPass(); });
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PassMeter() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

    void Start()
    {
        mMeasuring = true;
        mInPass = false;
        mLongest = 0;
        mPasses = 0;
        mLongestWhat.clear();
        mLongestWith.clear();
    }
    void Stop()
    {
        pEndPass();
        mMeasuring = false;
    }
    // The longest pass in milliseconds, and what ran in it (the timers that fired, the receiver
    // of its first event).
    double Longest() const { return mLongest; }
    // Ends the pass under way (the caller's code is its last part) and gives the longest so far.
    double LongestNow()
    {
        pEndPass();
        return mLongest;
    }
    QString LongestWhat() const { return mLongestWhat; }
    // The longest pass in which that receiver had an event of that type ("tmrDispatch/1"); 0 for
    // none.
    double LongestWith(const QString &name) const { return mLongestWith.value(name); }
    int Passes() const { return mPasses; }
    // Called at the end of every pass measured.
    std::function<void()> onPassEnd;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!mMeasuring)
            return false;
        if (!mInPass) {
            mInPass = true;
            mPassStart = mClock.nsecsElapsed();
            mWhat.clear();
            mWhat << pName(receiver, event);
        } else if ((event->type() == QEvent::Timer || event->type() == QEvent::MetaCall) && mWhat.size() < 6) {
            const QString name = pName(receiver, event);
            if (!mWhat.contains(name))
                mWhat << name;
        }
        return false;
    }

private:
    static QString pName(QObject *receiver, QEvent *event)
    {
        const QString object = receiver->objectName().isEmpty()
                                   ? QString::fromLatin1(receiver->metaObject()->className())
                                   : receiver->objectName();
        return object + QLatin1Char('/') + QString::number(int(event->type()));
    }
    void pEndPass()
    {
        if (!mInPass)
            return;
        mInPass = false;
        ++mPasses;
        const double ms = (mClock.nsecsElapsed() - mPassStart) / 1e6;
        // BENCH_PASSES=ms lists every pass longer than that, with what ran in it.
        static const double listOver = qEnvironmentVariableIsSet("BENCH_PASSES")
                                           ? qEnvironmentVariable("BENCH_PASSES").toDouble()
                                           : -1;
        if (listOver >= 0 && ms > listOver) {
            // With the monotonic clock's time of its end, to find it in a profile.
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "  pass %.1f ms: %s (ended at %ld.%06ld)\n", ms,
                         qPrintable(mWhat.join(QStringLiteral(", "))), long(now.tv_sec), now.tv_nsec / 1000);
        }
        if (ms > mLongest) {
            mLongest = ms;
            mLongestWhat = mWhat.join(QStringLiteral(", "));
        }
        for (const QString &name : std::as_const(mWhat))
            mLongestWith[name] = std::max(mLongestWith.value(name), ms);
        if (onPassEnd)
            onPassEnd();
    }

    QElapsedTimer mClock;
    bool mMeasuring = false;
    bool mInPass = false;
    qint64 mPassStart = 0;
    double mLongest = 0;
    int mPasses = 0;
    QStringList mWhat;
    QString mLongestWhat;
    QHash<QString, double> mLongestWith;
};
