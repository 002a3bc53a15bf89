#pragma once

#include "engine/RegExMatch_MBS.h"

#include <QPointer>
#include <QString>
#include <memory>

class RegExMBS_HVN;
class Thd_Matcher;

// The document window's one search on a background thread: the only place where the window
// meets the engine's matcher thread, so that the window's code does not follow its details.
// Starting never blocks; neither does dropping a search that still runs (it is abandoned and
// its results are never read). Results are read only once the search has stopped.
class MainMatcher
{
public:
    struct Inputs {
        std::shared_ptr<RegExMBS_HVN> Engine; // configured: options, line-end type, limits
        bool DoReplace = false;
        QString SearchPattern;
        QString ReplacementPattern;
        QString SourceText;
        qint64 RecursionLimit = 10000; // the engine's, for the thread's stack
        int Priority = 8;
        quint64 Generation = 0; // which of the window's searches this is
    };

    explicit MainMatcher(Inputs inputs);
    // Abandons a search that still runs.
    ~MainMatcher();
    MainMatcher(const MainMatcher &) = delete;
    MainMatcher &operator=(const MainMatcher &) = delete;

    // The stack of a search: 1 MiB for every started 2000 of the recursion limit, plus 1 MiB.
    static quint64 StackSizeFor(qint64 recursionLimit);

    // Starts the search. A thread that cannot start ends the search at once with an error.
    void Start();
    // True from Start until the search has stopped.
    bool IsRunning() const;
    // Stops the search without waiting; its results are dropped.
    void Abandon();

    const QString &SearchPattern() const { return mInputs.SearchPattern; }
    quint64 Generation() const { return mInputs.Generation; }
    // The engine's thread while the search is the window's (null once abandoned).
    Thd_Matcher *Thread() const;

    // Results, once the search has stopped.
    bool IncompleteSearch() const;
    int ErrorCode() const;
    QString ErrorMessage() const;
    // 1-based character in the search pattern; 0 when the error has no position.
    int ErrorOffset() const;
    // Hands the matches over; the search keeps none.
    RegExMatchList TakeMatchList();
    // The time spent in the engine's match calls and its average per match; 0 until the search
    // has stopped, so a running search is never read while it writes them.
    double TotalMicroseconds() const;
    double AverageMicroseconds() const;

private:
    bool stopped() const;

    Inputs mInputs;
    QPointer<Thd_Matcher> mThread;
    bool mStarted = false;
};
