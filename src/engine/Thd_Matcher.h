#pragma once

#include "engine/RegExMatch_MBS.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

class RegExMBS_HVN;

// Runs one search on a background thread: compiles SearchPattern with MyRegEx, splits SourceText
// at the split markers ("<<Pattwick_Split>>" + CR) and records every match of every part, with
// positions counted in characters from the start of the whole source. One thread, one search.
//
// Set the inputs, then Run(). Read the results only once the thread is no longer running
// (IsRunning() false, or after the finished signal). Stopping is cooperative: Kill() sets a flag
// that the search checks after every engine call; it never waits. To drop a search that may
// still be running without blocking, call Abandon() and forget the object.
class Thd_Matcher : public QThread
{
    Q_OBJECT
public:
    explicit Thd_Matcher(QObject *parent = nullptr);
    ~Thd_Matcher() override;

    // Inputs, set before Run and not changed while it runs.
    bool DoReplace = false;
    std::shared_ptr<RegExMBS_HVN> MyRegEx; // configured: options, limits, line-end type
    QString ReplacementPattern;
    QString SearchPattern;
    QString SourceText;

    // Stack size for a recursion limit: 1 MiB for every 2000 levels (rounded up), plus 1 MiB.
    // Computed in 64 bits, so a huge limit cannot wrap around to a small stack.
    static quint64 StackSizeForRecursionLimit(quint64 recursionLimit);
    // The toolkit's priority scale (5 normal, 8 for searches) mapped onto Qt's.
    void SetPriority(int priority) { mPriority = priority; }
    // A stack size in bytes; 0 keeps the system default. Too large to start becomes a search error.
    void SetStackSize(quint64 bytes) { mStackSize = bytes; }

    // Starts the search. When the thread cannot start (a stack the system cannot give) the
    // search ends at once with an error in ErrorCode/ErrorMessage and IsRunning() is false.
    void Run();
    bool IsRunning() const { return isRunning(); }
    // Asks the search to stop after the engine call in progress; does not wait.
    void Kill() { mStopRequested.store(true, std::memory_order_relaxed); }
    bool WasKilled() const { return mStopRequested.load(std::memory_order_relaxed); }
    // Kill, and delete this object once the thread has ended. The caller must drop its pointer
    // (and any connection to the thread's signals): the results of the search are discarded.
    void Abandon();

    // Results.
    double AverageMicroseconds() const { return zAverageMatchMS; }
    int ErrorCode() const { return zErrorCode; }
    QString ErrorMessage() const { return zErrorMessage; }
    int ErrorOffset() const { return zErrorOffset; } // 1-based character in the search pattern
    bool IncompleteSearch() const { return zIncompleteSearch; }
    RegExMatchList &MatchList() { return zMatchList; }
    const RegExMatchList &MatchList() const { return zMatchList; }
    double TotalMicroseconds() const { return zTotalMatchMS; }

    // The search itself, on the calling thread (run() calls it on the new thread).
    void Event_Run();

    // The split marker with its carriage return, and its length in characters.
    static const QString &SplitMarker();
    static int SplitMarkerLength();

protected:
    void run() override;

private:
    bool pTestForError(RegExMBS_HVN &engine);
    void searchPart(RegExMBS_HVN &engine, const QByteArray &part, int offset, const QByteArray &source,
                    qsizetype &sourceLength);
    void fail(int code, const QString &message);

    int mPriority = 8;
    quint64 mStackSize = 0;
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mEntered{false}; // run() has begun: the thread did start

    double zAverageMatchMS = 0;
    int zErrorCode = 0;
    QString zErrorMessage;
    int zErrorOffset = 0;
    bool zIncompleteSearch = false;
    RegExMatchList zMatchList;
    double zTotalMatchMS = 0;
};
