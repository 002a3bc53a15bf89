#include "platform/RegExStepBudget.h"

#include "platform/Clock.h"
#include "platform/RegExMBS.h"

#include <QChar>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <pcre.h>
#include <thread>
#include <vector>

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

RegExStepBudget::RegExStepBudget(quint64 steps, double microseconds) : limit(steps)
{
    if (microseconds > 0) {
        deadline = Clock::Microseconds() + microseconds;
        // A test's clock moves only when read: it is read at the counting points then.
        if (!Clock::IsReplaced())
            deadlinePassed = Alarms::At(std::chrono::steady_clock::now() +
                                        std::chrono::microseconds(static_cast<qint64>(microseconds)));
    }
}

bool RegExStepBudget::spend(quint64 count)
{
    if (exhausted)
        return false;
    items = std::min(items + count, std::max(items, limit - characters / 32 + 1));
    exhausted = steps() > limit || (deadline > 0 && Clock::Microseconds() > deadline);
    return !exhausted;
}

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

// Whether the pattern may read single bytes with \C (an escape whose letter is C): with a repeat
// of it that needs bytes (see singleBytesApart), it is never run over a cut subject, in any mode.
// A quote or a comment taken for one costs only the pieces.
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

// The start of the character after the one at `at` (at < length), or length + 1 after the end.
int nextCharacter(const char *subject, int at, int length, bool utf8)
{
    ++at;
    while (utf8 && at < length && isContinuationByte(subject[at]))
        ++at;
    return at;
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
        int builtIn = 10;
        pcre_config(PCRE_CONFIG_NEWLINE, &builtIn);
        switch (options & (PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_ANY)) {
        case PCRE_NEWLINE_CR:
            mNewline = Newline::Cr;
            break;
        case PCRE_NEWLINE_LF:
            mNewline = Newline::Lf;
            break;
        case PCRE_NEWLINE_CRLF:
            mNewline = Newline::CrLf;
            break;
        case PCRE_NEWLINE_ANY:
            mNewline = Newline::Any;
            break;
        case PCRE_NEWLINE_ANYCRLF:
            mNewline = Newline::AnyCrLf;
            break;
        default:
            mNewline = builtIn == 13     ? Newline::Cr
                       : builtIn == 3338 ? Newline::CrLf
                       : builtIn == -1   ? Newline::Any
                       : builtIn == -2   ? Newline::AnyCrLf
                                         : Newline::Lf;
        }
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
            } else {
                mLead = static_cast<int>(first & 0xFF); // compared as it is, caseless or not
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

    // Where the engine's loop makes its next attempt after a failed one at `previous` (its first,
    // from `from`, where previous < from), or past length: as its start rules scan, the pattern
    // skipping nowhere. Beyond those places it names only places where no match can begin (the
    // other case of a first character the engine compares exactly), so attempts there fail.
    int next(const char *subject, int previous, int from, int length, bool crlfIsOneStep) const
    {
        int at = from;
        if (previous >= from) {
            at = nextCharacter(subject, previous, length, mUtf8);
            if (crlfIsOneStep && at < length && subject[at - 1] == '\r' && subject[at] == '\n')
                ++at;
        }
        if (mKind == Kind::LineStarts) {
            // The start of a run is tried, line start or not.
            if (at > from) {
                while (at < length && !lineStart(subject, at))
                    at = nextCharacter(subject, at, length, mUtf8);
                if (at < length && subject[at - 1] == '\r' && subject[at] == '\n' &&
                    (mNewline == Newline::Any || mNewline == Newline::AnyCrLf))
                    ++at;
            }
            return at;
        }
        const auto tried = [&](int i) {
            if (mKind == Kind::Any)
                return mLead < 0 || (i < length && static_cast<unsigned char>(subject[i]) == mLead);
            return i < length && mStarts[static_cast<unsigned char>(subject[i])] != 0;
        };
        while (at <= length && !tried(at))
            at = nextCharacter(subject, at, length, mUtf8);
        return at;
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
    // Whether a line of the pattern's newline convention begins at `at` (at > 0).
    bool lineStart(const char *subject, int at) const
    {
        const char last = subject[at - 1];
        switch (mNewline) {
        case Newline::Lf:
            return last == '\n';
        case Newline::Cr:
            return last == '\r';
        case Newline::CrLf:
            return at >= 2 && subject[at - 2] == '\r' && last == '\n';
        case Newline::AnyCrLf:
            return last == '\n' || last == '\r';
        case Newline::Any:
            break;
        }
        return lineEndBefore(subject, at, mUtf8);
    }
    enum class Newline { Lf, Cr, CrLf, Any, AnyCrLf };
    Newline mNewline = Newline::Lf;
    enum class Kind { Any, Bytes, LineStarts };
    Kind mKind = Kind::Any;
    unsigned char mStarts[256] = {}; // 1 for a byte a match may begin with
    unsigned char mTried[256] = {};  // 1 for a byte the engine's start rules surely try
    bool mAllTried = false;
    int mLead = -1; // the first code unit of every match, where it is no ASCII character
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

// Where the character class that opens at `open` ends (past its ']').
qsizetype classEnd(const QByteArray &pattern, qsizetype open)
{
    const qsizetype n = pattern.size();
    const auto at = [&](qsizetype i) { return i < n ? pattern.at(i) : '\0'; };
    qsizetype next = open + 1;
    if (at(next) == '^')
        ++next;
    if (at(next) == ']') // first in a class, a member
        ++next;
    while (next < n && pattern.at(next) != ']') {
        if (pattern.at(next) == '\\') {
            next += 2;
        } else if (pattern.at(next) == '[' &&
                   (at(next + 1) == ':' || at(next + 1) == '.' || at(next + 1) == '=')) {
            const char terminator[] = {at(next + 1), ']', '\0'};
            const qsizetype close = pattern.indexOf(terminator, next + 2);
            next = close < 0 ? next + 1 : close + 2;
        } else {
            ++next;
        }
    }
    return std::min(n, next + 1);
}

// A repeat of \C that needs bytes, written as that many single \C and a repeat from none: PCRE 8
// in UTF-8 mode reports no partial match where the bytes such a repeat needs reach the end (it
// answers "no match"), where a single \C and a repeat's optional bytes do. `needed` tells whether
// there was one. False where it cannot be told: with the extended option, whose spaces and
// comments may stand between \C and its repeat. `keptWhole` tells whether the pattern may hold a
// group that PCRE keeps whole on backtracking with captures in it or around a repeat (an atomic
// group, a group repeated possessively, a group with a reference to itself, a repeated call):
// PCRE 8.39 tells where backtracking leaves such a group by the length of the code inside it,
// which the rewrite changes (so `((?:ß*\C{2})\n\1|$(*THEN)){2}` and the same with `\C\C` find
// different matches). Backreferences and calls count whatever they refer to; text in a quote or
// a class taken for one only keeps the rewrite out.
bool singleBytesApart(const QByteArray &pattern, bool extended, QByteArray &out, bool &needed,
                      bool &keptWhole)
{
    needed = false;
    keptWhole = false;
    out.clear();
    if (extended)
        return false;
    const qsizetype n = pattern.size();
    const auto at = [&](qsizetype i) { return i < n ? pattern.at(i) : '\0'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // A number at i and where it ends; -1 where none stands there.
    const auto number = [&](qsizetype i, qsizetype &end) {
        qint64 value = 0;
        for (end = i; end < n && isDigit(pattern.at(end)) && value < 65536; ++end)
            value = 10 * value + (pattern.at(end) - '0');
        return end > i ? value : -1;
    };
    // Where a quantifier that begins at i ends, or i where none begins there.
    const auto quantifierEnd = [&](qsizetype i) {
        if (at(i) == '?' || at(i) == '*' || at(i) == '+')
            return i + 1;
        if (at(i) != '{')
            return i;
        qsizetype end = i + 1;
        while (isDigit(at(end)))
            ++end;
        if (end == i + 1)
            return i;
        if (at(end) == ',')
            for (++end; isDigit(at(end));)
                ++end;
        return at(end) == '}' ? end + 1 : i;
    };
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const char c = pattern.at(i);
        qsizetype next = i + 1;
        if (c == '(' && at(i + 1) == '?') {
            for (qsizetype j = i + 2;
                 j < n && (QChar::isLetter(uchar(pattern.at(j))) || pattern.at(j) == '-'); ++j)
                if (pattern.at(j) == 'x')
                    return false;
            const char k = at(i + 2);
            // An atomic group, a call (recursion included) or a backreference by name.
            if (k == '>' || k == 'R' || k == '&' || k == '+' || isDigit(k) ||
                (k == '-' && isDigit(at(i + 3))) || (k == 'P' && (at(i + 3) == '=' || at(i + 3) == '>')))
                keptWhole = true;
        } else if (c == ')') {
            const qsizetype end = quantifierEnd(i + 1);
            if (end > i + 1 && at(end) == '+')
                keptWhole = true;
        }
        if (c == '\\' && at(i + 1) == 'Q') {
            const qsizetype end = pattern.indexOf("\\E", i + 2);
            next = end < 0 ? n : end + 2;
        } else if (c == '\\' && at(i + 1) == 'C') {
            next = i + 2;
            qint64 least = 1, most = 1; // -1: no bound
            qsizetype end = next;
            if (at(next) == '+') {
                most = -1;
                end = next + 1;
            } else if (at(next) == '{') {
                qsizetype afterLeast = 0;
                least = number(next + 1, afterLeast);
                if (least >= 0 && at(afterLeast) == '}') {
                    most = least;
                    end = afterLeast + 1;
                } else if (least >= 0 && at(afterLeast) == ',') {
                    qsizetype afterMost = 0;
                    most = number(afterLeast + 1, afterMost);
                    if (at(afterMost) == '}' && (most < 0 ? afterMost == afterLeast + 1 : most >= least))
                        end = afterMost + 1;
                }
            }
            if (end > next && least >= 1) {
                // Lazy or possessive, the mark applies to what is left of the repeat.
                const char mark = at(end) == '?' || at(end) == '+' ? at(end) : '\0';
                out += QByteArray("\\C").repeated(int(least));
                if (most < 0)
                    out += "\\C*";
                else if (most > least)
                    out += "\\C{0," + QByteArray::number(most - least) + '}';
                if (mark && most != least)
                    out += mark;
                needed = true;
                i = end + (mark ? 1 : 0);
                continue;
            }
        } else if (c == '\\') {
            const char e = at(i + 1);
            if ((e >= '1' && e <= '9') || e == 'g' || e == 'k')
                keptWhole = true; // a backreference or a call
            next = std::min(n, i + (e == 'c' ? 3 : 2));
        } else if (c == '[') {
            next = classEnd(pattern, i);
        } else if (c == '(' && at(i + 1) == '?' && at(i + 2) == '#') {
            const qsizetype close = pattern.indexOf(')', i);
            next = close < 0 ? n : close + 1;
        }
        out.append(pattern.constData() + i, next - i);
        i = next;
    }
    return true;
}

// Whether the pattern may hold a group that PCRE keeps whole on backtracking (see singleBytesApart).
bool keepsGroupsWhole(const QByteArray &pattern)
{
    QByteArray apart;
    bool needed = false;
    bool keptWhole = false;
    return !singleBytesApart(pattern, false, apart, needed, keptWhole) || keptWhole;
}

// Work one uncounted run may do between two looks at the clock (backtracking steps, about 50 ms),
// and the start positions of its first and its longest piece of the subject.
constexpr quint64 kRunWork = 2000000;
constexpr int kFirstPiece = 4096;
constexpr int kLongestPiece = 65536;
// How far the most a run could do may pass what is left of the budget, for a run whose limit grew
// because an attempt needed more than its share (what it does is what the search needs up to the
// attempt that stops it, far less than the most where the attempts are short).
constexpr double kOverrun = 16;

} // namespace

QByteArray RegExStepBudget::WithSingleBytesApart(const QByteArray &pattern, bool extended)
{
    bool needed = false;
    bool keptWhole = false;
    QByteArray apart;
    return singleBytesApart(pattern, extended, apart, needed, keptWhole) && needed && !keptWhole
               ? apart
               : QByteArray();
}

bool RegExStepBudget::StartsAlike(real_pcre *pattern, real_pcre *standIn)
{
    for (const int what :
         {PCRE_INFO_OPTIONS, PCRE_INFO_CAPTURECOUNT, PCRE_INFO_BACKREFMAX, PCRE_INFO_FIRSTCHARACTERFLAGS,
          PCRE_INFO_FIRSTCHARACTER, PCRE_INFO_REQUIREDCHARFLAGS, PCRE_INFO_REQUIREDCHAR, PCRE_INFO_HASCRORLF,
          PCRE_INFO_JCHANGED, PCRE_INFO_MAXLOOKBEHIND, PCRE_INFO_MATCH_EMPTY, PCRE_INFO_OKPARTIAL,
          PCRE_INFO_NAMECOUNT}) {
        unsigned long ours = 0, its = 0; // wide enough for every item asked
        if (pcre_fullinfo(pattern, nullptr, what, &ours) != 0 ||
            pcre_fullinfo(standIn, nullptr, what, &its) != 0 || ours != its)
            return false;
    }
    // The study's start bytes (its least length differs where a repeat of \C was counted, and is
    // not looked at in a run over a cut subject).
    const char *message = nullptr;
    pcre_extra *ours = pcre_study(pattern, 0, &message);
    pcre_extra *its = pcre_study(standIn, 0, &message);
    const unsigned char *ourTable = nullptr;
    const unsigned char *itsTable = nullptr;
    pcre_fullinfo(pattern, ours, PCRE_INFO_FIRSTTABLE, &ourTable);
    pcre_fullinfo(standIn, its, PCRE_INFO_FIRSTTABLE, &itsTable);
    const bool alike = (ourTable == nullptr) == (itsTable == nullptr) &&
                       (ourTable == nullptr || memcmp(ourTable, itsTable, 32) == 0);
    pcre_free_study(ours);
    pcre_free_study(its);
    return alike;
}

// The pattern with a callout in front of it, after its opening settings.
QByteArray RegExStepBudget::WithCalloutAtStart(const QByteArray &pattern)
{
    const qsizetype at = settingsEnd(pattern);
    return pattern.left(at) + "(?C)" + pattern.mid(at);
}

RegExStepBudget::Traits RegExStepBudget::Inspect(const QByteArray &pattern, real_pcre *code)
{
    const QByteArrayView body = QByteArrayView(pattern).sliced(settingsEnd(pattern));
    Traits traits;
    traits.mayAssertStart = body.contains("\\G");
    unsigned long compiled = 0;
    pcre_fullinfo(code, nullptr, PCRE_INFO_OPTIONS, &compiled);
    QByteArray apart;
    bool repeatsNeedingBytes = false;
    bool keptWhole = false;
    const bool told =
        singleBytesApart(pattern, (compiled & PCRE_EXTENDED) != 0, apart, repeatsNeedingBytes, keptWhole);
    traits.cutsUnreliable = mayReadSingleBytes(body) && (repeatsNeedingBytes || !told);
    traits.retriesInPlace = body.contains("(*SKIP:");
    traits.splittable = loopCanBeSplit(pattern, code) && !traits.cutsUnreliable;
    traits.attemptsIndependent = !traits.mayAssertStart && !body.contains("(*COMMIT") &&
                                 !body.contains("(*SKIP") && (compiled & PCRE_FIRSTLINE) == 0;
    return traits;
}

QByteArray RegExStepBudget::WithoutSkipsToNoMark(const QByteArray &pattern, bool extended)
{
    // Only where the skips surely are ignored: no (*MARK) of their names, no subroutine call (a skip
    // makes it fail), not before a quantifier. A skip becomes a mark of its name, a verb as well, so
    // that the engine's optimizations see the same items around it (without one, PCRE 8.39 makes
    // \R*? before . possessive). In a negative assertion, backtracking into a skip makes the
    // assertion true, as into (*PRUNE), and never reaches the loop; but a skip elsewhere makes the
    // engine try the position again ignoring the skips it passed, those in assertions too: so the
    // skips must be either all outside negative assertions or all inside.
    if (extended || !pattern.contains("(*SKIP:"))
        return {};
    // Names a (*MARK) may set (text in a quote or class taken for one only keeps the skips).
    std::vector<QByteArrayView> marks;
    for (const QByteArrayView opener : {QByteArrayView("(*MARK:"), QByteArrayView("(*:")}) {
        for (qsizetype at = pattern.indexOf(opener); at >= 0; at = pattern.indexOf(opener, at + 1)) {
            const qsizetype from = at + opener.size();
            const qsizetype close = pattern.indexOf(')', from);
            if (close < 0)
                return {};
            marks.push_back(QByteArrayView(pattern).sliced(from, close - from));
        }
    }
    int inside = 0;  // skips dropped in negative assertions
    int outside = 0; // and elsewhere
    const qsizetype n = pattern.size();
    const auto at = [&](qsizetype i) { return i < n ? pattern.at(i) : '\0'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<bool> negative; // of each open group: a negative assertion
    int negatives = 0;
    QByteArray out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const char c = pattern.at(i);
        qsizetype next = i + 1;
        if (c == '\\') {
            const char e = at(i + 1);
            if (e == 'Q') {
                const qsizetype end = pattern.indexOf("\\E", i + 2);
                next = end < 0 ? n : end + 2;
            } else if (e == 'g' && (at(i + 2) == '<' || at(i + 2) == '\'')) {
                return {}; // a subroutine call
            } else {
                next = std::min(n, i + (e == 'c' ? 3 : 2));
            }
        } else if (c == '[') {
            next = classEnd(pattern, i);
        } else if (c == '(' && at(i + 1) == '?') {
            const char k = at(i + 2);
            qsizetype j = i + 2;
            while (j < n && (QChar::isLetter(uchar(pattern.at(j))) || pattern.at(j) == '-')) {
                if (pattern.at(j) == 'x')
                    return {}; // the extended option: # may begin a comment
                ++j;
            }
            if (k == 'R' || k == '&' || k == '+' || isDigit(k) || (k == '-' && isDigit(at(i + 3))) ||
                (k == 'P' && at(i + 3) == '>'))
                return {}; // a subroutine call
            if (k == '#' || (j > i + 2 && at(j) == ')') || k == 'C' || (k == 'P' && at(i + 3) == '=')) {
                // A comment, option settings, a callout or (?P=name): no group, taken whole.
                const qsizetype close = pattern.indexOf(')', i);
                next = close < 0 ? n : close + 1;
            } else {
                next = i + 2;
                const bool isNegative = k == '!' || (k == '<' && at(i + 3) == '!');
                negative.push_back(isNegative);
                negatives += isNegative;
            }
        } else if (c == '(' && at(i + 1) == '*') {
            const qsizetype close = pattern.indexOf(')', i);
            if (close < 0)
                return {};
            const QByteArrayView verb = QByteArrayView(pattern).sliced(i + 2, close - i - 2);
            next = close + 1;
            if (verb.startsWith("SKIP:") && verb.size() > 5) {
                const char after = at(next);
                if (std::find(marks.begin(), marks.end(), verb.sliced(5)) != marks.end() || after == '*' ||
                    after == '+' || after == '?' || after == '{')
                    return {};
                // Still a verb, so that the engine's optimizations see the same items around it.
                out += negatives > 0 ? QByteArray("(*PRUNE)") : "(*:" + verb.sliced(5).toByteArray() + ')';
                (negatives > 0 ? inside : outside) += 1;
                i = next;
                continue;
            }
        } else if (c == '(') {
            negative.push_back(false);
        } else if (c == ')' && !negative.empty()) {
            negatives -= negative.back();
            negative.pop_back();
        }
        out.append(pattern.constData() + i, next - i);
        i = next;
    }
    if ((inside > 0) == (outside > 0))
        return {};
    // (*PRUNE) is shorter than the skip, which moves the code after it (see singleBytesApart).
    if (inside > 0 && keepsGroupsWhole(pattern))
        return {};
    return out;
}

int RegExStepBudget::Search(const Execution &execution, int start, int options)
{
    RegExStepBudget &budget = *this;
    const RegExStepBudget::Execution &e = execution;
    const char *subject = e.subject->constData();
    const int length = static_cast<int>(e.subject->size());
    const bool anchored = e.patternAnchored || (options & PCRE_ANCHORED) != 0;
    const quint64 own = e.matchLimit;
    // Work one run may do between two looks at the clock, at most.
    const quint64 work = std::max<quint64>(kRunWork, own);
    const bool anchoredByCaller = (options & PCRE_ANCHORED) != 0 && e.ownCode;
    real_pcre *const loopCode = anchoredByCaller ? e.ownCode : e.code;
    pcre_extra *const loopExtra = anchoredByCaller ? e.ownExtra : e.extra;
    const auto run = [&](int from, int end, int runOptions, quint64 limit) {
        const bool cut = (runOptions & PCRE_PARTIAL_HARD) != 0 && e.cutCode;
        pcre_extra *const extra = cut ? e.cutExtra : loopExtra;
        extra->flags |= PCRE_EXTRA_MATCH_LIMIT;
        extra->match_limit = static_cast<unsigned long>(limit);
        return pcre_exec(cut ? e.cutCode : loopCode, extra, subject, end, from, runOptions, e.ovector,
                         e.vectorSize);
    };
    // The backtracking limit of each start position where `total` is shared out among `tried`. A
    // (*SKIP:NAME) whose mark is not found makes the engine try the position again with the limit
    // anew, ignoring one more such skip each time: as many tries as steps to reach the skips, so
    // a position may take the square of its limit, and only the root of its share is given.
    const auto shareOf = [&](quint64 total, quint64 tried) {
        const quint64 share = total / tried;
        return std::min(own, e.traits.retriesInPlace ? quint64(std::sqrt(double(share))) : share);
    };
    // An empty match is refused only where the search began.
    const auto optionsAt = [&](int at) { return at == start ? options : options & ~PCRE_NOTEMPTY_ATSTART; };
    const StartPositions positions(e.code, e.extra, e.utf8);

    // An attempt that reads far needs more than an equal share of a run; PCRE gives each attempt
    // the whole backtracking limit. The attempt at `at` alone, anchored, with what it may have of
    // that: a match it finds is what a run that tries it first finds; cut tells whether it had less.
    const auto attemptAlone = [&](int at, bool &cut) {
        const quint64 limit = std::min(own, budget.left());
        cut = limit < own;
        return run(at, length, optionsAt(at) | PCRE_ANCHORED, limit);
    };
    // Where no attempt of the loop hangs on another or on where the run began, the loop is its
    // attempts one after another, each alone and anchored: each may have what it needs, up to the
    // whole backtracking limit, where one run gives all one limit. An attempt begins with `first`
    // and gets four times more while it needs more; what it needed beyond is counted, and the
    // clock is looked at between two runs.
    const auto attemptEach = [&](int from, quint64 first) {
        const bool crlfIsOneStep = e.crlfIsLineEnd && !e.hasCrOrLf;
        for (int at = positions.next(subject, from - 1, from, length, crlfIsOneStep); at <= length;
             at = positions.next(subject, at, from, length, crlfIsOneStep)) {
            if (!budget.spend(1))
                return PCRE_ERROR_MATCHLIMIT;
            quint64 limit = std::min(own, std::max<quint64>(first, 16));
            quint64 counted = 0; // of what the attempt surely needs
            int rc = PCRE_ERROR_MATCHLIMIT;
            for (;;) {
                const quint64 most = std::min(own, std::max<quint64>(budget.left(), 1));
                limit = std::min(limit, most);
                rc = run(at, length, optionsAt(at) | PCRE_ANCHORED, limit);
                if (rc != PCRE_ERROR_MATCHLIMIT || limit == own)
                    break;
                const bool spent = limit == most || !budget.spend(limit - counted);
                counted = limit;
                if (spent) {
                    budget.exhausted = true;
                    return PCRE_ERROR_MATCHLIMIT;
                }
                limit *= 4;
            }
            if (rc != PCRE_ERROR_NOMATCH)
                return rc;
        }
        return PCRE_ERROR_NOMATCH;
    };
    const bool eachAlone = e.traits.attemptsIndependent;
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
        // A run ends at the first attempt that needs more than its limit, and one with a larger
        // limit does the same work up to there: so the limit grows fourfold, as long as the most
        // the run could do stays within kOverrun times what is left (within what is left where the
        // attempts can run alone after) and the deadline has not come.
        while (rc == PCRE_ERROR_MATCHLIMIT && share < own && budget.spend(0)) {
            const quint64 larger = std::min(own, std::max<quint64>(4 * share, 4));
            const double most =
                double(tried) * double(larger) * (e.traits.retriesInPlace ? double(larger + 1) : 1.0);
            if (most > (eachAlone ? 1.0 : kOverrun) * double(budget.left()))
                break;
            rc = run(from, length, optionsAt(from), larger);
            share = larger;
        }
        if (rc == PCRE_ERROR_MATCHLIMIT && share < own && eachAlone && budget.spend(0))
            return attemptEach(from, share);
        budget.spend(tried);
        if (rc == PCRE_ERROR_MATCHLIMIT && share < own)
            budget.exhausted = true;
        return rc;
    };
    unsigned long patternOptions = 0;
    pcre_fullinfo(e.code, nullptr, PCRE_INFO_OPTIONS, &patternOptions);
    // A piece's end is no end of a line for a pattern that starts only in the first line, nor where
    // the end of the subject is not to be one ($ is refused there before the end is looked at).
    if (anchored || e.vectorSize < 3 || (patternOptions & PCRE_FIRSTLINE) != 0 ||
        (options & PCRE_NOTEOL) != 0 || e.traits.cutsUnreliable)
        return runToEnd(start);

    // A piece of the subject is run as PCRE's own loop over its start positions, its end taken for
    // the end of what is known so far (PCRE_PARTIAL_HARD): an attempt that needs what lies past it
    // stops there, so what the run finds before the end is what a run over the whole subject finds.
    if (e.utf8 && (options & PCRE_NO_UTF8_CHECK) == 0) {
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
    pcre_fullinfo(e.code, e.extra, PCRE_INFO_MINLENGTH, &minLength);
    int requiredFlags = 0;
    pcre_fullinfo(e.code, nullptr, PCRE_INFO_REQUIREDCHARFLAGS, &requiredFlags);
    const int lastEnd = length - std::max(requiredFlags != 0 ? 1000 : 0, minLength) - 1;
    if (e.oneRun) {
        // One run from the search's start only, so that \G and the verbs keep their meaning, over
        // a subject cut ever further. What the attempts before `settled` do is known: a run over a
        // cut completed them without reaching the cut, and a later run with a limit as large
        // repeats them as they were, so the most they may do is their count times the limit they
        // had. The limit grows only where an attempt needs more, after the attempts before it are
        // settled with the smaller one, and each run takes as many new start positions as the most
        // it could do allows (kOverrun times what is left of the budget).
        const auto most = [&](quint64 limit) {
            return double(limit) * (e.traits.retriesInPlace ? double(limit + 1) : 1.0);
        };
        int settled = start;
        double settledMost = 0;
        quint64 limit = std::max<quint64>(
            1, shareOf(std::min(budget.left(), work), positions.count(subject, start, length)));
        int span = 64;
        int aloneAt = -1;
        int reached = -1; // the end of a cut an attempt reached: a later cut lies past it
        for (;;) {
            if (!budget.spend(0))
                return PCRE_ERROR_MATCHLIMIT;
            int end = pieceEnd(subject, settled, settled + std::min(span, length), lastEnd, e.utf8);
            const bool whole = end <= reached || end >= lastEnd;
            if (whole)
                end = length;
            const quint64 fresh = positions.count(subject, settled, end);
            if (settledMost + double(fresh) * most(limit) > kOverrun * double(budget.left())) {
                if (span > 1 && !whole) {
                    span = std::max(1, span / 4);
                    continue;
                }
                if (eachAlone)
                    return attemptEach(start, limit);
                budget.exhausted = true;
                return PCRE_ERROR_MATCHLIMIT;
            }
            const int rc = run(start, end, whole ? options : options | PCRE_PARTIAL_HARD, limit);
            budget.spend(positions.count(subject, start, rc >= 0 ? e.ovector[0] : end));
            if (rc >= 0 && (whole || e.ovector[0] < end))
                return rc;
            if (rc == PCRE_ERROR_NOMATCH && whole)
                return rc;
            if (rc == PCRE_ERROR_NOMATCH || rc >= 0) {
                // Nothing begins before the end (a match at the end itself may go on past it).
                settledMost += double(fresh) * most(limit);
                settled = end;
                span = std::min(4 * span, std::max(length, 1));
                continue;
            }
            if (rc == PCRE_ERROR_MATCHLIMIT && limit < own) {
                // An attempt after `settled` needs more: fewer new start positions, then a larger
                // limit for the first of them.
                if (span > 1 && !(whole && settled >= lastEnd))
                    span = std::max(1, span / 4);
                else
                    limit = std::min(own, 4 * limit);
                continue;
            }
            if (rc != PCRE_ERROR_PARTIAL)
                return rc;
            const int attempt = e.ovector[2]; // where the attempt that reached the end began
            reached = end;
            if (attempt > settled) {
                settledMost += double(positions.count(subject, settled, attempt)) * most(limit);
                settled = attempt;
            }
            span = std::min(4 * span, std::max(length, 1));
            if (attempt != aloneAt && (attempt == start || !e.traits.mayAssertStart)) {
                // The run tries this attempt after the same failures as a run over the whole
                // subject, so alone it gives that run's answer, unless it fails.
                aloneAt = attempt;
                bool cut = false;
                const int one = attemptAlone(attempt, cut);
                if (one == PCRE_ERROR_MATCHLIMIT && cut)
                    budget.exhausted = true;
                if (one != PCRE_ERROR_NOMATCH)
                    return one;
            }
        }
    }

    // The loop over pieces: each piece's run begins where the last left off; an attempt that reached
    // the end of its piece is then run alone on the whole subject. A look at the clock before each
    // run, and each run's work bounded by its backtracking limit.
    int at = start;
    int span = kFirstPiece;
    for (;;) {
        const int end = pieceEnd(subject, at, at + std::min(span, length), lastEnd, e.utf8);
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
        if (rc == PCRE_ERROR_NOMATCH || (rc >= 0 && e.ovector[0] == end)) {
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
            budget.spend(rc >= 0 ? positions.count(subject, at, e.ovector[0]) : tried);
            return rc;
        }
        const int attempt = e.ovector[2]; // where the attempt that reached the end began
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
        if (e.utf8)
            while (at < length && isContinuationByte(subject[at]))
                ++at;
        if (e.crlfIsLineEnd && !e.hasCrOrLf && at < length && subject[at - 1] == '\r' && subject[at] == '\n')
            ++at;
        span = std::min(std::max(span, 2 * (end - attempt)), kLongestPiece);
    }
}
