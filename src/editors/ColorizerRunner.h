#pragma once

#include "editors/PatternColorizer.h"
#include "platform/PositionMap.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTimer>
#include <memory>
#include <vector>

class QPaintEvent;
class QPlainTextEdit;

// Drives PatternColorizer over a QPlainTextEdit in time slices and shows its colours.
//
// start() colours the editor's current text: the first slice runs at once with a short budget,
// later ones from a 1 ms single-shot timer with a budget that leaves the event loop its turn
// well within 50 ms, so the event loop gets control between slices. Paints are applied as the
// colourizer makes them, so applying counts against the slice's time.
//
// The colours are not character formats of the document: the runner keeps one colour per
// UTF-16 position of the editor and draws the visible text itself (it paints the editor's
// viewport), so applying a paint costs the same on any line and drawing costs what is on screen.
// Qt never lays a block out again for a colour. A text change moves the kept colours with their
// characters; what the restarted run has not reached yet keeps its old colour. Where no colour
// is kept, the character's own format colour (or the palette's text colour) is drawn. Bold,
// underline and backgrounds stay character formats of the document, which the drawing follows.
//
// The bracket pair that a typed closing bracket completes is shown bold and underlined as
// character formats (two characters), through a private cursor: no text change, no undo step,
// the modified flag, selection, scroll positions and focus unchanged. The editor must keep Qt's
// own undo off (the program's editors do).
//
// A change of the text while a run is in progress is never lost: start() with a different text,
// or the next slice finding that the text has changed, abandons the run and starts a fresh one
// on the current text.
//
// Positions in the signals and setters count code points.
class ColorizerRunner : public QObject
{
    Q_OBJECT

public:
    // Budgets of the first slice (run inside start(), so a typed key shows at once) and of the
    // slices from the timer, in microseconds; a slice also ends after 3 ticks.
    static constexpr double kFirstSliceMicroseconds = 3000;
    static constexpr double kSliceMicroseconds = 40000;
    // Kept for characters the run has not painted.
    static constexpr quint32 kUnpainted = 0xFFFFFFFF;

    explicit ColorizerRunner(QPlainTextEdit *editor, QObject *parent = nullptr);
    ~ColorizerRunner() override;

    // Starts a run for the editor's current text. A run already in progress for the same text
    // goes on; one for another text is abandoned and replaced. A failure of the first slice ends
    // the run (colorizationFinished is emitted) and is raised again.
    void start();
    // Runs the rest of the run in progress now, slice after slice; a failure is raised again.
    void finish();
    // Ends any run and forgets the colours: the editor draws its text as Qt does again.
    void clear();
    // Forgets the colours painted so far; a run in progress goes on painting.
    void clearColours();
    // True when no run is in progress.
    bool isFinished() const { return !mColorizer; }
    // True while the runner changes character formats (the bracket emphasis).
    bool isApplyingPaints() const { return mApplying; }

    // Code-point index of a closing bracket the user has just typed (-1: none): the run that
    // reaches it emphasises the pair and emits bracesEmphasized.
    void setClosingBracePos(qsizetype pos) { mClosingBracePos = pos; }
    qsizetype closingBracePos() const { return mClosingBracePos; }
    // Shows the two characters (code points) bold and underlined until the emphasis is dropped.
    void showEmphasis(qsizetype openPos, qsizetype closePos);
    // Makes every emphasised character plain again, wherever edits have moved it.
    void dropEmphasis();
    // Replaces the measure of group names (default: the application font's advance width). Widths
    // are kept from run to run, until the measure is replaced or the fonts change.
    void setTextMeasure(PatternColorizer::TextMeasure measure);
    QTimer *sliceTimer() const { return mTimer; }
    // The colour (0xRRGGBB) kept for the character at a UTF-16 position of the editor;
    // kUnpainted where the runner keeps none.
    quint32 colorAt(int utf16Pos) const;
    // Slices run since the runner was made (for measuring).
    int sliceCount() const { return mSliceCount; }

    // --- Results of the last run (starting values while a run is in progress) ---------------
    // The group names grow during a run; the rest changes only when a run ends.
    PatternColorizer::Results results() const;
    std::shared_ptr<RegExTokenList_HVN> tokenList() const { return mResults.tokenList; }
    std::shared_ptr<RegExTokenList_HVN> tokenListWithoutComments() const
    {
        return mResults.tokenListWithoutComments;
    }
    QString patternWithoutComments() const { return mResults.patternWithoutComments; }
    QString dotMatchAllPattern() const { return mResults.dotMatchAllPattern; }
    QString dotMatchAllPatternWithoutComments() const { return mResults.dotMatchAllPatternWithoutComments; }
    QStringList groupNames() const;
    int longestGroupNameWidth() const;
    // Message of the failure that ended the last run; empty after a normal end.
    QString lastError() const { return mLastError; }

    // The editor's text as the program reads it: paragraph separators become CR.
    static QString editorText(const QPlainTextEdit *editor);

signals:
    // Once at the end of every run, also one ended by a failure (not for an abandoned run).
    void colorizationFinished();
    // A typed closing bracket and its opening partner have been shown bold and underlined.
    void bracesEmphasized(qsizetype openPos, qsizetype closePos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beginRun(const QString &text);
    void onTimer();
    // One slice of the run in progress; restarts it first when the editor's text has changed.
    void slice(bool rethrow, double budget);
    void applyPaint(const PatternColorizer::PaintOp &op);
    void endSlice();
    void publishResults();
    void onContentsChange(int position, int removed, int added);
    // Emphasis: shows or removes bold and underline on the characters of the cursors.
    void setEmphasis(const std::vector<QTextCursor> &cursors, bool on);
    void dropStaleEmphasis();
    void emphasize(const std::vector<std::pair<qsizetype, qsizetype>> &pairs);
    // Typed text takes the format of its neighbour, an emphasised bracket's too: what came in
    // while a pair is shown is made plain, but for the emphasised characters themselves.
    void plainInsertedText();
    // Draws the visible text in the kept colours; false leaves the event to the editor.
    bool paintViewport(QPaintEvent *event);

    QPointer<QPlainTextEdit> mEditor;
    QTimer *mTimer = nullptr;
    std::unique_ptr<PatternColorizer> mColorizer;
    QString mRunText;
    PositionMap mPositions; // of mRunText
    qsizetype mClosingBracePos = -1;
    PatternColorizer::TextMeasure mMeasure;
    QHash<QString, double> mWidths; // mMeasure's answers
    bool mApplying = false;
    int mSliceCount = 0;

    // One colour per UTF-16 position of the document (its characterCount()), kUnpainted where
    // none is kept; drawn while mActive.
    std::vector<quint32> mColors;
    bool mActive = false;
    // Colours below this position belong to the run in progress; above it they are the last
    // run's until the run reaches them (reset to kUnpainted just before it paints there).
    int mResetEnd = 0;
    // What the slice in progress has painted, and what the last drawing showed (UTF-16).
    int mTouchedFrom = 0;
    int mTouchedTo = -1;
    int mVisibleFrom = 0;
    int mVisibleTo = -1;
    bool mTextMayHaveChanged = true;
    // Bracket emphasis shown by this run, and that of earlier runs, removed when the run ends
    // unless shown again.
    std::vector<QTextCursor> mEmphasis;
    std::vector<QTextCursor> mStaleEmphasis;
    std::vector<std::pair<qsizetype, qsizetype>> mPendingEmphasis;
    // Text inserted while some emphasis was shown, not yet made plain.
    std::vector<QTextCursor> mInserted;

    PatternColorizer::Results mResults;
    QString mLastError;
};
