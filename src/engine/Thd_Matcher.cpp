#include "engine/Thd_Matcher.h"

#include "core/M_TextUtils.h"
#include "engine/RegExMBS_HVN.h"
#include "platform/Clock.h"
#include "platform/CycleCounter.h"
#include "platform/RuntimeException.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <time.h>
#include <vector>

namespace
{

double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Times the engine's calls, a batch of consecutive calls at a time. The cycle counter costs a
// fraction of a clock read, but two reads a call still cost a fifth of a search with many short
// matches; its ticks become microseconds by the clock's time over the whole search. A test clock,
// or a counter without a constant rate, is read directly instead.
class Stopwatch
{
public:
    Stopwatch() : mCounter(!Clock::IsReplaced() && CycleCounter::Reliable())
    {
        if (mCounter) {
            mClockStart = Clock::Microseconds();
            mCounterStart = CycleCounter::Read();
        }
    }

    // The calls between start() and stop() are timed. Not a function taking the calls: the loop
    // between them keeps its variables in registers.
    struct Mark {
        quint64 ticks;
        double microseconds;
    };
    Mark start() const
    {
        if (mCounter)
            return {CycleCounter::Read(), 0};
        return {0, Clock::Microseconds()};
    }
    void stop(const Mark &from)
    {
        if (mCounter) {
            const qint64 ticks = static_cast<qint64>(CycleCounter::Read() - from.ticks);
            mTicks += ticks > 0 ? ticks : 0;
            return;
        }
        mMicroseconds += Clock::Microseconds() - from.microseconds;
    }

    // Calls that may be timed together. A clock read directly times each call by itself, as a
    // test clock expects.
    int batch() const { return mCounter ? 64 : 1; }

    double totalMicroseconds() const
    {
        if (!mCounter || mTicks == 0)
            return mMicroseconds;
        const double ticks = static_cast<double>(CycleCounter::Read() - mCounterStart);
        const double clock = Clock::Microseconds() - mClockStart;
        return ticks > 0 && clock > 0 ? static_cast<double>(mTicks) * clock / ticks : 0;
    }

private:
    const bool mCounter;
    double mClockStart = 0;
    quint64 mCounterStart = 0;
    quint64 mTicks = 0;
    double mMicroseconds = 0;
};

} // namespace

// One search: its inputs, fixed when it starts, its own engine, and its results. Shared by the
// thread that runs it and the matcher object (until that is gone); whichever lets go last frees it.
struct Thd_Matcher::Job {
    bool replace = false;
    std::shared_ptr<RegExMBS_HVN> engine;
    QString replacementPattern;
    QString searchPattern;
    QString sourceText;
    QByteArray marker;
    RegExMatchList recycled;

    std::atomic<bool> stop{false};
    Results results;
    // Set by the search's thread once the results are complete and read before taking them. Qt's
    // event queue already orders the two threads, but invisibly to ThreadSanitizer.
    std::atomic<bool> handedOver{false};

    std::mutex ownerMutex;
    Thd_Matcher *owner = nullptr; // cleared when the matcher object goes

    // Runs the search; never throws.
    void Search();
    // Hands the results to the owner's thread, if the owner is still there.
    static void Deliver(const std::shared_ptr<Job> &job);

private:
    void run();
    void searchPart(const RegExMatchSubject &subject, int offset);
    bool pTestForError();
    int patternOffset() const;

    Stopwatch *watch = nullptr;
    std::vector<int> keptOutcomes; // the engine's outcomes of a batch of calls

    qsizetype sourceLength = -1; // characters of the whole source, counted when first needed
    qint64 replacedShift = 0;    // growth of the replaced text so far
    bool replacementTooLarge = false;
};

void Thd_Matcher::Job::Search()
{
    Results &r = results;
    try {
        run();
    } catch (const RuntimeException &e) {
        r.zErrorMessage = e.Message().isEmpty() ? QStringLiteral("Unknown error during search")
                                                : QStringLiteral("Error during search: ") + e.Message();
        r.zErrorCode = e.ErrorNumber();
        r.zIncompleteSearch = true;
    } catch (const std::exception &e) {
        // An exception leaving a thread ends the program; report it as a failed search instead.
        r.zErrorMessage = QStringLiteral("Error during search: ") + QString::fromLocal8Bit(e.what());
        r.zErrorCode = 0;
        r.zIncompleteSearch = true;
    } catch (...) {
        r.zErrorMessage = QStringLiteral("Unknown error during search");
        r.zErrorCode = 0;
        r.zIncompleteSearch = true;
    }
    if (stop.load(std::memory_order_relaxed))
        r.zMatchList.clear(); // a superseded search has no results to show
    engine.reset();           // the search's own copy, needed by nothing after it
}

void Thd_Matcher::Job::Deliver(const std::shared_ptr<Job> &job)
{
    std::lock_guard lock(job->ownerMutex);
    if (!job->owner)
        return;
    // Posted, not waited for; a matcher deleted before it arrives drops the call with its events.
    Thd_Matcher *owner = job->owner;
    job->handedOver.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        owner,
        [owner, job] {
            if (job->handedOver.load(std::memory_order_acquire))
                owner->pTakeResults(std::move(job->results));
        },
        Qt::QueuedConnection);
}

void Thd_Matcher::Job::run()
{
    Results &r = results;
    r.zMatchList = std::move(recycled);
    r.zMatchList.Reset();
    if (sourceText.isEmpty() || searchPattern.isEmpty())
        return;
    if (!engine)
        throw NilObjectException(QStringLiteral("The search has no engine."));
    if (!engine->Compile(searchPattern) || !engine->Study()) {
        r.zErrorCode = engine->Lasterror();
        r.zErrorMessage = QStringLiteral("Invalid Expression: ") + engine->ErrorMessage();
        r.zErrorOffset = patternOffset();
        r.zMatchList.clear();
        return;
    }

    RegExMatchStore &store = r.zMatchList.Store();
    store.SetSourceText(sourceText);
    const QByteArray &source = store.Source();
    Stopwatch stopwatch;
    watch = &stopwatch;
    qsizetype from = 0;
    qsizetype offset = 0;
    while (!stop.load(std::memory_order_relaxed) && !replacementTooLarge) {
        const qsizetype at = source.indexOf(marker, from);
        const qsizetype end = at < 0 ? source.size() : at;
        const RegExMatchSubject &subject = store.AddSubject(from, end);
        searchPart(subject, static_cast<int>(offset));
        if (at < 0)
            break;
        offset += RegExMBS::CountCharacters(subject.Utf8()) + SplitMarkerLength();
        from = at + marker.size();
    }
    r.zTotalMatchMS = stopwatch.totalMicroseconds();
    watch = nullptr;
    const auto records = r.zMatchList.size();
    r.zAverageMatchMS = records > 0 ? r.zTotalMatchMS / static_cast<double>(records) : r.zTotalMatchMS;
}

void Thd_Matcher::Job::searchPart(const RegExMatchSubject &subject, int offset)
{
    RegExMBS_HVN &e = *engine;
    RegExMatchList &list = results.zMatchList;
    // A view of the store's source: the engine keeps it as its subject without a copy.
    const QByteArray part = QByteArray::fromRawData(subject.Utf8().data(), subject.Utf8().size());
    // The engine's calls run a batch at a time, each match kept as a few numbers, and the records
    // are made afterwards: a batch is timed as a whole, as nothing but the engine runs in it.
    const int batch = watch->batch();
    const bool replacing = replace; // kept in a register
    SubjectCharacters characters(subject.Utf8());
    // A match's offsets in characters: of a match without groups, and of the others.
    int one[2];
    std::vector<int> positions;
    std::vector<int> &kept = keptOutcomes;
    // Room for a batch of matches without groups, the most a search makes; others make room.
    constexpr int kOne = 4; // what KeepOutcome keeps of a match without groups
    if (kept.size() < size_t(kOne * batch))
        kept.resize(size_t(kOne * batch));
    // Any other outcome; afterwards there is room again for the batch's matches without groups.
    const auto keepOther = [&](int used) {
        const size_t room = size_t(used + e.KeptSize() + kOne * batch);
        if (room > kept.size())
            kept.resize(2 * room);
        return e.KeepOutcome(kept.data() + used);
    };
    bool first = true;
    int previousStart = INT_MIN;
    qsizetype repeats = 0;
    // The translation of the template holds for every match with the same number of substrings.
    // Of literal text only, it gives every match the same replacement: made once and shared.
    const ReplacementTemplate *pieces = nullptr;
    int piecesCount = -1;
    bool constant = false;
    const RegExMatch_MBS *shared = nullptr;
    int sharedLength = 0;
    ReplacementRecipe recipe;
    for (;;) {
        int used = 0;
        int found = 0;
        int lastFound = 0; // where the batch's last match is kept
        int result = 0;
        const Stopwatch::Mark mark = watch->start();
        do {
            // PCRE's own stepping after the first: after an empty match, a non-empty one at the
            // same place, else one character on; the end of the text is searched too (as
            // ReplaceAll does). The first call is told the part is toUtf8() output.
            result = first ? e.ExecuteMemory(part, 0, true) : e.ExecuteNext();
            first = false;
            if (result <= 0)
                break;
            lastFound = used;
            if (result == 1) {
                // Kept in KeepOutcome's form, without its loop: the common match without groups.
                int *out = kept.data() + used;
                out[0] = 1;
                out[1] = 0;
                out[2] = e.Offset(0);
                out[3] = e.Offset(1);
                used += kOne;
            } else {
                used += keepOther(used);
            }
            ++found;
        } while (found < batch && !stop.load(std::memory_order_relaxed));
        watch->stop(mark);
        const int outcomeAt = used; // the call that ended the batch, when it found nothing
        if (result <= 0)
            keepOther(used);

        int at = 0;
        int restored = -1; // the outcome made the engine's current one last
        for (int i = 0; i < found; ++i) {
            // A record needs nothing of the engine but the offsets kept, nor does a replacement
            // once the template is translated for matches of its number of substrings: by a
            // recipe, or shared. Else the match is made the engine's current one.
            const int *outcome = kept.data() + at;
            const int count = outcome[0];
            const int *offsets = outcome + 2;
            const bool alone = !replacing || (count == piecesCount && (shared || recipe.Valid()));
            if (!alone) {
                restored = at;
                e.RestoreOutcome(outcome);
            }
            at += 2 + 2 * count; // as KeepOutcome keeps a match
            int *inCharacters = one;
            RegExMatch_MBS *made;
            if (count == 1) {
                one[0] = characters.Before(offsets[0]) + offset;
                one[1] = characters.Before(offsets[1]) + offset;
                made = &list.emplace_back(offsets[0], offsets[1], one[0], one[1], subject);
            } else {
                if (size_t(2 * count) > positions.size())
                    positions.resize(size_t(2 * count));
                inCharacters = positions.data();
                characters.Count(offsets, count, offset, inCharacters);
                made = &list.emplace_back(offsets, inCharacters, count, subject);
            }
            RegExMatch_MBS &record = *made;
            if (record.StartPos == previousStart) {
                ++repeats;
                if (sourceLength < 0)
                    sourceLength = RegExMBS::CountCharacters(QByteArrayView(list.Store().Source()));
                if (repeats > sourceLength) {
                    list.pop_back();
                    results.zErrorMessage = QStringLiteral("INCOMPLETE SEARCH (endless matches)");
                    results.zIncompleteSearch = true;
                    return;
                }
            } else {
                repeats = 0;
            }
            previousStart = record.StartPos;
            if (replacing) {
                if (!alone && e.Count() != piecesCount) {
                    pieces = &e.pParseReplacePattern(replacementPattern);
                    piecesCount = e.Count();
                    constant = std::all_of(pieces->begin(), pieces->end(), [](const ReplacementPiece &piece) {
                        return piece.group == ReplacementPiece::Literal;
                    });
                    shared = nullptr;
                    recipe = ReplacementRecipe(*pieces, e.CompileOptionUTF8());
                }
                const qint64 replacedStart = replacedShift + record.StartPos;
                int length;
                if (shared) {
                    length = record.ShareReplacement(*shared, sharedLength, replacedStart,
                                                     RegExMBS::kMaxReplacedLength);
                } else {
                    length = recipe.Valid()
                                 ? record.SetReplacement(recipe, offsets, inCharacters, count, subject,
                                                         replacedStart, RegExMBS::kMaxReplacedLength)
                                 : RegExMatch_MBS::kNeedsEngine;
                    if (length == RegExMatch_MBS::kNeedsEngine) {
                        if (alone) {
                            restored = int(outcome - kept.data());
                            e.RestoreOutcome(outcome);
                        }
                        length =
                            record.SetReplacement(e, *pieces, replacedStart, RegExMBS::kMaxReplacedLength);
                    }
                    if (constant && length >= 0) {
                        shared = &record; // the store's records never move
                        sharedLength = length;
                    }
                }
                if (length < 0) {
                    list.pop_back();
                    results.zErrorCode = RegExMBS::kReplacementTooLarge;
                    results.zErrorMessage = RegExMBS::ReplacementTooLargeMessage();
                    results.zIncompleteSearch = true;
                    replacementTooLarge = true;
                    return;
                }
                replacedShift += length - record.StringLen();
            }
        }
        if (result <= 0) {
            e.RestoreOutcome(kept.data() + outcomeAt);
            pTestForError();
            return;
        }
        // The next batch goes on from the last match, which an earlier one restored may hide.
        if (restored >= 0 && restored != lastFound)
            e.RestoreOutcome(kept.data() + lastFound);
        if (stop.load(std::memory_order_relaxed))
            return;
    }
}

int Thd_Matcher::Job::patternOffset() const
{
    return static_cast<int>(M_TextUtils::BytePosToCharPos(searchPattern, engine->ErrorOffset() + 1));
}

bool Thd_Matcher::Job::pTestForError()
{
    Results &r = results;
    const RegExMBS_HVN &e = *engine;
    const int error = e.Lasterror();
    const int count = e.Count();
    if ((count == 0 && error == -1) || error == -24)
        return true;
    if (error == -21) {
        r.zErrorCode = -21;
        r.zErrorMessage = QStringLiteral("The recursion limit set in Preferences has been exceeded.");
        r.zErrorOffset = 0;
        return true;
    }
    if (error == -8) {
        r.zErrorCode = -8;
        r.zErrorMessage = QStringLiteral("The backtracking limit set in Preferences has been exceeded.");
        r.zErrorOffset = 0;
        return true;
    }
    if (error != 0) {
        r.zErrorCode = error;
        r.zErrorMessage = e.ErrorMessageInterpreted();
        r.zErrorOffset = patternOffset();
        return true;
    }
    if (count < 0) {
        r.zErrorCode = count;
        r.zErrorMessage = e.ErrorMessage();
        r.zErrorOffset = patternOffset();
        return true;
    }
    return false;
}

// --- The matcher object ---------------------------------------------------------------------------

void *Thd_Matcher::pThreadMain(void *handedJob)
{
    auto *handed = static_cast<std::shared_ptr<Job> *>(handedJob);
    const std::shared_ptr<Job> job = std::move(*handed);
    delete handed;
    job->Search();
    job->results.zThreadCpuMicroseconds = threadCpuMicroseconds();
    Job::Deliver(job);
    return nullptr;
}

Thd_Matcher::Thd_Matcher(QObject *parent) : QObject(parent) {}

Thd_Matcher::~Thd_Matcher()
{
    if (mJob) {
        std::lock_guard lock(mJob->ownerMutex);
        mJob->owner = nullptr;
        mJob->stop.store(true, std::memory_order_relaxed);
    }
}

const QString &Thd_Matcher::SplitMarker()
{
    static const QString marker = QStringLiteral("<<Pattwick_Split>>\r");
    return marker;
}

int Thd_Matcher::SplitMarkerLength()
{
    return static_cast<int>(SplitMarker().size());
}

quint64 Thd_Matcher::StackSizeForRecursionLimit(quint64 recursionLimit)
{
    constexpr quint64 mebibyte = 1048576;
    const quint64 blocks = recursionLimit / 2000 + (recursionLimit % 2000 != 0) + 1;
    if (blocks > std::numeric_limits<quint64>::max() / mebibyte)
        return std::numeric_limits<quint64>::max();
    return mebibyte * blocks;
}

void Thd_Matcher::RecycleMatchList(RegExMatchList list)
{
    mRecycled = std::move(list);
}

std::shared_ptr<Thd_Matcher::Job> Thd_Matcher::startJob()
{
    auto job = std::make_shared<Job>();
    job->replace = DoReplace;
    if (MyRegEx) {
        // Its own engine, so a search still running never shares one with the next.
        job->engine = MyRegEx->Clone();
        job->engine->SetMatchLimit(MyRegEx->MatchLimit());
        job->engine->SetMatchLimitRecursion(MyRegEx->MatchLimitRecursion());
    }
    job->replacementPattern = ReplacementPattern;
    job->searchPattern = SearchPattern;
    job->sourceText = SourceText;
    job->marker = SplitMarker().toUtf8();
    job->recycled = std::move(mRecycled);
    mRecycled = RegExMatchList();
    mResults = Results();
    mKilled = false;
    return job;
}

void Thd_Matcher::Run()
{
    if (mRunning)
        return;
    std::shared_ptr<Job> job = startJob();
    const quint64 stack = StackSizeForRecursionLimit(job->engine ? job->engine->MatchLimitRecursion()
                                                                 : RegExMBS::ConfigMatchLimitRecursion());
    job->owner = this;

    int error = EINVAL;
    pthread_attr_t attributes;
    if (stack <= std::numeric_limits<size_t>::max() && pthread_attr_init(&attributes) == 0) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        error = pthread_attr_setstacksize(&attributes, static_cast<size_t>(stack));
        if (error == 0) {
            auto *handed = new std::shared_ptr<Job>(job);
            pthread_t thread;
            error = pthread_create(&thread, &attributes, pThreadMain, handed);
            if (error != 0)
                delete handed;
        }
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        Results failed;
        failed.zErrorCode = -21;
        failed.zErrorMessage = QStringLiteral("The search could not be started: the recursion limit set in "
                                              "Preferences needs a larger stack than the system can give.");
        mResults = std::move(failed);
        QMetaObject::invokeMethod(this, &Thd_Matcher::Finished, Qt::QueuedConnection);
        return;
    }
    mJob = std::move(job);
    mRunning = true;
}

void Thd_Matcher::Kill()
{
    mKilled = true;
    if (mJob)
        mJob->stop.store(true, std::memory_order_relaxed);
}

bool Thd_Matcher::WasKilled() const
{
    return mKilled;
}

void Thd_Matcher::pTakeResults(Results results)
{
    mJob.reset();
    mResults = std::move(results);
    mRunning = false;
    emit Finished();
}

void Thd_Matcher::Event_Run()
{
    const std::shared_ptr<Job> job = startJob();
    const double cpuBefore = threadCpuMicroseconds();
    job->Search();
    job->results.zThreadCpuMicroseconds = threadCpuMicroseconds() - cpuBefore;
    mResults = std::move(job->results);
}
