#pragma once

#include "editors/PatternColorizer.h"
#include "platform/PositionMap.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QPlainTextEdit;

// Drives PatternColorizer over a QPlainTextEdit in time slices.
//
// start() colours the editor's current text: the first slice runs at once, later ones from a
// 1 ms single-shot timer, so the event loop gets control between slices. The paints of one slice
// are applied together through a private QTextCursor inside one edit block with the editor's
// updates off and its signals blocked, so styling never shows up as a text change; the editor's
// selection, scroll positions and focus are the same after every slice. The editor must keep
// Qt's own undo off (the program's editors do), since format changes would otherwise land on it.
//
// A change of the text while a run is in progress is never lost: start() with a different text,
// or the next slice finding that the text has changed, abandons the run and starts a fresh one
// on the current text. Every paint is clamped to the current text.
//
// Positions in the signals and setters count code points.
class ColorizerRunner : public QObject
{
    Q_OBJECT

public:
    explicit ColorizerRunner(QPlainTextEdit *editor, QObject *parent = nullptr);
    ~ColorizerRunner() override;

    // Starts a run for the editor's current text. A run already in progress for the same text
    // goes on; one for another text is abandoned and replaced. Every run starts from plain
    // styles (the ordinary text colour, no emphasis). A failure of the first slice ends the run
    // (colorizationFinished is emitted) and is raised again.
    void start();
    // Runs the rest of the run in progress now, slice after slice; a failure is raised again.
    void finish();
    // True when no run is in progress.
    bool isFinished() const { return !mColorizer; }
    // True while paints are being applied; document-change handlers can ignore those changes.
    bool isApplyingPaints() const { return mApplying; }

    // Code-point index of a closing bracket the user has just typed (-1: none): the run that
    // reaches it emphasises the pair and emits bracesEmphasized.
    void setClosingBracePos(qsizetype pos) { mClosingBracePos = pos; }
    qsizetype closingBracePos() const { return mClosingBracePos; }
    // Replaces the measure of group names (default: the application font's advance width).
    void setTextMeasure(PatternColorizer::TextMeasure measure);
    QTimer *sliceTimer() const { return mTimer; }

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

private:
    void beginRun(const QString &text);
    void onTimer();
    // One slice of the run in progress; restarts it first when the editor's text has changed.
    void slice(bool rethrow);
    void applyPaints();
    void clearStyles();
    void publishResults();

    QPointer<QPlainTextEdit> mEditor;
    QTimer *mTimer = nullptr;
    std::unique_ptr<PatternColorizer> mColorizer;
    QString mRunText;
    PositionMap mPositions; // of mRunText
    qsizetype mClosingBracePos = -1;
    PatternColorizer::TextMeasure mMeasure;
    bool mApplying = false;

    PatternColorizer::Results mResults;
    QString mLastError;
};
