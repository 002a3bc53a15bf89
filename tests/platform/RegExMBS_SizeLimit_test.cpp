// A pattern at the engine's size limit has no room for a counting point, yet a Find runs it within
// one step budget. What it finds must be what one plain pcre_exec finds with the same pattern,
// options and limits: the engine's start rules, backtracking verbs and \G included.
#include "platform/RegExMBS.h"
#include "platform/RegExStepBudget.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <pcre.h>
#include <vector>

namespace
{

constexpr unsigned long kMatchLimit = 1000000; // Find's backtracking limit on the GUI thread
constexpr quint64 kFindSteps = 20000000;       // and its step budget
constexpr size_t kMostInLoop = 400;            // entries of a global loop compared

// The outcome of one search: the match's byte offsets, or the engine's code.
struct Outcome {
    int rc = 0; // 1 on a match
    int start = -1;
    int end = -1;
    bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
    return o.rc == 1 ? out << "match " << o.start << "-" << o.end : out << "rc " << o.rc;
}

int compileOptions(bool caseless)
{
    return PCRE_UTF8 | (caseless ? PCRE_CASELESS : 0);
}

// One plain pcre_exec with Find's limits.
class PlainEngine
{
public:
    PlainEngine(const QByteArray &pattern, bool caseless)
    {
        const char *error = nullptr;
        int offset = 0;
        mCode = pcre_compile(pattern.constData(), compileOptions(caseless), &error, &offset, nullptr);
        EXPECT_NE(mCode, nullptr) << error;
        if (mCode)
            mStudy = pcre_study(mCode, 0, &error);
        pcre_extra &used = mStudy ? *mStudy : mLimits;
        used.flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        used.match_limit = kMatchLimit;
        used.match_limit_recursion = RegExMBS::GuiThreadRecursionLimit();
    }
    ~PlainEngine()
    {
        if (mStudy)
            pcre_free_study(mStudy);
        if (mCode)
            pcre_free(mCode);
    }
    Outcome find(const QByteArray &subject, int start, bool notEol = false)
    {
        int ovector[300];
        const int rc = pcre_exec(mCode, mStudy ? mStudy : &mLimits, subject.constData(), int(subject.size()),
                                 start, PCRE_NO_UTF8_CHECK | (notEol ? PCRE_NOTEOL : 0), ovector, 300);
        return rc >= 0 ? Outcome{1, ovector[0], ovector[1]} : Outcome{rc};
    }
    // PCRE's own global loop from 0: after an empty match, a non-empty match at the same place
    // (anchored), else one character on (a CR LF line end as one). The last entry is the error
    // that ended it, if any; at most `most` entries.
    std::vector<Outcome> all(const QByteArray &subject, size_t most = kMostInLoop)
    {
        unsigned long options = 0;
        pcre_fullinfo(mCode, nullptr, PCRE_INFO_OPTIONS, &options);
        const unsigned long newline = options & (PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_ANY);
        const bool crlfIsOneStep = newline == PCRE_NEWLINE_CRLF || newline == PCRE_NEWLINE_ANY ||
                                   newline == PCRE_NEWLINE_ANYCRLF ||
                                   (newline == 0 && RegExMBS::ConfigNewLine() == 13 * 256 + 10);
        const int length = int(subject.size());
        std::vector<Outcome> found;
        int start = 0;
        int retry = 0; // the options of the retry after an empty match
        while (found.size() < most) {
            if (characterStart(subject, start) != start) {
                found.push_back({PCRE_ERROR_BADUTF8_OFFSET}); // after \C, as the checking engine answers
                break;
            }
            int ovector[300];
            const int rc = pcre_exec(mCode, mStudy ? mStudy : &mLimits, subject.constData(), length, start,
                                     PCRE_NO_UTF8_CHECK | retry, ovector, 300);
            int end = start;
            if (rc >= 0) {
                found.push_back({1, ovector[0], ovector[1]});
                retry = ovector[0] == ovector[1] ? PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED : 0;
                if (ovector[0] < ovector[1]) {
                    start = ovector[1];
                    continue;
                }
                end = std::max(ovector[0], ovector[1]); // \K in a lookahead: past the match's end
                if (end >= length)
                    break;
                if (retry) {
                    start = end;
                    continue;
                }
            } else if (rc != PCRE_ERROR_NOMATCH || !retry) {
                if (rc != PCRE_ERROR_NOMATCH)
                    found.push_back({rc});
                break;
            }
            retry = 0;
            start = end + 1;
            if (crlfIsOneStep && subject.at(end) == '\r' && start < length && subject.at(start) == '\n')
                ++start;
            else
                start = characterStart(subject, start);
        }
        return found;
    }

private:
    static int characterStart(const QByteArray &utf8, int at)
    {
        while (at < utf8.size() && (static_cast<unsigned char>(utf8.at(at)) & 0xC0) == 0x80)
            ++at;
        return at;
    }

    pcre *mCode = nullptr;
    pcre_extra *mStudy = nullptr;
    pcre_extra mLimits{};
};

// The engine as Find runs it (without its deadline, which a test cannot rely on).
class FindEngine
{
public:
    FindEngine(const QByteArray &pattern, bool caseless)
    {
        mEngine.SetCompileOptionUTF8(true);
        mEngine.SetCompileOptionCaseLess(caseless);
        mEngine.SetMatchLimitRecursion(RegExMBS::GuiThreadRecursionLimit());
        mEngine.SetMatchLimit(kMatchLimit);
        mEngine.SetStepBudget(kFindSteps); // before Compile, as Find does
        EXPECT_TRUE(mEngine.Compile(QString::fromUtf8(pattern)) && mEngine.Study())
            << mEngine.ErrorMessage().toStdString();
        mPattern = QString::fromUtf8(pattern);
    }
    // A search of its own, with the whole budget.
    Outcome find(const QByteArray &subject, int start, bool notEol = false)
    {
        mEngine.SetStepBudget(kFindSteps);
        mEngine.SetExecuteOptionNotEOL(notEol);
        const int rc = mEngine.ExecuteMemory(subject, start, true);
        return rc >= 0 ? Outcome{1, mEngine.Offset(0), mEngine.Offset(1)} : Outcome{rc};
    }
    // The loop of ExecuteNext from 0 with one budget, as PlainEngine::all.
    std::vector<Outcome> all(const QByteArray &subject, size_t most = kMostInLoop)
    {
        mEngine.SetStepBudget(kFindSteps);
        mEngine.SetExecuteOptionNotEOL(false);
        std::vector<Outcome> found;
        for (int rc = mEngine.ExecuteMemory(subject, 0, true); found.size() < most;
             rc = mEngine.ExecuteNext()) {
            if (rc < 0) {
                if (rc != PCRE_ERROR_NOMATCH)
                    found.push_back({rc});
                break;
            }
            found.push_back({1, mEngine.Offset(0), mEngine.Offset(1)});
        }
        return found;
    }
    bool budgetExhausted() const { return mEngine.StepBudgetExhausted(); }
    quint64 stepsTaken() const { return mEngine.StepsTaken(); }

private:
    RegExMBS mEngine;
    QString mPattern;
};

bool compiles(const QByteArray &pattern, bool caseless)
{
    const char *error = nullptr;
    int offset = 0;
    pcre *code = pcre_compile(pattern.constData(), compileOptions(caseless), &error, &offset, nullptr);
    if (code)
        pcre_free(code);
    return code != nullptr;
}

// The pattern padded with as many q as the size limit allows, as an alternative of its own or as
// an optional group after it (which keeps the pattern's first character). Empty when even the
// pattern alone does not compile. short_ q fewer leave room for a counting point at its start.
QByteArray atSizeLimit(const QByteArray &pattern, bool caseless, bool asAlternative = true,
                       const QByteArray &after = {}, int short_ = 0)
{
    const auto padded = [&](int length) {
        const QByteArray q(length, 'q');
        return (asAlternative ? pattern + '|' + q : pattern + "(?:" + q + ")?") + after;
    };
    if (!compiles(padded(1), caseless))
        return {};
    int low = 1;      // compiles
    int high = 40000; // does not
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (compiles(padded(middle), caseless) ? low : high) = middle;
    }
    // Not even a callout of 6 bytes more fits.
    EXPECT_FALSE(compiles("(?C)" + padded(low), caseless));
    return padded(low - short_);
}

// A small grammar of what moves a search's start: backtracking verbs, lookarounds, \G, anchors,
// caseless characters of several bytes, line ends.
class PatternMaker
{
public:
    explicit PatternMaker(quint32 seed) : mRandom(seed) {}

    QByteArray pattern()
    {
        static const char *const settings[] = {
            "", "", "", "(*UCP)", "(*ANYCRLF)", "(*CRLF)", "(*NO_START_OPT)", "(*UTF8)"};
        QByteArray out = pick(settings);
        if (mRandom.bounded(4) == 0)
            out += "(?m)";
        return out + alternation(0);
    }

private:
    template <size_t N> const char *pick(const char *const (&items)[N])
    {
        return items[mRandom.bounded(int(N))];
    }

    QByteArray alternation(int depth)
    {
        QByteArray out = sequence(depth);
        for (int n = mRandom.bounded(3); n > 0; --n)
            out += '|' + sequence(depth);
        return out;
    }

    QByteArray sequence(int depth)
    {
        static const char *const characters[] = {
            "a",   "b",   "c",     "x",    "B",   "\xC3\x9F", "\xE1\xBA\x9E", "\xF0\x9F\x98\x80", ".",
            "\\w", "\\s", "[a-c]", "[^a]", "\\R", "\\x{DF}",  "\\C",          "\\C{2}",           "\\C{3,}"};
        static const char *const zeroWidth[] = {
            "(?=a)",   "(?!b)", "(?<=a)",       "(?<!c)",  "^",         "$",         "\\b",       "\\G",
            "\\Z",     "\\K",   "(?=\xC3\x9F)", "(?i)",    "(?s)",      "(?m)",      "(*COMMIT)", "(*PRUNE)",
            "(*SKIP)", "(*F)",  "(*ACCEPT)",    "(*THEN)", "(*MARK:m)", "(*SKIP:m)", "\\1"};
        static const char *const repeats[] = {"", "", "", "?", "*", "+", "{0,2}", "*?", "++"};
        QByteArray out;
        for (int n = 1 + mRandom.bounded(4); n > 0; --n) {
            const int kind = mRandom.bounded(10);
            if (kind < 5) {
                out += QByteArray(pick(characters)) + pick(repeats);
            } else if (kind < 8) {
                out += pick(zeroWidth);
            } else if (depth < 2) {
                static const char *const opens[] = {"(?:", "(", "(?>", "(?=", "(?!", "(?|"};
                out +=
                    QByteArray(pick(opens)) + alternation(depth + 1) + ')' + (kind == 9 ? pick(repeats) : "");
            }
        }
        return out;
    }

    QRandomGenerator mRandom;
};

QByteArray randomSubject(QRandomGenerator &random, int pieces)
{
    static const char *const tokens[] = {"a",
                                         "b",
                                         "c",
                                         "x",
                                         "B",
                                         " ",
                                         "\n",
                                         "\r\n",
                                         "ab",
                                         "aac",
                                         "ba",
                                         "\xC3\x9F",
                                         "\xE1\xBA\x9E",
                                         "\xF0\x9F\x98\x80",
                                         "xa",
                                         "\r"};
    QByteArray out;
    for (int i = 0; i < pieces; ++i)
        out += tokens[random.bounded(int(std::size(tokens)))];
    return out;
}

int characterStartAtOrAfter(const QByteArray &utf8, int at)
{
    while (at < utf8.size() && (static_cast<unsigned char>(utf8.at(at)) & 0xC0) == 0x80)
        ++at;
    return at;
}

QByteArray words(int bytes)
{
    QRandomGenerator random(7);
    QByteArray out;
    out.reserve(bytes + 16);
    while (out.size() < bytes) {
        for (int n = 1 + random.bounded(9); n > 0; --n)
            out += char('a' + random.bounded(26));
        out += random.bounded(12) == 0 ? '\n' : ' ';
    }
    return out;
}

// The steps the search takes where the pattern is counted at every item: the pattern without its
// padding, which no subject here can match. Counting stops past `most`.
quint64 countedSteps(const QByteArray &padded, bool caseless, const QByteArray &subject, int start,
                     bool notEol, quint64 most = std::numeric_limits<quint64>::max() / 2, bool loop = false)
{
    const qsizetype pad = padded.indexOf("qqq");
    qsizetype padEnd = pad;
    while (padEnd < padded.size() && padded.at(padEnd) == 'q')
        ++padEnd;
    const QByteArray pattern =
        padded.left(pad) + "q{" + QByteArray::number(padEnd - pad) + "}" + padded.mid(padEnd);
    RegExMBS engine;
    engine.SetCompileOptionUTF8(true);
    engine.SetCompileOptionCaseLess(caseless);
    engine.SetMatchLimitRecursion(RegExMBS::GuiThreadRecursionLimit());
    engine.SetMatchLimit(kMatchLimit);
    engine.SetStepBudget(most);
    EXPECT_TRUE(engine.Compile(QString::fromUtf8(pattern)) && engine.Study()) << pattern.toStdString();
    engine.SetExecuteOptionNotEOL(notEol);
    int rc = engine.ExecuteMemory(subject, start, true);
    for (size_t calls = 1; loop && rc >= 0 && calls < kMostInLoop; ++calls) // as FindEngine::all
        rc = engine.ExecuteNext();
    return engine.StepsTaken();
}

// Whether the engine runs the pattern in one run over the whole rest of the subject (rather than
// piece by piece): where \G, \K, (*COMMIT) or (*SKIP) stands, or where it starts at line starts.
bool runInOne(const QByteArray &pattern)
{
    return pattern.contains("\\G") || pattern.contains("\\K") || pattern.contains("(*COMMIT") ||
           pattern.contains("(*SKIP") || pattern.contains("(?m)") || pattern.contains('^') ||
           pattern.contains("\\C");
}

// The patterns whose one run cannot be split into its attempts run alone: where one attempt ends
// moves the loop's next ((*COMMIT), (*SKIP), a (*SKIP:NAME) that is not dropped), or \G holds only
// where the run began. One backtracking limit serves all of that run's attempts, so after one that
// needs far more than the others, every later one may take as much; the run cannot be stopped
// within, so the most it could do is bounded, and such an attempt may stop it within the budget.
bool attemptsHangTogether(const QByteArray &pattern)
{
    const QByteArray replaced = RegExStepBudget::WithoutSkipsToNoMark(pattern, false);
    const QByteArray run = replaced.isEmpty() ? pattern : replaced;
    return run.contains("\\G") || run.contains("(*COMMIT") || run.contains("(*SKIP");
}

} // namespace

// The cases that showed the difference: a leading verb taken for a setting, start positions the
// engine's own start rules skip, and a budget shared out over every byte of a source where the
// engine tries only line starts.
TEST(RegExMBS_SizeLimit, FindsWhatOnePlainExecutionFinds)
{
    QByteArray alternatives;
    for (int i = 0; i < 2000; ++i)
        alternatives += "w" + QByteArray::number(i) + "x|";
    const QByteArray lines = QByteArray("the line holds none of them\n").repeated(1000) + "gamma";
    const QByteArray longLines =
        (QByteArray(100000, 'y') + '\n').repeated(210) + "gamma"; // past 20 M bytes, 211 line starts
    QByteArray inWords = words(2000000);
    inWords.insert(inWords.size() * 9 / 10, " kZZZEND ");
    struct Case {
        const char *what;
        QByteArray pattern;
        bool caseless;
        QByteArray subject;
        bool found;          // by plain pcre_exec
        bool notEol = false; // the end of the subject is no line end
        int start = 0;
    };
    const Case cases[] = {
        {"a leading (*COMMIT) ends the whole search", atSizeLimit("(*COMMIT)a+b", true), true, "aac ab",
         false},
        // The last literal is looked for past the first character, which here the lookahead gave.
        {"the required character near the end", atSizeLimit("(?:(?=a).?a)", false, false), false, "xa",
         false},
        {"the required character far from the end", atSizeLimit("(?:(?=a).?a)", false, false), false,
         "xa" + QByteArray(2000, 'y'), true},
        // The first code unit of a caseless character of two bytes is compared as it is.
        {"a caseless first character of two bytes", atSizeLimit("(?=\xC3\x9F)", true, false), true,
         "B\xE1\xBA\x9E\xE1\xBA\x9E", false},
        {"line starts only", atSizeLimit("(*ANYCRLF)(?m)^(?:" + alternatives + "gamma", false, true, ")$"),
         false, lines, true},
        {"line starts of a source past 20 M bytes",
         atSizeLimit("(?m)^(?:" + alternatives + "gamma", false, true, ")$"), false, longLines, true},
        // The line end right after where the first piece of the subject ends.
        {"(?m)$ where the end is no line end", atSizeLimit("(?m)x$", false), false,
         QByteArray(4095, 'b') + "x\n" + QByteArray(3000, 'b'), true, true},
        {"a match at 90% of 2 MB of words", atSizeLimit("[a-z]ZZZEND", false), false, inWords, true},
        // Room for a counting point at its start, but run over pieces all the same.
        {"caseless, 100 q short of the limit", atSizeLimit("[a-z]ZZZEND", true, true, {}, 100), true, inWords,
         true},
        // PCRE reports no partial match where a repeated \C reaches the end of a piece.
        {"\\C{2} near the end of a short subject", atSizeLimit("b\\C{2}", false), false, "abcdef", true},
        {"\\C{2} across the end of the first piece", atSizeLimit("b\\C{2}", false), false,
         QByteArray(4094, 'y') + "bcd" + QByteArray(2000, 'y'), true},
        {"a lookahead of \\C{2} at the end", atSizeLimit("(?!\\C{2})", false), false, "abc", true},
        // The first attempt needs far more than an equal share of the run.
        {"a first attempt that reads to the end", atSizeLimit(".*?Z(*SKIP)", false), false,
         QByteArray(5000, 'a') + "Z", true},
        {"a later attempt that reads to the end", atSizeLimit("a.*?Z(*SKIP)", false), false,
         "x" + QByteArray(5000, 'a') + "Z", true},
        // One start position needs far more than an equal share of the budget; a skip to a mark
        // that is not there makes the engine try every position twice or more.
        {"a skip to a missing mark, one attempt far longer",
         atSizeLimit("(?:y|a(?:b|c)*?d)(*SKIP:m)e", false), false,
         QByteArray(5000, 'y') + "a" + QByteArray(50, 'b') + "de", true},
        {"a skip to a missing mark, tried again for each character of a word",
         atSizeLimit("\\w+?(*SKIP:m)Z", false), false,
         QByteArray("abcdefgh ").repeated(20000) + "abcdefghijklmnZ", true},
        {"a skip, one attempt far longer", atSizeLimit("(?:y|a(?:b|c)*?d)(*SKIP)e", false), false,
         QByteArray(50000, 'y') + "a" + QByteArray(500, 'b') + "de", true},
        // In one run, one attempt needs more than all the others' shares could grow to together.
        {"\\C++ (no cut), one attempt far longer", atSizeLimit("z\\C++|(?:y|a(?:b|c)*?d)e", false), false,
         QByteArray(50000, 'y') + "a" + QByteArray(5000, 'b') + "de", true},
        // A repeat of \C that needs bytes, written apart so that the subject may be cut.
        {"\\C{2} and a skip, one attempt far longer", atSizeLimit("(?:y|a(?:b|c)*?d)(*SKIP)e|z\\C{2}", false),
         false, QByteArray(50000, 'y') + "a" + QByteArray(5000, 'b') + "de", true},
        {"\\K (one run), one attempt far longer", atSizeLimit("(?:y|a(?:b|c)*?d)\\Ke", false), false,
         QByteArray(50000, 'y') + "a" + QByteArray(5000, 'b') + "de", true},
        // \C{2} and \C\C answer alike only where no group is kept whole (PCRE 8.39 tells where
        // backtracking leaves such a group by the length of the code inside it) and the study
        // gives both the same start rules and least length.
        {"\\C{2} in a group that refers to itself",
         atSizeLimit("(?m)((?|\xC3\x9F*\\C{2})\\n++\\1|\\p{L}*?(?=$)$(*THEN)){2}(?!(\\r)*?\\H{2})", false),
         false,
         "0I0SSK\xF0\x9F\x98\x80"
         "b\xE1\xBA\x9E\n\t\nKxa\vB\n\xC3\x9F\r\n1",
         true, false, 14},
        {"\\C{2} before a caseless reference to it", atSizeLimit("(\\C{2})\\1", true), true, "\xC5\xBFs",
         false},
        // A skip to a missing mark ends an anchored search, where the loop would try the position
        // again without it.
        {"a skip to a missing mark, anchored", atSizeLimit("\\Aa(*SKIP:m)b|\\Aac", false, false), false, "ac",
         false},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.pattern.isEmpty()) << c.what;
        const Outcome plain = PlainEngine(c.pattern, c.caseless).find(c.subject, c.start, c.notEol);
        EXPECT_EQ(plain.rc == 1, c.found) << c.what << ": " << plain;
        EXPECT_EQ(FindEngine(c.pattern, c.caseless).find(c.subject, c.start, c.notEol), plain) << c.what;
    }
}

// The global loop (ExecuteNext): after an empty match it runs anchored at the same place, where a
// skip to a missing mark ends the attempt instead of trying the position again without it.
TEST(RegExMBS_SizeLimit, LoopFindsWhatPcresOwnLoopFinds)
{
    struct Case {
        const char *what;
        QByteArray pattern;
        QByteArray subject;
        size_t matches; // of PCRE's own loop
    };
    const Case cases[] = {
        {"a skip to a missing mark before an empty match", atSizeLimit("(*SKIP:m)|[^a]?", false), "a0c1", 5},
        {"a skip to a missing mark, empty or not", atSizeLimit("x(*SKIP:m)y|(*SKIP:m)|b", false), "abxxyb",
         6},
        {"\\C{2} in a group that refers to itself",
         atSizeLimit("(?m)((?|\xC3\x9F*\\C{2})\\n++\\1|\\p{L}*?(?=$)$(*THEN)){2}(?!(\\r)*?\\H{2})", false),
         "b\xE1\xBA\x9E\n\t\nKxa\vB\n\xC3\x9F\r\n1", 2},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.pattern.isEmpty()) << c.what;
        const std::vector<Outcome> plain = PlainEngine(c.pattern, false).all(c.subject);
        EXPECT_EQ(plain.size(), c.matches) << c.what;
        EXPECT_EQ(FindEngine(c.pattern, false).all(c.subject), plain) << c.what;
    }
}

// Random patterns of the grammar above at the size limit, over short subjects (one run to the end)
// and over long ones (the pieces a long subject is run in), from the start and from the middle.
TEST(RegExMBS_SizeLimit, RandomPatternsFindWhatOnePlainExecutionFinds)
{
    // SIZE_LIMIT_SEED runs another fixed draw, SIZE_LIMIT_DRAWS more patterns, for a wider search by hand.
    const quint32 seed = quint32(qEnvironmentVariableIntValue("SIZE_LIMIT_SEED"));
    const int draws = qEnvironmentVariableIsSet("SIZE_LIMIT_DRAWS")
                          ? qEnvironmentVariableIntValue("SIZE_LIMIT_DRAWS")
                          : 400;
    PatternMaker maker(20261219 + seed);
    QRandomGenerator random(54 + seed);
    int compared = 0;
    int comparedInOneRun = 0;
    int comparedLoops = 0;
    int loopsStoppedWithinBudget = 0;
    int stoppedWithinBudget = 0;
    int pastTheBudget = 0;
    for (int i = 0; i < draws; ++i) {
        const bool caseless = random.bounded(2) == 0;
        const QByteArray pattern = atSizeLimit(maker.pattern(), caseless, random.bounded(3) != 0);
        if (pattern.isEmpty())
            continue; // not a valid pattern
        PlainEngine plainEngine(pattern, caseless);
        FindEngine findEngine(pattern, caseless);
        // A (*SKIP:NAME) that finds no mark makes the engine try the same start position again, with
        // its backtracking limit anew: plain pcre_exec has no bound of its own there. Such a search
        // is counted first; past twice the budget it is not run plainly, and the Find stops at it.
        const bool retriesInPlace = pattern.contains("(*SKIP:");
        for (const int pieces : {4, 12, 40, 9000}) {
            const QByteArray subject = randomSubject(random, pieces);
            for (const int start :
                 {0, characterStartAtOrAfter(subject, int(random.bounded(int(subject.size()) + 1)))}) {
                const bool notEol = random.bounded(8) == 0; // the subject's end is no line end
                const std::string what = pattern.left(pattern.indexOf("qqq")).toStdString();
                ++compared;
                comparedInOneRun += runInOne(pattern);
                if (retriesInPlace && countedSteps(pattern, caseless, subject, start, notEol,
                                                   2 * kFindSteps) > 2 * kFindSteps) {
                    const Outcome found = findEngine.find(subject, start, notEol);
                    ++pastTheBudget;
                    // Skips the engine surely ignores are replaced before the run, and the retries
                    // with them: then the Find gives what the pattern without them gives.
                    const QByteArray replaced = RegExStepBudget::WithoutSkipsToNoMark(pattern, false);
                    if (!replaced.isEmpty() && !(found.rc == -8 && findEngine.budgetExhausted())) {
                        EXPECT_EQ(found, PlainEngine(replaced, caseless).find(subject, start, notEol))
                            << what;
                        continue;
                    }
                    EXPECT_EQ(found.rc, -8) << "past the budget: " << what << " from " << start << " over "
                                            << subject.size() << " bytes";
                    EXPECT_TRUE(findEngine.budgetExhausted()) << what;
                    continue;
                }
                const Outcome plain = plainEngine.find(subject, start, notEol);
                const Outcome found = findEngine.find(subject, start, notEol);
                // A stop is right where the search counted at every item needs more than the
                // budget, and otherwise allowed only to the class above.
                if (found.rc == -8 && plain.rc != -8 && findEngine.budgetExhausted()) {
                    const quint64 needed = countedSteps(pattern, caseless, subject, start, notEol);
                    if (needed <= kFindSteps) {
                        EXPECT_TRUE(attemptsHangTogether(pattern))
                            << "stopped within the budget, " << needed
                            << " steps where counted at every item: " << what << " from " << start << " over "
                            << subject.size() << " bytes";
                        ++stoppedWithinBudget;
                        std::cout << "stopped within the budget in one run that cannot be split, " << needed
                                  << " steps where counted at every item (" << findEngine.stepsTaken()
                                  << " taken, " << subject.size() << " bytes): " << what << "\n";
                    }
                    continue;
                }
                EXPECT_EQ(found, plain)
                    << what << " caseless " << caseless << " not at the end " << notEol << " from " << start
                    << " over " << subject.left(60).toStdString() << " (" << subject.size() << " bytes)";
            }
            // The global loop over the shorter subjects, with one budget.
            if (pieces > 40)
                continue;
            const std::string what = pattern.left(pattern.indexOf("qqq")).toStdString();
            ++comparedLoops;
            if (retriesInPlace &&
                countedSteps(pattern, caseless, subject, 0, false, 2 * kFindSteps, true) > 2 * kFindSteps) {
                ++pastTheBudget;
                continue;
            }
            const std::vector<Outcome> plain = plainEngine.all(subject);
            const std::vector<Outcome> found = findEngine.all(subject);
            if (!found.empty() && found.back().rc == -8 && findEngine.budgetExhausted() && found != plain) {
                // A stop: what came before it is what the plain loop found first.
                EXPECT_TRUE(found.size() <= plain.size() &&
                            std::equal(found.begin(), found.end() - 1, plain.begin()))
                    << "the loop before its stop: " << what;
                const quint64 needed = countedSteps(pattern, caseless, subject, 0, false,
                                                    std::numeric_limits<quint64>::max() / 2, true);
                if (needed <= kFindSteps) {
                    EXPECT_TRUE(attemptsHangTogether(pattern))
                        << "the loop stopped within the budget, " << needed << " steps: " << what;
                    ++loopsStoppedWithinBudget;
                    std::cout << "a loop stopped within the budget in one run that cannot be split, "
                              << needed << " steps where counted at every item: " << what << "\n";
                }
                continue;
            }
            EXPECT_EQ(found, plain) << "the loop of " << what << " caseless " << caseless << " over "
                                    << subject.toStdString();
        }
    }
    std::cout << compared << " comparisons, " << comparedInOneRun << " in one run, " << comparedLoops
              << " loops; stopped within the budget (a run that cannot be split): " << stoppedWithinBudget
              << " searches, " << loopsStoppedWithinBudget << " loops; " << pastTheBudget
              << " past the budget\n";
    EXPECT_GT(compared, 1000);
}
