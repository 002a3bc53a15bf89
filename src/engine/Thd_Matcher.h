#pragma once

#include "engine/RegExMatch_MBS.h"

#include <QObject>
#include <QString>
#include <memory>

class RegExMBS_HVN;

// Runs one search on a background thread: compiles SearchPattern, splits SourceText at the split
// markers ("<<Pattwick_Split>>" + CR) and records every match of every part, with positions
// counted in characters from the start of the whole source. One object, one search.
//
// Set the inputs, then Run(). The search takes them as they are at that moment and runs on its
// own copy of the engine, so nothing the caller does afterwards reaches it. When it ends its
// results arrive as one value on the thread that called Run (through that thread's event loop):
// IsRunning() turns false and Finished() is emitted. Nothing ever waits for the search: Kill()
// and the destructor only ask it to stop after the engine call in progress, and a search whose
// object is gone ends by itself and drops what it found. At quit the process may end with a
// search still running.
class Thd_Matcher : public QObject
{
    Q_OBJECT
public:
    explicit Thd_Matcher(QObject *parent = nullptr);
    ~Thd_Matcher() override;

    // Inputs, read when the search starts.
    bool DoReplace = false;
    std::shared_ptr<RegExMBS_HVN> MyRegEx; // configured: options, limits, line-end type
    QString ReplacementPattern;
    QString SearchPattern;
    QString SourceText;

    // Stack size for a recursion limit: 1 MiB for every 2000 levels (rounded up), plus 1 MiB.
    // Computed in 64 bits, so a huge limit cannot wrap around to a small stack.
    static quint64 StackSizeForRecursionLimit(quint64 recursionLimit);

    // Memory for the next search: a list its owner no longer needs. Its records are dropped but
    // its chunks are kept, so a window's next search need not map new memory.
    void RecycleMatchList(RegExMatchList list);

    // Starts the search on a thread whose stack follows the engine's recursion limit. When the
    // thread cannot start (a stack the system cannot give) the search ends at once with an error
    // in ErrorCode/ErrorMessage, IsRunning() is false and Finished() follows from the event loop.
    void Run();
    // True from Run until the results are in place.
    bool IsRunning() const { return mRunning; }
    // Asks the search to stop after the engine call in progress; does not wait. A killed search
    // delivers no records.
    void Kill();
    bool WasKilled() const;

    // Results: complete once IsRunning() is false after Run, or after Event_Run.
    double AverageMicroseconds() const { return mResults.zAverageMatchMS; }
    int ErrorCode() const { return mResults.zErrorCode; }
    QString ErrorMessage() const { return mResults.zErrorMessage; }
    int ErrorOffset() const { return mResults.zErrorOffset; } // 1-based character in the search pattern
    bool IncompleteSearch() const { return mResults.zIncompleteSearch; }
    RegExMatchList &MatchList() { return mResults.zMatchList; }
    const RegExMatchList &MatchList() const { return mResults.zMatchList; }
    double TotalMicroseconds() const { return mResults.zTotalMatchMS; }
    // CPU time the search took on its thread (for measurements).
    double ThreadCpuMicroseconds() const { return mResults.zThreadCpuMicroseconds; }

    // The search itself, on the calling thread (and its stack), with the results in place on return.
    void Event_Run();

    // The split marker with its carriage return, and its length in characters.
    static const QString &SplitMarker();
    static int SplitMarkerLength();

    // What a search hands over when it ends.
    struct Results {
        double zAverageMatchMS = 0;
        int zErrorCode = 0;
        QString zErrorMessage;
        int zErrorOffset = 0;
        bool zIncompleteSearch = false;
        RegExMatchList zMatchList;
        double zTotalMatchMS = 0;
        double zThreadCpuMicroseconds = 0;
    };

signals:
    // The search has ended and its results are in place.
    void Finished();

private:
    struct Job;
    std::shared_ptr<Job> startJob();
    static void *pThreadMain(void *handedJob);
    void pTakeResults(Results results);

    std::shared_ptr<Job> mJob; // of the search in progress
    RegExMatchList mRecycled;
    bool mRunning = false;
    bool mKilled = false;
    Results mResults;
};
