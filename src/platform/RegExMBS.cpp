#include "platform/RegExMBS.h"

#include "platform/Clock.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <pcre.h>
#include <sys/resource.h>
#include <thread>

namespace
{

// Raises a flag once a time has come, so that an engine need not read the clock at every start
// position of a pattern counted only there (a clock read costs as much as trying the position).
// One thread serves every engine, asleep until the nearest time; never destroyed, as a search may
// still run at exit. A flag whose engine has gone is dropped when its time comes.
class Alarms
{
public:
    using Flag = std::shared_ptr<std::atomic<bool>>;
    static Flag At(std::chrono::steady_clock::time_point when)
    {
        static Alarms *const alarms = [] {
            auto *made = new Alarms;
            std::thread([made] { made->run(); }).detach();
            return made;
        }();
        Flag flag = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(alarms->mMutex);
        const bool nearest = alarms->mPending.empty() || when < alarms->mPending.begin()->first;
        alarms->mPending.emplace(when, flag);
        if (nearest)
            alarms->mWake.notify_one();
        return flag;
    }

private:
    void run()
    {
        std::unique_lock lock(mMutex);
        for (;;) {
            if (mPending.empty()) {
                mWake.wait(lock);
                continue;
            }
            const auto nearest = mPending.begin();
            if (nearest->first > std::chrono::steady_clock::now()) {
                mWake.wait_until(lock, nearest->first);
                continue;
            }
            if (const Flag flag = nearest->second.lock())
                flag->store(true, std::memory_order_relaxed);
            mPending.erase(nearest);
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::multimap<std::chrono::steady_clock::time_point, std::weak_ptr<std::atomic<bool>>> mPending;
};

} // namespace

// What an engine with a step budget has spent; the engine's callout data.
struct RegExStepBudget {
    quint64 limit = 0;
    quint64 items = 0;
    quint64 characters = 0; // moved between two counting points
    double deadline = 0;    // Clock microseconds; 0: none
    // Raised at the deadline of the real clock, so that counting points need not read it.
    std::shared_ptr<std::atomic<bool>> deadlinePassed;
    unsigned clockEvery = 1; // counting points between two readings of the clock (without the flag)
    unsigned untilClock = 1;
    int position = 0; // where the engine stood at the last counting point
    bool exhausted = false;

    quint64 steps() const { return items + characters / 32; }
    quint64 left() const { return limit > steps() ? limit - steps() : 0; }
    // Counts steps taken outside the engine's counting points (never past the first step over the
    // limit); false once the budget is spent.
    bool spend(quint64 count)
    {
        if (exhausted)
            return false;
        items = std::min(items + count, std::max(items, limit - characters / 32 + 1));
        exhausted = steps() > limit || (deadline > 0 && Clock::Microseconds() > deadline);
        return !exhausted;
    }
};

namespace
{

// PCRE calls this at every counting point of a pattern, and at a (?C) of any pattern. Without a
// budget in the data (a pattern run elsewhere) it lets the match go on, as no function would.
int countStep(pcre_callout_block *block)
{
    auto *budget = static_cast<RegExStepBudget *>(block->callout_data);
    if (!budget)
        return 0;
    if (budget->exhausted)
        return PCRE_ERROR_MATCHLIMIT;
    budget->items += 1;
    budget->characters += static_cast<quint64>(std::abs(block->current_position - budget->position));
    budget->position = block->current_position;
    bool over = budget->steps() > budget->limit;
    if (!over && budget->deadline > 0) {
        if (budget->deadlinePassed) {
            over = budget->deadlinePassed->load(std::memory_order_relaxed);
        } else if (--budget->untilClock == 0) {
            budget->untilClock = budget->clockEvery;
            over = Clock::Microseconds() > budget->deadline;
        }
    }
    if (!over)
        return 0;
    budget->exhausted = true;
    return PCRE_ERROR_MATCHLIMIT;
}

// Installed before any thread runs the engine, and never changed.
[[maybe_unused]] const bool gCountStepInstalled = [] {
    pcre_callout = countStep;
    return true;
}();

// Where the settings that must open a pattern ((*UTF8), (*LF), (*LIMIT_MATCH=n), ...) end. Only
// the engine's own settings count: a backtracking verb in front, (*COMMIT) say, is the pattern's.
qsizetype settingsEnd(const QByteArray &pattern)
{
    static const char *const names[] = {"UTF8",         "UTF", "UCP",         "NO_AUTO_POSSESS",
                                        "NO_START_OPT", "CR",  "LF",          "CRLF",
                                        "ANYCRLF",      "ANY", "BSR_ANYCRLF", "BSR_UNICODE"};
    const auto isSetting = [](QByteArrayView name) {
        for (const char *known : names)
            if (name == QByteArrayView(known))
                return true;
        for (const QByteArrayView limit :
             {QByteArrayView("LIMIT_MATCH="), QByteArrayView("LIMIT_RECURSION=")}) {
            if (name.size() > limit.size() && name.startsWith(limit)) {
                const QByteArrayView digits = name.sliced(limit.size());
                return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            }
        }
        return false;
    };
    qsizetype at = 0;
    while (at + 1 < pattern.size() && pattern.at(at) == '(' && pattern.at(at + 1) == '*') {
        const qsizetype close = pattern.indexOf(')', at + 2);
        if (close < 0 || !isSetting(QByteArrayView(pattern).sliced(at + 2, close - at - 2)))
            break;
        at = close + 1;
    }
    return at;
}

// The pattern with a callout in front of it, after its opening settings.
QByteArray withCalloutAtStart(const QByteArray &pattern)
{
    const qsizetype at = settingsEnd(pattern);
    return pattern.left(at) + "(?C)" + pattern.mid(at);
}

// Whether PCRE's own loop over start positions may be run over pieces of the subject, one after
// another, and find what one run over the whole subject finds. Not where \G may stand (it holds
// only where a run begins) or \K (a match may then begin past where its attempt began), nor with
// (*COMMIT) or (*SKIP), which end or move the loop itself, nor where the engine starts only at
// line starts or in the first line (a run tries the position it begins at whatever that is).
bool loopCanBeSplit(const QByteArray &pattern, real_pcre *code)
{
    unsigned long options = 0;
    pcre_fullinfo(code, nullptr, PCRE_INFO_OPTIONS, &options);
    int firstFlags = 0;
    pcre_fullinfo(code, nullptr, PCRE_INFO_FIRSTCHARACTERFLAGS, &firstFlags);
    const QByteArray body = pattern.mid(settingsEnd(pattern));
    return (options & PCRE_FIRSTLINE) == 0 && firstFlags != 2 && !body.contains("\\G") &&
           !body.contains("\\K") && !body.contains("(*COMMIT") && !body.contains("(*SKIP");
}

// Whether the pattern may read single bytes with \C (an escape whose letter is C). PCRE 8 reports
// no partial match where a repeated \C reaches the end of the subject in UTF-8 mode (it answers
// "no match" or a whole match there), so such a pattern is never run over a cut subject, in any
// mode. A quote or a comment taken for one costs only the pieces.
bool mayReadSingleBytes(QByteArrayView body)
{
    for (qsizetype i = 0; i + 1 < body.size(); ++i) {
        if (body[i] != '\\')
            continue;
        if (body[i + 1] == 'C')
            return true;
        ++i; // the escaped character
    }
    return false;
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether a line end of any of the engine's conventions ends just before at (at > 0).
bool lineEndBefore(const char *subject, int at, bool utf8)
{
    const auto byte = [&](int i) { return static_cast<unsigned char>(subject[i]); };
    const unsigned last = byte(at - 1);
    if (last == '\n' || last == '\r' || last == '\v' || last == '\f')
        return true;
    if (!utf8)
        return last == 0x85;
    return (at >= 2 && byte(at - 2) == 0xC2 && last == 0x85) ||
           (at >= 3 && byte(at - 3) == 0xE2 && byte(at - 2) == 0x80 && (last == 0xA8 || last == 0xA9));
}

// A superset of the start positions PCRE's loop tries, from what the engine tells of its start
// rules: the first code unit, the start after a line end, the study's start bytes. For sharing a
// budget out among the start positions of one run.
class StartPositions
{
public:
    StartPositions(real_pcre *code, pcre_extra *extra, bool utf8) : mUtf8(utf8)
    {
        unsigned long options = 0;
        pcre_fullinfo(code, nullptr, PCRE_INFO_OPTIONS, &options);
        if (options & PCRE_NO_START_OPTIMIZE) {
            mAllTried = true;
            return;
        }
        int firstFlags = 0;
        pcre_fullinfo(code, nullptr, PCRE_INFO_FIRSTCHARACTERFLAGS, &firstFlags);
        if (firstFlags == 2) {
            mKind = Kind::LineStarts;
            mAllTried = true; // where a run begins it tries, line start or not
        } else if (firstFlags == 1) {
            uint32_t first = 0;
            pcre_fullinfo(code, nullptr, PCRE_INFO_FIRSTCHARACTER, &first);
            if (first < 128) { // caseless or not, the engine does not tell: both cases
                mKind = Kind::Bytes;
                add(first);
                add(static_cast<unsigned char>(QChar::toLower(first)));
                add(static_cast<unsigned char>(QChar::toUpper(first)));
                mTried[first] = 1;
            }
        } else {
            const unsigned char *table = nullptr;
            pcre_fullinfo(code, extra, PCRE_INFO_FIRSTTABLE, &table);
            if (table) {
                mKind = Kind::Bytes;
                for (unsigned c = 0; c < 256; ++c)
                    if ((table[c / 8] >> (c % 8)) & 1u)
                        add(c);
                memcpy(mTried, mStarts, sizeof mTried);
            } else {
                mAllTried = true;
            }
        }
    }

    // Whether a run that begins at `at` surely tries it: the engine's start rules may pass over a
    // place where a match begins (a caseless character of several bytes first), so an attempt
    // there alone may find what the run never finds.
    bool triesWhereItBegins(const char *subject, int at, int length) const
    {
        return mAllTried || (at < length && mTried[static_cast<unsigned char>(subject[at])]);
    }

    // Start positions in [from, to], to included (a run tries the end of its subject too).
    quint64 count(const char *subject, int from, int to) const
    {
        if (mKind == Kind::Any)
            return (mUtf8 ? quint64(RegExMBS::CountCharacters(QByteArrayView(subject + from, to - from)))
                          : quint64(to - from)) +
                   1;
        quint64 n = 1;
        for (int at = from; at < to; ++at) {
            const auto byte = static_cast<unsigned char>(subject[at]);
            if (mKind == Kind::Bytes)
                n += mStarts[byte];
            else
                n += at > from && lineEndBefore(subject, at, mUtf8);
        }
        return n;
    }

private:
    void add(unsigned c) { mStarts[c & 0xFF] = 1; }
    enum class Kind { Any, Bytes, LineStarts };
    Kind mKind = Kind::Any;
    unsigned char mStarts[256] = {}; // 1 for a byte a match may begin with
    unsigned char mTried[256] = {};  // 1 for a byte the engine's start rules surely try
    bool mAllTried = false;
    bool mUtf8;
};

// Where a piece of the subject may end: between two characters and after one that is no line end,
// so that neither $ nor \Z takes the end of the piece for the end of the subject. The first such
// place in [from, last], else the last one before from; -1 when there is none after after.
int pieceEnd(const char *subject, int after, int from, int last, bool utf8)
{
    const auto canEnd = [&](int at) {
        return !(utf8 && isContinuationByte(subject[at])) && !lineEndBefore(subject, at, utf8);
    };
    for (int at = std::max(from, after + 1); at <= last; ++at)
        if (canEnd(at))
            return at;
    for (int at = std::min(from, last + 1) - 1; at > after; --at)
        if (canEnd(at))
            return at;
    return -1;
}

// Work one uncounted run may do between two looks at the clock (backtracking steps, about 50 ms),
// and the start positions of its first and its longest piece of the subject.
constexpr quint64 kRunWork = 2000000;
constexpr int kFirstPiece = 4096;
constexpr int kLongestPiece = 65536;

int countCharacters(const char *from, const char *to)
{
    return static_cast<int>(RegExMBS::CountCharacters(QByteArrayView(from, to - from)));
}

// pcre_compile stops at a NUL byte, so every NUL of a pattern is written as an escape that means
// the same character where it stands: \x{0} in the pattern and in classes, \E\x{0}\Q inside a
// \Q...\E quote (where an escape would be literal text), \x{40} for \c followed by NUL (what \c
// makes of it). The scanner follows classes, comments and the extended option only so far as it
// must to tell where a quote begins. Each change is recorded to map error offsets back.
class NulFreePattern
{
public:
    NulFreePattern(const QByteArray &pattern, bool extended) : mIn(pattern)
    {
        if (!pattern.contains('\0')) {
            mOut = pattern;
            return;
        }
        mOut.reserve(pattern.size() + 16);
        scan(extended);
    }
    const QByteArray &bytes() const { return mOut; }

    // The offset in the given pattern of an offset into bytes(); one inside a rewritten piece
    // points at the start of what it replaced.
    int originalOffset(int offset) const
    {
        qsizetype delta = 0;
        for (const Edit &e : mEdits) {
            if (offset < e.outAt)
                break;
            if (offset < e.outAt + e.outLength)
                return static_cast<int>(e.inAt);
            delta = (e.inAt + e.inLength) - (e.outAt + e.outLength);
        }
        return static_cast<int>(qBound<qsizetype>(0, offset + delta, mIn.size()));
    }

private:
    struct Edit {
        qsizetype outAt, outLength, inAt, inLength;
    };

    char at(qsizetype i) const { return i < mIn.size() ? mIn.at(i) : '\0'; }
    bool has(qsizetype i) const { return i < mIn.size(); }
    void substitute(qsizetype inAt, qsizetype inLength, const char *text)
    {
        const qsizetype length = static_cast<qsizetype>(strlen(text));
        mEdits.push_back({mOut.size(), length, inAt, inLength});
        mOut.append(text, length);
    }
    // Copies bytes [i, end) as they are, except that a NUL becomes \x{0} (inside comments).
    void copyPlain(qsizetype i, qsizetype end)
    {
        for (; i < end; ++i) {
            if (mIn.at(i) == '\0')
                substitute(i, 1, "\\x{0}");
            else
                mOut += mIn.at(i);
        }
    }

    void scan(bool extended)
    {
        const qsizetype n = mIn.size();
        std::vector<bool> outerExtended; // the option outside each open group
        bool inQuote = false;
        bool inClass = false;
        qsizetype i = 0;
        while (i < n) {
            const char c = mIn.at(i);
            if (inQuote) {
                if (c == '\\' && at(i + 1) == 'E') {
                    mOut += "\\E";
                    i += 2;
                    inQuote = false;
                } else if (c == '\0') {
                    // Leave the quote for the NULs; go back into it unless it ends with them.
                    substitute(i++, 1, "\\E\\x{0}");
                    while (has(i) && mIn.at(i) == '\0')
                        substitute(i++, 1, "\\x{0}");
                    if (at(i) == '\\' && at(i + 1) == 'E') {
                        substitute(i, 2, "");
                        i += 2;
                        inQuote = false;
                    } else if (has(i)) {
                        substitute(i, 0, "\\Q");
                    } else {
                        inQuote = false;
                    }
                } else {
                    mOut += c;
                    ++i;
                }
                continue;
            }
            if (c == '\0') {
                substitute(i++, 1, "\\x{0}");
                continue;
            }
            if (c == '\\') {
                const char next = at(i + 1);
                if (!has(i + 1)) {
                    mOut += c;
                    ++i;
                } else if (next == 'Q') {
                    mOut += "\\Q";
                    i += 2;
                    inQuote = true;
                } else if (next == '\0') {
                    mOut += c;
                    substitute(i + 1, 1, "x{0}");
                    i += 2;
                } else if (next == 'c' && has(i + 2)) {
                    if (mIn.at(i + 2) == '\0') {
                        substitute(i, 3, "\\x{40}");
                    } else {
                        mOut += "\\c";
                        mOut += mIn.at(i + 2);
                    }
                    i += 3;
                } else {
                    mOut += c;
                    mOut += next;
                    i += 2;
                }
                continue;
            }
            if (inClass) {
                if (c == '[' && (at(i + 1) == ':' || at(i + 1) == '.' || at(i + 1) == '=')) {
                    // A POSIX name: its closing bracket does not end the class.
                    const char terminator[] = {at(i + 1), ']', '\0'};
                    const qsizetype close = mIn.indexOf(terminator, i + 2);
                    if (close >= 0) {
                        copyPlain(i, close + 2);
                        i = close + 2;
                        continue;
                    }
                }
                if (c == ']')
                    inClass = false;
                mOut += c;
                ++i;
                continue;
            }
            if (c == '[') {
                mOut += c;
                ++i;
                if (at(i) == '^')
                    mOut += mIn.at(i++);
                if (at(i) == ']') // a closing bracket first in a class is a member
                    mOut += mIn.at(i++);
                inClass = true;
                continue;
            }
            if (c == '(' && at(i + 1) == '?' && at(i + 2) == '#') {
                const qsizetype close = mIn.indexOf(')', i);
                const qsizetype end = close < 0 ? n : close + 1;
                copyPlain(i, end);
                i = end;
                continue;
            }
            if (c == '(') {
                // Option letters: (?x) changes the enclosing group, (?x: opens a group with it.
                qsizetype j = i + 1;
                bool on = true;
                bool newExtended = extended;
                if (at(j) == '?') {
                    for (++j; has(j); ++j) {
                        const char o = mIn.at(j);
                        if (o == '-')
                            on = false;
                        else if (o == 'x')
                            newExtended = on;
                        else if (!((o >= 'a' && o <= 'z') || (o >= 'A' && o <= 'Z')))
                            break;
                    }
                }
                if (j > i + 2 && at(j) == ')') {
                    mOut.append(mIn.constData() + i, j + 1 - i);
                    extended = newExtended;
                    i = j + 1;
                    continue;
                }
                outerExtended.push_back(extended);
                if (j > i + 2 && at(j) == ':') {
                    mOut.append(mIn.constData() + i, j + 1 - i);
                    extended = newExtended;
                    i = j + 1;
                    continue;
                }
                mOut += c;
                ++i;
                continue;
            }
            if (c == ')' && !outerExtended.empty()) {
                extended = outerExtended.back();
                outerExtended.pop_back();
            } else if (c == '#' && extended) {
                qsizetype end = i;
                while (end < n && mIn.at(end) != '\n' && mIn.at(end) != '\r')
                    ++end;
                copyPlain(i, end);
                i = end;
                continue;
            }
            mOut += c;
            ++i;
        }
    }

    const QByteArray mIn;
    QByteArray mOut;
    std::vector<Edit> mEdits;
};

unsigned long configULong(int what)
{
    unsigned long value = 0;
    pcre_config(what, &value);
    return value;
}

int configInt(int what)
{
    int value = 0;
    pcre_config(what, &value);
    return value;
}

} // namespace

RegExMBS::RegExMBS(int vectorSize) : mVectorSize(vectorSize < 0 ? 0 : vectorSize) {}

RegExMBS::~RegExMBS()
{
    freePattern();
}

void RegExMBS::freePattern()
{
    if (mExtra) {
        if (mExtraFromStudy)
            pcre_free_study(mExtra);
        else
            delete mExtra;
    }
    mExtra = nullptr;
    mExtraFromStudy = false;
    if (mCode)
        pcre_free(mCode);
    mCode = nullptr;
    mCount = 0;
    mPrepared = false;
}

void RegExMBS::setError(int code, const QString &message)
{
    mLastError = code;
    mErrorMessage = message;
}

bool RegExMBS::Compile(const QString &pattern)
{
    return compileBytes(pattern.toUtf8(), 0, true);
}

bool RegExMBS::CompileMemory(const QByteArray &pattern, int byteOffset)
{
    return compileBytes(pattern, byteOffset, false);
}

bool RegExMBS::compileBytes(const QByteArray &pattern, int byteOffset, bool knownValid)
{
    freePattern();
    mLastError = 0;
    mErrorMessage.clear();
    mMessageOfExecution = false;
    mErrorOffset = 0;
    const QByteArray given =
        byteOffset > 0 ? pattern.mid(qMin<qsizetype>(byteOffset, pattern.size())) : pattern;
    const NulFreePattern rewritten(given, (mCompileOptions & PCRE_EXTENDED) != 0);
    const QByteArray &text = rewritten.bytes();
    int code = 0;
    const char *message = nullptr;
    int offset = 0;
    // Bytes from elsewhere are checked whatever the options say: invalid UTF-8 unchecked is undefined.
    const int compileOptions = knownValid ? mCompileOptions : mCompileOptions & ~PCRE_NO_UTF8_CHECK;
    mCounting = Counting::None;
    mMayAssertStart = mCutsUnreliable = mRetriesInPlace = false;
    if (mStepBudget) {
        mCode = pcre_compile2(text.constData(), compileOptions | PCRE_AUTO_CALLOUT, &code, &message, &offset,
                              nullptr);
        if (mCode)
            mCounting = Counting::EveryItem;
    }
    if (!mCode) {
        // Without a budget, or with errors and offsets of the pattern as the user wrote it.
        mCode = pcre_compile2(text.constData(), compileOptions, &code, &message, &offset, nullptr);
        if (mCode && mStepBudget) {
            // Too large to carry a counting point at every item. Where pieces of the subject cannot
            // change what the engine's own loop finds, it runs over them: a counting point at the
            // pattern's start costs more than the attempt at most start positions.
            const QByteArrayView body = QByteArrayView(text).sliced(settingsEnd(text));
            mMayAssertStart = body.contains("\\G");
            mCutsUnreliable = mayReadSingleBytes(body);
            mRetriesInPlace = body.contains("(*SKIP:");
            int ignoredCode = 0;
            const char *ignoredMessage = nullptr;
            int ignoredOffset = 0;
            if (loopCanBeSplit(text, mCode) && !mCutsUnreliable) {
                mCounting = Counting::Pieces;
            } else if (real_pcre *counted =
                           pcre_compile2(withCalloutAtStart(text).constData(), compileOptions, &ignoredCode,
                                         &ignoredMessage, &ignoredOffset, nullptr)) {
                pcre_free(mCode);
                mCode = counted;
                mCounting = Counting::AtStart;
            } else {
                // Not even room for that: the budget is kept between executions of the engine.
                mCounting = Counting::ShareLimit;
            }
        }
    }
    if (!mCode) {
        mLastError = code != 0 ? code : 1;
        mErrorMessage = Utf8::decode(message ? message : "unknown compile error");
        mErrorOffset = rewritten.originalOffset(offset);
        return false;
    }
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_CAPTURECOUNT, &mCaptureCount);
    unsigned long options = 0;
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_OPTIONS, &options);
    mPatternAnchored = (options & PCRE_ANCHORED) != 0;
    int hasCrOrLf = 0;
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_HASCRORLF, &hasCrOrLf);
    mHasCrOrLf = hasCrOrLf != 0;
    const unsigned long newline = options & (PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF |
                                             PCRE_NEWLINE_ANY | PCRE_NEWLINE_ANYCRLF);
    mUtf8Mode = (options & PCRE_UTF8) != 0;
    const int builtIn = ConfigNewLine();
    mCrlfIsLineEnd = newline == PCRE_NEWLINE_CRLF || newline == PCRE_NEWLINE_ANY ||
                     newline == PCRE_NEWLINE_ANYCRLF ||
                     (newline == 0 && (builtIn == 13 * 256 + 10 || builtIn < 0));
    return true;
}

bool RegExMBS::Study()
{
    if (!mCode)
        return false;
    if (mExtra && mExtraFromStudy)
        return true;
    if (mExtra) { // a plain block made by an execution before the study
        delete mExtra;
        mExtra = nullptr;
    }
    mPrepared = false;
    const char *message = nullptr;
    pcre_extra *extra = pcre_study(mCode, 0, &message);
    if (message) {
        setError(PCRE_ERROR_INTERNAL, Utf8::decode(message));
        return false;
    }
    if (extra) {
        mExtra = extra;
        mExtraFromStudy = true;
    }
    return true;
}

int RegExMBS::InfoCaptureCount() const
{
    return mCode ? mCaptureCount : 0;
}

int RegExMBS::StringNumber(const QString &name) const
{
    if (!mCode)
        return PCRE_ERROR_NOSUBSTRING;
    return pcre_get_stringnumber(mCode, name.toUtf8().constData());
}

void RegExMBS::setSubject(const QByteArray &utf8, bool validated)
{
    mSubject = utf8;
    mSubjectValidated = validated;
    mCacheByte = 0;
    mCacheChar = 0;
}

int RegExMBS::Execute(const QString &text, int start)
{
    setSubject(text.toUtf8(), true);
    return exec(start, 0);
}

int RegExMBS::Execute(int start)
{
    return exec(start, 0);
}

int RegExMBS::ExecuteMemory(const QByteArray &utf8, int start, bool knownValid)
{
    if (utf8.constData() != mSubject.constData() || utf8.size() != mSubject.size())
        setSubject(utf8, knownValid);
    return exec(start, 0);
}

void RegExMBS::prepareExecution()
{
    mExecVectorSize = mVectorSize > 0 ? mVectorSize : 3 * (InfoCaptureCount() + 1);
    if (static_cast<int>(mOvector.size()) != mExecVectorSize)
        mOvector.assign(mExecVectorSize, -1);
    if (!mExtra) {
        mExtra = new pcre_extra{};
        mExtraFromStudy = false;
    }
    mExtra->flags &= ~(PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION | PCRE_EXTRA_CALLOUT_DATA);
    if (mStepBudget && (mCounting == Counting::EveryItem || mCounting == Counting::AtStart)) {
        mExtra->flags |= PCRE_EXTRA_CALLOUT_DATA;
        mExtra->callout_data = mStepBudget.get();
        mStepBudget->clockEvery = mCounting == Counting::EveryItem ? 256 : 1;
        mStepBudget->untilClock = mStepBudget->clockEvery;
    }
    if (mMatchLimit > 0) {
        mExtra->flags |= PCRE_EXTRA_MATCH_LIMIT;
        mExtra->match_limit = mMatchLimit;
    }
    if (mMatchLimitRecursion > 0) {
        mExtra->flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        mExtra->match_limit_recursion = mMatchLimitRecursion;
    }
    mPrepared = true;
}

int RegExMBS::exec(int start, int extraOptions)
{
    mCount = 0;
    if (Q_UNLIKELY(mMessageOfExecution)) {
        mErrorMessage.clear();
        mMessageOfExecution = false;
    }
    int rc;
    if (!mCode) {
        rc = PCRE_ERROR_NULL;
    } else if (start < 0 || start > mSubject.size()) {
        rc = PCRE_ERROR_BADOFFSET;
    } else if (mUtf8Mode && start < mSubject.size() && isContinuationByte(mSubject.at(start))) {
        // The engine skips its own check below, so a start inside a character is refused here.
        rc = PCRE_ERROR_BADUTF8_OFFSET;
    } else {
        if (Q_UNLIKELY(!mPrepared))
            prepareExecution();
        if (Q_UNLIKELY(mStepBudget != nullptr))
            mStepBudget->position = start;
        // Validating a subject once is enough; re-validating every call makes a search quadratic.
        int options = (mExecuteOptions | extraOptions) & ~PCRE_NO_UTF8_CHECK;
        if (mSubjectValidated)
            options |= PCRE_NO_UTF8_CHECK;
        if (Q_UNLIKELY(mCounting == Counting::Pieces || mCounting == Counting::ShareLimit) && mStepBudget)
            rc = execUncounted(start, options);
        else
            rc = pcre_exec(mCode, mExtra, mSubject.constData(), static_cast<int>(mSubject.size()), start,
                           options, mOvector.data(), mExecVectorSize);
        // Only a UTF-8 pattern makes the engine check the subject.
        if (Q_UNLIKELY(!mSubjectValidated) && mUtf8Mode && (rc >= 0 || rc == PCRE_ERROR_NOMATCH))
            mSubjectValidated = true;
    }
    if (rc >= 0) {
        mCount = rc;
        mLastError = 0;
    } else if (rc == PCRE_ERROR_NOMATCH) {
        mCount = 0;
        mLastError = PCRE_ERROR_NOMATCH;
    } else {
        mCount = rc;
        mLastError = rc;
    }
    return rc;
}

int RegExMBS::execUncounted(int start, int options)
{
    RegExStepBudget &budget = *mStepBudget;
    const char *subject = mSubject.constData();
    const int length = static_cast<int>(mSubject.size());
    const bool anchored = mPatternAnchored || (options & PCRE_ANCHORED) != 0;
    const quint64 own = mMatchLimit > 0 ? mMatchLimit : ConfigMatchLimit();
    // Work one run may do between two looks at the clock, at most.
    const quint64 work = std::max<quint64>(kRunWork, own);
    mPrepared = false; // the next execution sets the limits again
    mExtra->flags |= PCRE_EXTRA_MATCH_LIMIT;
    const auto run = [&](int from, int end, int runOptions, quint64 limit) {
        mExtra->match_limit = static_cast<unsigned long>(limit);
        return pcre_exec(mCode, mExtra, subject, end, from, runOptions, mOvector.data(), mExecVectorSize);
    };
    // The backtracking limit of each start position where `total` is shared out among `tried`. A
    // (*SKIP:NAME) whose mark is not found makes the engine try the position again with the limit
    // anew, ignoring one more such skip each time: as many tries as steps to reach the skips, so
    // a position may take the square of its limit, and only the root of its share is given.
    const auto shareOf = [&](quint64 total, quint64 tried) {
        const quint64 share = total / tried;
        return std::min(own, mRetriesInPlace ? quint64(std::sqrt(double(share))) : share);
    };
    // An empty match is refused only where the search began.
    const auto optionsAt = [&](int at) { return at == start ? options : options & ~PCRE_NOTEMPTY_ATSTART; };
    const StartPositions positions(mCode, mExtra, mUtf8Mode);

    // An attempt that reads far needs more than an equal share of a run; PCRE gives each attempt
    // the whole backtracking limit. The attempt at `at` alone, anchored, with what it may have of
    // that: a match it finds is what a run that tries it first finds; cut tells whether it had less.
    const auto attemptAlone = [&](int at, bool &cut) {
        const quint64 limit = std::min(own, budget.left());
        cut = limit < own;
        return run(at, length, optionsAt(at) | PCRE_ANCHORED, limit);
    };
    // PCRE's loop from `from` to the end of the subject in one run, each start position an equal
    // share of the budget as its backtracking limit: first of what one run may do between two looks
    // at the clock, then, where that is too little, of all that is left. The first attempt is run
    // alone before (unless firstFailed tells that it fails alone).
    const auto runToEnd = [&](int from, bool firstFailed = false) {
        if (!budget.spend(0))
            return PCRE_ERROR_MATCHLIMIT;
        const quint64 tried = anchored ? 1 : positions.count(subject, from, length);
        quint64 share = shareOf(std::min(budget.left(), work), tried);
        if (share < own && !firstFailed && positions.triesWhereItBegins(subject, from, length)) {
            // Whether the attempt would end the run it alone cannot tell: only a match is taken.
            bool cut = false;
            const int rc = attemptAlone(from, cut);
            if (rc >= 0) {
                budget.spend(1);
                return rc;
            }
            if (!budget.spend(0))
                return PCRE_ERROR_MATCHLIMIT;
            share = shareOf(std::min(budget.left(), work), tried);
        }
        int rc = share > 0 ? run(from, length, optionsAt(from), share) : PCRE_ERROR_MATCHLIMIT;
        if (rc == PCRE_ERROR_MATCHLIMIT && share < own) {
            const quint64 wider = shareOf(budget.left(), tried);
            if (wider > share)
                rc = run(from, length, optionsAt(from), wider);
            share = wider;
        }
        budget.spend(tried);
        if (rc == PCRE_ERROR_MATCHLIMIT && share < own)
            budget.exhausted = true;
        return rc;
    };
    unsigned long patternOptions = 0;
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_OPTIONS, &patternOptions);
    // A piece's end is no end of a line for a pattern that starts only in the first line, nor where
    // the end of the subject is not to be one ($ is refused there before the end is looked at).
    if (anchored || mExecVectorSize < 3 || (patternOptions & PCRE_FIRSTLINE) != 0 ||
        (options & PCRE_NOTEOL) != 0 || mCutsUnreliable)
        return runToEnd(start);

    // A piece of the subject is run as PCRE's own loop over its start positions, its end taken for
    // the end of what is known so far (PCRE_PARTIAL_HARD): an attempt that needs what lies past it
    // stops there, so what the run finds before the end is what a run over the whole subject finds.
    if (mUtf8Mode && (options & PCRE_NO_UTF8_CHECK) == 0) {
        // The subject is checked once, not at every piece.
        const int rc = run(length, length, options | PCRE_ANCHORED, 1);
        if (rc == PCRE_ERROR_BADUTF8 || rc == PCRE_ERROR_BADUTF8_OFFSET || rc == PCRE_ERROR_SHORTUTF8)
            return rc;
        options |= PCRE_NO_UTF8_CHECK;
    }
    // Within its last bytes the engine gives up at once where the rest is shorter than any match or
    // lacks the pattern's last literal (looked for only within 1000 bytes of the end); a piece run
    // does neither, so the last start positions are tried by one run over the whole rest.
    int minLength = 0;
    pcre_fullinfo(mCode, mExtra, PCRE_INFO_MINLENGTH, &minLength);
    int requiredFlags = 0;
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_REQUIREDCHARFLAGS, &requiredFlags);
    const int lastEnd = length - std::max(requiredFlags != 0 ? 1000 : 0, minLength) - 1;
    if (mCounting == Counting::ShareLimit) {
        // One run from the search's start only, so that \G and the verbs keep their meaning: pieces
        // from it growing fourfold, the first start positions with large shares, until one finds
        // what lies before its end; then the whole rest.
        for (int span = 64;; span *= 4) {
            const int end = pieceEnd(subject, start, start + std::min(span, length), lastEnd, mUtf8Mode);
            if (end < 0 || !budget.spend(0))
                break;
            const quint64 tried = positions.count(subject, start, end);
            const quint64 share = shareOf(std::min(budget.left(), work), tried);
            if (share == 0)
                break;
            const int rc = run(start, end, options | PCRE_PARTIAL_HARD, share);
            if (rc >= 0 && mOvector[0] < end) {
                budget.spend(positions.count(subject, start, mOvector[0]));
                return rc;
            }
            const int attempt = mOvector[2]; // where the attempt that reached the end began
            if (rc == PCRE_ERROR_PARTIAL && (attempt == start || !mMayAssertStart)) {
                // The run tries this attempt after the same failures as a run over the whole
                // subject, so alone it gives that run's answer, unless it fails.
                budget.spend(positions.count(subject, start, attempt));
                if (!budget.spend(0))
                    return PCRE_ERROR_MATCHLIMIT;
                bool cut = false;
                const int one = attemptAlone(attempt, cut);
                if (one == PCRE_ERROR_MATCHLIMIT && cut)
                    budget.exhausted = true;
                if (one != PCRE_ERROR_NOMATCH)
                    return one;
                return runToEnd(start, attempt == start);
            }
            budget.spend(tried);
            if ((rc == PCRE_ERROR_MATCHLIMIT && share < own) || end >= lastEnd || span > length)
                break;
        }
        return runToEnd(start);
    }

    // The loop over pieces: each piece's run begins where the last left off; an attempt that reached
    // the end of its piece is then run alone on the whole subject. A look at the clock before each
    // run, and each run's work bounded by its backtracking limit.
    int at = start;
    int span = kFirstPiece;
    for (;;) {
        const int end = pieceEnd(subject, at, at + std::min(span, length), lastEnd, mUtf8Mode);
        if (end < 0)
            return runToEnd(at);
        if (!budget.spend(0))
            return PCRE_ERROR_MATCHLIMIT;
        const quint64 tried = positions.count(subject, at, end);
        // The smallest piece may have what is left of the budget between two looks at the clock.
        const quint64 share = std::min(own, std::min(budget.left(), span > 1 ? work : budget.left()) / tried);
        if (share == 0) {
            budget.exhausted = true;
            return PCRE_ERROR_MATCHLIMIT;
        }
        const int rc = run(at, end, optionsAt(at) | PCRE_PARTIAL_HARD, share);
        if (rc == PCRE_ERROR_NOMATCH || (rc >= 0 && mOvector[0] == end)) {
            // Nothing begins before the end (a match at the end itself may go on past it).
            budget.spend(tried);
            at = end;
            span = std::min(2 * span, kLongestPiece);
            continue;
        }
        if (rc == PCRE_ERROR_MATCHLIMIT && share < own) {
            // A start position needs more than its share: fewer start positions, larger shares.
            if (span == 1) {
                budget.exhausted = true;
                return rc;
            }
            span = std::max(1, span / 8);
            continue;
        }
        if (rc != PCRE_ERROR_PARTIAL) {
            budget.spend(rc >= 0 ? positions.count(subject, at, mOvector[0]) : tried);
            return rc;
        }
        const int attempt = mOvector[2]; // where the attempt that reached the end began
        budget.spend(positions.count(subject, at, attempt));
        if (!budget.spend(0))
            return PCRE_ERROR_MATCHLIMIT;
        const quint64 limit = std::min(own, budget.left());
        const int one = run(attempt, length, optionsAt(attempt) | PCRE_ANCHORED, limit);
        if (one == PCRE_ERROR_MATCHLIMIT && limit < own)
            budget.exhausted = true;
        if (one != PCRE_ERROR_NOMATCH || attempt >= length)
            return one;
        // On one character, as the engine goes on; a CR LF line end is passed over at once, unless
        // the pattern names CR or LF.
        at = attempt + 1;
        if (mUtf8Mode)
            while (at < length && isContinuationByte(subject[at]))
                ++at;
        if (mCrlfIsLineEnd && !mHasCrOrLf && at < length && subject[at - 1] == '\r' && subject[at] == '\n')
            ++at;
        span = std::min(std::max(span, 2 * (end - attempt)), kLongestPiece);
    }
}

int RegExMBS::executeAfterEmpty()
{
    if (mCount <= 0 || !mCode) {
        mCount = 0;
        mLastError = PCRE_ERROR_NOMATCH;
        return PCRE_ERROR_NOMATCH;
    }
    const int start = mOvector[0];
    const int end = qMax(start, mOvector[1]); // \K in a lookahead can end a match before its start
    if (start < mOvector[1])
        return exec(end, 0);
    if (end >= mSubject.size()) {
        mCount = 0;
        mLastError = PCRE_ERROR_NOMATCH;
        return PCRE_ERROR_NOMATCH;
    }
    if (start == mOvector[1]) {
        const int rc = exec(end, PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED);
        if (rc != PCRE_ERROR_NOMATCH)
            return rc;
    }
    int next = end + 1;
    if (mCrlfIsLineEnd && mSubject.at(end) == '\r' && next < mSubject.size() && mSubject.at(next) == '\n')
        ++next;
    else if (mUtf8Mode)
        while (next < mSubject.size() && isContinuationByte(mSubject.at(next)))
            ++next;
    return exec(next, 0);
}

int RegExMBS::charactersBeforeFar(int byte) const
{
    if (byte < 0 || byte > mSubject.size())
        return -1;
    const char *data = mSubject.constData();
    if (byte >= mCacheByte) {
        mCacheChar += countCharacters(data + mCacheByte, data + byte);
    } else if (byte >= mCacheByte / 2) {
        mCacheChar -= countCharacters(data + byte, data + mCacheByte);
    } else {
        mCacheChar = countCharacters(data, data + byte);
    }
    mCacheByte = byte;
    return mCacheChar;
}

void RegExMBS::SubstringOffsets(int g, int &startB, int &endB, int &startC, int &endC) const
{
    startB = endB = startC = endC = -1;
    if (g < 0 || g >= validPairs() || mOvector[2 * g] < 0)
        return;
    startB = mOvector[2 * g];
    endB = mOvector[2 * g + 1];
    startC = charactersBefore(startB);
    endC = charactersBefore(endB);
}

QString RegExMBS::Substring(int index) const
{
    const int start = Offset(2 * index);
    const int end = Offset(2 * index + 1);
    if (start < 0 || end < start)
        return QString();
    return Utf8::decode(mSubject.constData() + start, end - start);
}

QString RegExMBS::Text() const
{
    return Utf8::decode(mSubject);
}

QString RegExMBS::Substring(const QString &name) const
{
    const int number = StringNumber(name);
    return number < 0 ? QString() : Substring(number);
}

// --- Options -------------------------------------------------------------------------------------

#define PATTWICK_OPTION(Name, field, bit)                                                                    \
    bool RegExMBS::Name() const                                                                              \
    {                                                                                                        \
        return (field & (bit)) != 0;                                                                         \
    }                                                                                                        \
    void RegExMBS::Set##Name(bool on)                                                                        \
    {                                                                                                        \
        setOption(field, bit, on);                                                                           \
    }

PATTWICK_OPTION(CompileOptionCaseLess, mCompileOptions, PCRE_CASELESS)
PATTWICK_OPTION(CompileOptionMultiline, mCompileOptions, PCRE_MULTILINE)
PATTWICK_OPTION(CompileOptionDotAll, mCompileOptions, PCRE_DOTALL)
PATTWICK_OPTION(CompileOptionAnchored, mCompileOptions, PCRE_ANCHORED)
PATTWICK_OPTION(CompileOptionUngreedy, mCompileOptions, PCRE_UNGREEDY)
PATTWICK_OPTION(CompileOptionUTF8, mCompileOptions, PCRE_UTF8)
PATTWICK_OPTION(CompileOptionNoUTF8Check, mCompileOptions, PCRE_NO_UTF8_CHECK)
PATTWICK_OPTION(CompileOptionBSRUnicode, mCompileOptions, PCRE_BSR_UNICODE)
PATTWICK_OPTION(CompileOptionExtended, mCompileOptions, PCRE_EXTENDED)
PATTWICK_OPTION(ExecuteOptionNotBOL, mExecuteOptions, PCRE_NOTBOL)
PATTWICK_OPTION(ExecuteOptionNotEOL, mExecuteOptions, PCRE_NOTEOL)
PATTWICK_OPTION(ExecuteOptionNotEmpty, mExecuteOptions, PCRE_NOTEMPTY)

#undef PATTWICK_OPTION

// The newline options share bits (CRLF is CR|LF), so each reads as set only when exactly it is.
namespace
{
constexpr int kNewlineMask =
    PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF | PCRE_NEWLINE_ANY | PCRE_NEWLINE_ANYCRLF;
}

#define PATTWICK_NEWLINE(Name, bit)                                                                          \
    bool RegExMBS::Name() const                                                                              \
    {                                                                                                        \
        return (mCompileOptions & kNewlineMask) == (bit);                                                    \
    }                                                                                                        \
    void RegExMBS::Set##Name(bool on)                                                                        \
    {                                                                                                        \
        if (on)                                                                                              \
            mCompileOptions = (mCompileOptions & ~kNewlineMask) | (bit);                                     \
        else if (Name())                                                                                     \
            mCompileOptions &= ~kNewlineMask;                                                                \
    }

PATTWICK_NEWLINE(CompileOptionNewLineAnyCRLF, PCRE_NEWLINE_ANYCRLF)
PATTWICK_NEWLINE(CompileOptionNewLineCR, PCRE_NEWLINE_CR)
PATTWICK_NEWLINE(CompileOptionNewLineLF, PCRE_NEWLINE_LF)
PATTWICK_NEWLINE(CompileOptionNewLineCRLF, PCRE_NEWLINE_CRLF)

#undef PATTWICK_NEWLINE

unsigned long RegExMBS::MatchLimit() const
{
    return mMatchLimit > 0 ? mMatchLimit : ConfigMatchLimit();
}

void RegExMBS::SetMatchLimit(unsigned long limit)
{
    mMatchLimit = limit;
    mPrepared = false;
}

unsigned long RegExMBS::MatchLimitRecursion() const
{
    return mMatchLimitRecursion > 0 ? mMatchLimitRecursion : ConfigMatchLimitRecursion();
}

void RegExMBS::SetMatchLimitRecursion(unsigned long limit)
{
    mMatchLimitRecursion = limit;
    mPrepared = false;
}

// --- Replacement ---------------------------------------------------------------------------------

ReplacementTemplate RegExMBS::ParseTemplate(const QString &notation)
{
    const QByteArray bytes = notation.toUtf8();
    ReplacementTemplate pieces;
    QByteArray literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            pieces.push_back({-1, literal});
        literal.clear();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\\' || i + 1 >= bytes.size()) {
            literal += c;
            continue;
        }
        const char next = bytes.at(i + 1);
        if (next == '\\') {
            literal += '\\';
            ++i;
        } else if (next >= '0' && next <= '9') {
            long long group = 0;
            qsizetype j = i + 1;
            for (; j < bytes.size() && bytes.at(j) >= '0' && bytes.at(j) <= '9'; ++j)
                group = qMin<long long>(group * 10 + (bytes.at(j) - '0'), 1 << 20);
            flush();
            pieces.push_back({static_cast<int>(group), {}});
            i = j - 1;
        } else {
            literal += c; // a backslash before anything else stands for itself
        }
    }
    flush();
    return pieces;
}

QString RegExMBS::ApplyTemplate(const ReplacementTemplate &pieces) const
{
    if (mCount < 1)
        return QString();
    QByteArray out;
    AppendTemplate(pieces, out);
    return Utf8::decode(out);
}

void RegExMBS::AppendTemplate(const ReplacementTemplate &pieces, QByteArray &out) const
{
    // Sized once and filled by copying: appending piece by piece costs more than the copying.
    const qsizetype at = out.size();
    out.resize(at + TemplateLength(pieces));
    WriteTemplate(pieces, out.data() + at);
}

const ReplacementTemplate &RegExMBS::TemplatePieces(const QString &notation)
{
    static const ReplacementTemplate none;
    if (mCount < 1)
        return none;
    if (!mPiecesValid || notation != mPiecesNotation) {
        mPieces = ParseTemplate(notation);
        mPiecesNotation = notation;
        mPiecesValid = true;
    }
    return mPieces;
}

QString RegExMBS::ReplaceSelection(const QString &notation)
{
    return ApplyTemplate(TemplatePieces(notation));
}

void RegExMBS::AppendReplacement(const QString &notation, QByteArray &out)
{
    AppendTemplate(TemplatePieces(notation), out);
}

QString RegExMBS::ReplaceCurrent(const QString &text) const
{
    if (mCount < 1)
        return Text();
    const int start = Offset(0);
    const int end = qMax(start, Offset(1));
    return Utf8::decode(QByteArrayView(mSubject).first(start)) + text +
           Utf8::decode(QByteArrayView(mSubject).sliced(end));
}

QString RegExMBS::Replace(const QString &notation)
{
    return ReplaceCurrent(ReplaceSelection(notation));
}

QString RegExMBS::ReplaceAll(const QString &target, const QString &notation)
{
    return ReplaceAllPieces(target, ParseTemplate(notation));
}

QString RegExMBS::ReplaceAllPieces(const QString &target, const ReplacementTemplate &pieces, int start)
{
    return replaceEach(target, start, [&]() -> const ReplacementTemplate & { return pieces; });
}

QString RegExMBS::replaceEach(const QString &target, int start,
                              const std::function<const ReplacementTemplate &()> &pieces)
{
    int rc = Execute(target, start);
    QByteArray out;
    int copied = 0;
    qint64 characters = 0; // of out, for the bound of the replaced text
    while (rc > 0) {
        const int matchStart = Offset(0);
        const int end = Offset(1);
        if (matchStart > copied) {
            const QByteArrayView between(mSubject.constData() + copied, matchStart - copied);
            out.append(between);
            characters += CountCharacters(between);
        }
        // Measured before it is made: a character takes at most four bytes, so a replacement
        // of more than four bytes per remaining character cannot fit.
        const ReplacementTemplate &replacement = pieces();
        const qsizetype bytes = TemplateLength(replacement);
        const qint64 room = kMaxReplacedLength - characters;
        if (bytes > 4 * room) {
            rc = kReplacementTooLarge;
            break;
        }
        const qsizetype at = out.size();
        out.resize(at + bytes);
        WriteTemplate(replacement, out.data() + at);
        characters += DecodedLength(QByteArrayView(out).sliced(at));
        if (characters > kMaxReplacedLength) {
            rc = kReplacementTooLarge;
            break;
        }
        // \K in a lookahead can end a match before its start: the bytes up to the start are out.
        copied = qMax(copied, qMax(matchStart, end));
        rc = ExecuteNext();
    }
    if (rc != PCRE_ERROR_NOMATCH) {
        if (rc == kReplacementTooLarge) {
            setError(kReplacementTooLarge, ReplacementTooLargeMessage());
            mMessageOfExecution = true;
        } else if (rc == 0) {
            setError(PCRE_ERROR_NOMEMORY, QString()); // a match the offset vector cannot hold
        }
        return target; // stopped by a limit or an error: a partly replaced text is no result
    }
    mLastError = 0;
    out.append(mSubject.constData() + copied, mSubject.size() - copied);
    return Utf8::decode(out);
}

QString RegExMBS::Escape(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return out;
}

QString RegExMBS::Unescape(const QString &notation)
{
    QString out = notation;
    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return out;
}

// --- Engine facts --------------------------------------------------------------------------------

qsizetype RegExMBS::countCharactersInBulk(QByteArrayView utf8)
{
    // Continuation bytes are 10xxxxxx: bit 7 set and bit 6 clear.
    const char *data = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype continuations = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        memcpy(&word, data + i, 8);
        // One bit per continuation byte, moved to the byte's low end and summed by a multiply.
        const quint64 marks = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
        continuations += static_cast<qsizetype>((marks * 0x0101010101010101ull) >> 56);
    }
    for (; i < size; ++i)
        continuations += isContinuationByte(data[i]);
    return size - continuations;
}

qsizetype RegExMBS::DecodedLength(QByteArrayView utf8)
{
    if (utf8.isValidUtf8())
        return CountCharacters(utf8);
    const QString text = Utf8::decode(utf8);
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        pairs += text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate();
    return text.size() - pairs;
}

QString RegExMBS::Version()
{
    return QString::fromLatin1(pcre_version());
}

bool RegExMBS::ConfigUTF8()
{
    return configInt(PCRE_CONFIG_UTF8) != 0;
}

bool RegExMBS::ConfigUnicodeProperties()
{
    return configInt(PCRE_CONFIG_UNICODE_PROPERTIES) != 0;
}

int RegExMBS::ConfigNewLine()
{
    return configInt(PCRE_CONFIG_NEWLINE);
}

int RegExMBS::ConfigBSR()
{
    return configInt(PCRE_CONFIG_BSR);
}

int RegExMBS::ConfigLinkSize()
{
    return configInt(PCRE_CONFIG_LINK_SIZE);
}

int RegExMBS::ConfigMallocThreshold()
{
    return configInt(PCRE_CONFIG_POSIX_MALLOC_THRESHOLD);
}

unsigned long RegExMBS::ConfigMatchLimit()
{
    return configULong(PCRE_CONFIG_MATCH_LIMIT);
}

unsigned long RegExMBS::ConfigMatchLimitRecursion()
{
    return configULong(PCRE_CONFIG_MATCH_LIMIT_RECURSION);
}

bool RegExMBS::ConfigStackRecurse()
{
    return configInt(PCRE_CONFIG_STACKRECURSE) != 0;
}

void RegExMBS::SetStepBudget(quint64 steps, double microseconds)
{
    mStepBudget.reset();
    if (steps > 0) {
        mStepBudget = std::make_unique<RegExStepBudget>();
        mStepBudget->limit = steps;
        if (microseconds > 0) {
            mStepBudget->deadline = Clock::Microseconds() + microseconds;
            // A test's clock moves only when read: it is read at the counting points then.
            if (!Clock::IsReplaced())
                mStepBudget->deadlinePassed =
                    Alarms::At(std::chrono::steady_clock::now() +
                               std::chrono::microseconds(static_cast<qint64>(microseconds)));
        }
    }
    mPrepared = false;
}

quint64 RegExMBS::StepsTaken() const
{
    return mStepBudget ? mStepBudget->steps() : 0;
}

bool RegExMBS::StepBudgetExhausted() const
{
    return mStepBudget && mStepBudget->exhausted;
}

unsigned long RegExMBS::GuiThreadRecursionLimit()
{
    static const unsigned long limit = [] {
        constexpr quint64 mebibyte = 1048576;
        quint64 stack = 8 * mebibyte;
        rlimit rl{};
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            stack = std::min<quint64>(rl.rlim_cur, 64 * mebibyte);
        const quint64 usable = stack > 3 * mebibyte ? stack - 2 * mebibyte : stack / 3;
        // PCRE answers the negative size of one match() frame to this call; a build that does
        // not know the call answers a small error code instead.
        const int answer = pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
        const quint64 frame = answer <= -64 ? quint64(-answer) : 1024;
        return static_cast<unsigned long>(std::max<quint64>(usable / frame, 1));
    }();
    return limit;
}
