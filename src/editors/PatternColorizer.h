#pragma once

#include "editors/RegExSearchPatternColorizeRecord_HVN.h"
#include "editors/RegExTokenList_HVN.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <vector>

// Colours a PCRE search pattern by its syntax and cuts it into tokens, without any widget.
//
// One object is one run over one text. Give it the text, then call runSlice() until it answers
// true (or runToEnd()). Each slice walks the pattern one construct at a time and stops at the
// first construct boundary after 3 ticks (Clock::Ticks) have passed since it began, or earlier
// when a budget in microseconds is set; a construct is never split. Every step appends tokens to
// the record's token list and makes paint operations, which go to the paint sink at once (so
// applying them counts against the slice's time) or, without a sink, are kept for takePaints().
// They are applied in order; a later operation wins where ranges overlap. After the last
// character the run derives its results (the list without comments and the dot-matches-all
// forms) piece by piece in the same or further slices, so no slice does work in proportion to
// the whole pattern.
//
// Leading newline settings such as "(*LF)" decide, as they do for the engine, where a
// free-spacing comment ends; without one, a carriage return or a line feed ends it (the
// engine's any-CR-LF default).
//
// All positions count code points: 0-based in paints and brace pairs, 1-based in tokens.
//
// While a run is in progress the results hold their starting values (the text itself for the
// string results, no token lists, a group-name list that grows from its one empty entry); once
// isFinished() they describe the pattern.
class PatternColorizer
{
public:
    using Color = RegExTokenList_HVN::Color;
    using TokenType = RegExTokenList_HVN::TokenType;

    // Paint the code points [start, start + length) in `color`. An `emphasis` operation instead
    // shows the range bold and underlined and leaves its colour (a bracket of a pair that the user
    // has just closed).
    struct PaintOp {
        qsizetype start = 0;
        qsizetype length = 0;
        Color color = 0;
        bool emphasis = false;
    };

    // The colours that follow the appearance, chosen at the start of every slice.
    struct AppearanceColors {
        Color ordinary;    // plain literals: 0x000000, dark 0xFFFEFE
        Color classMember; // members of a class, POSIX classes: 0x333333, dark 0xA8A8A8
        Color bracket;     // class brackets, counted quantifiers: 0x800000, dark 0xA00906
        static AppearanceColors For(bool darkMode);
    };

    // The fixed colours.
    static constexpr Color EscapeColor = 0xCE11FF;
    static constexpr Color AnchorColor = 0xFF0AF7;
    static constexpr Color QuantifierColor = 0xFF0000;
    static constexpr Color NameColor = 0x804000;
    static constexpr Color VerbColor = 0x008040;
    static constexpr Color CommentColor = 0xA1A1A1;
    static constexpr Color AlternationColor = 0x008080;
    // Colours of group levels 0, 1, 2, 3, ...: cycling through these three.
    static Color LevelColor(qsizetype level);

    // Measures a group-name entry (in the application's interface font); the result is cut to an
    // integer towards zero.
    using TextMeasure = std::function<double(const QString &)>;
    // Receives every paint operation as soon as it is made.
    using PaintSink = std::function<void(const PaintOp &)>;

    // Which line ends end a free-spacing comment, after the pattern's leading settings.
    enum class Newline { AnyCrLf, Cr, Lf, CrLf, Any };
    static Newline LeadingNewline(const std::vector<char32_t> &chars);

    // The run's record is created at once with its text; the appearance is read from
    // Appearance::isDarkMode() for the record's starting colour.
    explicit PatternColorizer(const QString &pattern);
    PatternColorizer(const QString &pattern, bool darkMode);
    ~PatternColorizer();
    PatternColorizer(const PatternColorizer &) = delete;
    PatternColorizer &operator=(const PatternColorizer &) = delete;

    // Code-point index of the closing bracket that the user has just typed (-1: none). A run that
    // closes a counted quantifier, class or group there emphasises the bracket pair.
    void setClosingBracePos(qsizetype pos) { mClosingBracePos = pos; }
    // Without a measure, named entries measure 0.
    void setTextMeasure(TextMeasure measure) { mMeasure = std::move(measure); }
    void setPaintSink(PaintSink sink) { mSink = std::move(sink); }
    // A slice also ends at the first construct boundary after this many microseconds (0: only
    // the 3 ticks count).
    void setSliceBudget(double microseconds) { mBudget = microseconds; }

    // Runs one slice in the colours of the given appearance. Answers true when the run has
    // ended. On a failure the run ends with what it has built (as after the last slice) and the
    // exception is raised again.
    bool runSlice(bool darkMode);
    bool runSlice();
    // Runs the remaining slices back to back.
    void runToEnd(bool darkMode);
    void runToEnd();
    bool isFinished() const { return mFinished; }
    // Number of slices run so far.
    int sliceCount() const { return mSlices; }

    // Paints recorded since the last call, in the order they were made.
    std::vector<PaintOp> takePaints();
    struct BracePair {
        qsizetype open;
        qsizetype close;
    };
    // Bracket pairs emphasised since the last call.
    std::vector<BracePair> takeBracePairs();

    const RegExSearchPatternColorizeRecord_HVN &record() const { return *mRecord; }
    QString text() const { return mRecord->Text(); }

    // --- Results ---------------------------------------------------------------------------
    struct Results {
        // The run's own token list (not a copy); null until the run has ended.
        std::shared_ptr<RegExTokenList_HVN> tokenList;
        // The list without comments and free-spacing line breaks; null until the run has ended
        // normally, and for an empty pattern.
        std::shared_ptr<RegExTokenList_HVN> tokenListWithoutComments;
        QString patternWithoutComments;
        // "." tokens written as "[\s\S]".
        QString dotMatchAllPattern;
        QString dotMatchAllPatternWithoutComments;
        // Entry 0 (empty) for the whole match, then one entry per capture group number: empty
        // for an unnamed group, 'name' for a named one, def 'name' for one inside a DEFINE group.
        QStringList groupNames{QString()};
        int longestGroupNameWidth = 0;

        // The values while a run over `text` is in progress.
        static Results Starting(const QString &text);
    };
    const Results &results() const { return mResults; }

    // Colours a whole pattern at once (light appearance); for callers that only want the results.
    static std::unique_ptr<PatternColorizer> colorize(const QString &pattern);

private:
    struct Step;
    void addPaint(const PaintOp &op);
    void flushPaint();
    // Derives the results from the finished token list, piece by piece; true when done.
    bool deriveResults(double sliceStart, long long startTick);
    bool timeIsUp(double sliceStart, long long startTick) const;
    void endRun(bool completed);
    void setGroupName(qsizetype number, const QString &entry);
    bool groupNamedDefineExists() const;

    std::unique_ptr<RegExSearchPatternColorizeRecord_HVN> mRecord;
    qsizetype mClosingBracePos = -1;
    TextMeasure mMeasure;
    bool mFinished = false;
    int mSlices = 0;
    double mBudget = 0;
    PaintSink mSink;
    // The last paint, held back while the next one may extend it.
    PaintOp mPending;
    bool mHasPending = false;
    std::vector<PaintOp> mPaints;
    std::vector<BracePair> mBracePairs;
    // UTF-8 form of the text and the byte offset of every code point (plus the end), made once
    // per run for the validators.
    QByteArray mUtf8;
    std::vector<int> mByteOffsets;
    Newline mNewline = Newline::AnyCrLf;
    // Indexes of the group-name entries that equal 'DEFINE' in any letter case, so the DEFINE
    // rule never searches the whole list.
    std::set<qsizetype> mDefineLikeNames;

    // Deriving the results after the last character: the next token to copy in each pass.
    enum class Phase { Colouring, DotMatchAll, WithoutComments, WithoutCommentsDotMatchAll };
    Phase mPhase = Phase::Colouring;
    qsizetype mNextToken = 0;
    std::shared_ptr<RegExTokenList_HVN> mWithoutComments;
    QString mDotMatchAll;
    QString mWithoutCommentsDotMatchAll;

    Results mResults;
};
