/*
 * Runs one background search: the constructor creates the engine's thread object, Start fills it
 * with the inputs and runs it, and the result readers answer after it has stopped. They ask
 * stopped() first, which needs a thread, an earlier Start and a thread no longer running; until
 * then they give 0, false or an empty value. Abandon lets go of the thread for good, after which
 * the object counts as neither running nor stopped and Start does nothing.
 */
#include "mainwindow/MainMatcher.h"

#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"

MainMatcher::MainMatcher(Inputs inputs) : mInputs(std::move(inputs)), mThread(new Thd_Matcher) {}

MainMatcher::~MainMatcher()
{
    Abandon();
}

quint64 MainMatcher::StackSizeFor(qint64 recursionLimit)
{
    // A negative limit counts as 0 before the cast, since -1 as unsigned would ask for a gigantic
    // stack.
    return Thd_Matcher::StackSizeForRecursionLimit(quint64(qMax<qint64>(0, recursionLimit)));
}

void MainMatcher::Start()
{
    if (!mThread || mStarted)
        return;
    mStarted = true;
    Thd_Matcher &t = *mThread;
    // The thread's stack follows the engine's recursion limit by itself.
    t.MyRegEx = mInputs.Engine;
    t.DoReplace = mInputs.DoReplace;
    t.SearchPattern = mInputs.SearchPattern;
    t.ReplacementPattern = mInputs.ReplacementPattern;
    t.SourceText = mInputs.SourceText;
    t.Run();
}

Thd_Matcher *MainMatcher::Thread() const
{
    return mThread;
}

bool MainMatcher::IsRunning() const
{
    return mThread && mThread->IsRunning();
}

bool MainMatcher::stopped() const
{
    return mThread && mStarted && !mThread->IsRunning();
}

void MainMatcher::Abandon()
{
    if (!mThread)
        return;
    // The member is cleared before Kill, so a second Abandon, such as the destructor's, returns at
    // once.
    Thd_Matcher *thread = mThread;
    mThread = nullptr;
    // The search ends and frees itself once its object is gone; nobody waits for it.
    thread->Kill();
    thread->deleteLater();
}

bool MainMatcher::IncompleteSearch() const
{
    return stopped() && mThread->IncompleteSearch();
}

int MainMatcher::ErrorCode() const
{
    return stopped() ? mThread->ErrorCode() : 0;
}

QString MainMatcher::ErrorMessage() const
{
    return stopped() ? mThread->ErrorMessage() : QString();
}

int MainMatcher::ErrorOffset() const
{
    return stopped() ? mThread->ErrorOffset() : 0;
}

RegExMatchList MainMatcher::TakeMatchList()
{
    if (!stopped())
        return {};
    return std::move(mThread->MatchList());
}

double MainMatcher::TotalMicroseconds() const
{
    return stopped() ? mThread->TotalMicroseconds() : 0;
}

double MainMatcher::AverageMicroseconds() const
{
    return stopped() ? mThread->AverageMicroseconds() : 0;
}
