#include "engine/Thd_Matcher.h"

#include "core/M_TextUtils.h"
#include "engine/RegExMBS_HVN.h"
#include "platform/Clock.h"
#include "platform/RuntimeException.h"

#include <climits>
#include <limits>

namespace
{

const QByteArray &markerUtf8()
{
    static const QByteArray marker = Thd_Matcher::SplitMarker().toUtf8();
    return marker;
}

QThread::Priority qtPriority(int priority)
{
    if (priority < 5)
        return QThread::LowPriority;
    if (priority == 5)
        return QThread::NormalPriority;
    return priority <= 8 ? QThread::HighPriority : QThread::HighestPriority;
}

} // namespace

Thd_Matcher::Thd_Matcher(QObject *parent) : QThread(parent) {}

Thd_Matcher::~Thd_Matcher()
{
    // Only reached with a running thread when the application closes.
    Kill();
    wait();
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

void Thd_Matcher::fail(int code, const QString &message)
{
    zMatchList.clear();
    zErrorCode = code;
    zErrorMessage = message;
    zErrorOffset = 0;
    zIncompleteSearch = false;
}

void Thd_Matcher::Run()
{
    // QThread takes the stack size as a 32-bit number; a bigger one cannot be given.
    if (mStackSize > UINT_MAX) {
        fail(-21,
             QStringLiteral("The recursion limit set in Preferences needs a larger stack than the system "
                            "can give the search."));
        return;
    }
    if (mStackSize > 0)
        setStackSize(static_cast<uint>(mStackSize));
    start(qtPriority(mPriority));
    // A search that already ran to its end must never be mistaken for one that did not start.
    if (!mEntered.load() && !isRunning() && !isFinished())
        fail(-21, QStringLiteral("The search could not be started: the recursion limit set in Preferences "
                                 "needs a larger stack than the system can give."));
}

void Thd_Matcher::Abandon()
{
    Kill();
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!isRunning())
        deleteLater(); // deleting twice through deleteLater is safe
}

void Thd_Matcher::run()
{
    mEntered.store(true);
    try {
        Event_Run();
    } catch (const RuntimeException &e) {
        zErrorMessage = e.Message().isEmpty() ? QStringLiteral("Unknown error during search")
                                              : QStringLiteral("Error during search: ") + e.Message();
        zErrorCode = e.ErrorNumber();
        zIncompleteSearch = true;
    } catch (const std::exception &e) {
        // An exception leaving a thread ends the program; report it as a failed search instead.
        zErrorMessage = QStringLiteral("Error during search: ") + QString::fromLocal8Bit(e.what());
        zErrorCode = 0;
        zIncompleteSearch = true;
    }
    if (WasKilled())
        zMatchList.clear(); // a superseded search has no results to show
}

void Thd_Matcher::Event_Run()
{
    zMatchList.clear();
    zIncompleteSearch = false;
    zErrorCode = 0;
    zErrorMessage.clear();
    zErrorOffset = 0;
    zAverageMatchMS = 0;
    zTotalMatchMS = 0;

    if (!SourceText.isEmpty() && !SearchPattern.isEmpty()) {
        if (!MyRegEx)
            throw NilObjectException(QStringLiteral("The search has no engine."));
        RegExMBS_HVN &engine = *MyRegEx;
        if (!engine.Compile(SearchPattern) || !engine.Study()) {
            zErrorCode = engine.Lasterror();
            zErrorMessage = QStringLiteral("Invalid Expression: ") + engine.ErrorMessage();
            zErrorOffset =
                static_cast<int>(M_TextUtils::BytePosToCharPos(SearchPattern, engine.ErrorOffset() + 1));
            zMatchList.clear();
        } else {
            const QByteArray source = SourceText.toUtf8();
            // Only the endless-match guard needs it, and only once a start repeats.
            qsizetype sourceLength = -1;
            const QByteArray &marker = markerUtf8();
            qsizetype from = 0;
            qsizetype offset = 0;
            while (!WasKilled()) {
                const qsizetype at = source.indexOf(marker, from);
                const QByteArray part = at < 0 && from == 0 ? source
                                        : at < 0            ? source.mid(from)
                                                            : source.mid(from, at - from);
                searchPart(engine, part, static_cast<int>(offset), source, sourceLength);
                if (at < 0)
                    break;
                offset += RegExMBS::CountCharacters(part) + SplitMarkerLength();
                from = at + marker.size();
            }
        }
    }
    const auto records = zMatchList.size();
    zAverageMatchMS = records > 0 ? zTotalMatchMS / static_cast<double>(records) : zTotalMatchMS;
}

void Thd_Matcher::searchPart(RegExMBS_HVN &engine, const QByteArray &part, int offset,
                             const QByteArray &source, qsizetype &sourceLength)
{
    double before = Clock::Microseconds();
    int result = engine.ExecuteMemory(part, 0, true); // parts of toUtf8() output
    zTotalMatchMS += Clock::Microseconds() - before;
    if (pTestForError(engine) || result <= 0)
        return;

    const RegExMatch_MBS::SubjectPtr subject(new RegExMatch_MBS::Subject(part));
    int previousStart = INT_MIN;
    qsizetype repeats = 0;
    while (!WasKilled()) {
        // Made in place; dropped again when the endless-match guard refuses it.
        const RegExMatch_MBS &record =
            zMatchList.emplace_back(engine, DoReplace, ReplacementPattern, offset, subject);
        repeats = record.StartPos == previousStart ? repeats + 1 : 0;
        if (repeats > 0 && sourceLength < 0)
            sourceLength = RegExMBS::CountCharacters(source);
        if (repeats > 0 && repeats > sourceLength) {
            zMatchList.pop_back();
            zErrorMessage = QStringLiteral("INCOMPLETE SEARCH (endless matches)");
            zIncompleteSearch = true;
            return;
        }
        previousStart = record.StartPos;

        // PCRE's own stepping: after an empty match, a non-empty one at the same place, else one
        // character on; the end of the text is searched too (as ReplaceAll does).
        before = Clock::Microseconds();
        result = engine.ExecuteNext();
        zTotalMatchMS += Clock::Microseconds() - before;
        if (pTestForError(engine) || result <= 0)
            return;
    }
}

bool Thd_Matcher::pTestForError(RegExMBS_HVN &engine)
{
    const int error = engine.Lasterror();
    const int count = engine.Count();
    auto patternOffset = [&] {
        return static_cast<int>(M_TextUtils::BytePosToCharPos(SearchPattern, engine.ErrorOffset() + 1));
    };
    if ((count == 0 && error == -1) || error == -24)
        return true;
    if (error == -21) {
        zErrorCode = -21;
        zErrorMessage = QStringLiteral("The recursion limit set in Preferences has been exceeded.");
        zErrorOffset = 0;
        return true;
    }
    if (error == -8) {
        zErrorCode = -8;
        zErrorMessage = QStringLiteral("The backtracking limit set in Preferences has been exceeded.");
        zErrorOffset = 0;
        return true;
    }
    if (error != 0) {
        zErrorCode = error;
        zErrorMessage = engine.ErrorMessageInterpreted();
        zErrorOffset = patternOffset();
        return true;
    }
    if (count < 0) {
        zErrorCode = count;
        zErrorMessage = engine.ErrorMessage();
        zErrorOffset = patternOffset();
        return true;
    }
    return false;
}
