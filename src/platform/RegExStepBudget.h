#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <memory>

struct real_pcre;
struct pcre_extra;

// A step budget over every execution of one RegExMBS, and the search that keeps a pattern within
// it where the pattern has no room for a counting point at every item. The engine's callouts are
// the counting points: the budget is their callout data. Not thread-safe: one engine's thread.
struct RegExStepBudget {
    // steps above 0; microseconds above 0 add a deadline on Clock (on the real clock a flag that
    // a process-wide thread raises, so that counting points need not read the clock).
    RegExStepBudget(quint64 steps, double microseconds);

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
    bool spend(quint64 count);

    // --- Patterns without a counting point at every item --------------------------------------
    // What the search must know of such a compiled pattern.
    struct Traits {
        bool splittable = false;     // the engine's loop may run over pieces of the subject
        bool mayAssertStart = false; // \G may stand in it: it holds only where a run begins
        bool cutsUnreliable = false; // a repeat of \C that needs bytes: a cut may hide an attempt's reach
        bool retriesInPlace = false; // (*SKIP:NAME): a start position may be tried again
        // No \G, (*COMMIT), (*SKIP) or first-line rule: each attempt of the loop is what it is
        // alone, anchored where it begins.
        bool attemptsIndependent = false;
    };
    static Traits Inspect(const QByteArray &pattern, real_pcre *code);
    // The pattern with a callout in front of it, after its opening settings.
    static QByteArray WithCalloutAtStart(const QByteArray &pattern);
    // The pattern without its skips to a mark of a name that no (*MARK) in it sets, which the
    // engine ignores by trying the start position again; empty where none can go for sure.
    static QByteArray WithoutSkipsToNoMark(const QByteArray &pattern, bool extended);
    // The pattern with each repeat of \C that needs bytes written as that many single \C and a
    // repeat from none (the same matches; a cut subject then tells where they reach its end), for
    // the runs over a cut subject; empty where there is none, where the extended option may stand,
    // or where the pattern may hold a group that PCRE keeps whole on backtracking (there PCRE 8.39
    // answers by the length of the code, which the rewrite changes).
    static QByteArray WithSingleBytesApart(const QByteArray &pattern, bool extended);
    // Whether the engine tells the same of a stand-in of a compiled pattern as of the pattern: its
    // options, groups, first and last code units, and the study's start bytes.
    static bool StartsAlike(real_pcre *pattern, real_pcre *standIn);

    // One execution of such a pattern from start, with the limits it may have: what one pcre_exec
    // over the whole subject answers, found by runs that each stay within a share of the budget.
    struct Execution {
        real_pcre *code = nullptr;
        pcre_extra *extra = nullptr; // its backtracking limit is set by the search
        // Where code is a stand-in that drops skips to a missing mark, the pattern's own code: only
        // the engine's loop tries a position again without them, so a run anchored by its caller
        // runs this.
        real_pcre *ownCode = nullptr;
        pcre_extra *ownExtra = nullptr;
        // Where code has repeats of \C that need bytes, a stand-in with them apart, for the runs
        // over a cut subject (which take no least length from the study).
        real_pcre *cutCode = nullptr;
        pcre_extra *cutExtra = nullptr;
        const QByteArray *subject = nullptr;
        int *ovector = nullptr;
        int vectorSize = 0;
        unsigned long matchLimit = 0; // each start position's backtracking limit
        bool patternAnchored = false;
        bool utf8 = false;
        bool crlfIsLineEnd = false; // a CR LF pair is one step of the engine's loop
        bool hasCrOrLf = false;     // unless the pattern names CR or LF itself
        bool oneRun = false;        // no piece may begin past where the search began
        Traits traits;
    };
    int Search(const Execution &execution, int start, int options);
};
