#pragma once

#include "editors/EF_Pattern.h"

#include <QStringList>
#include <functional>
#include <memory>

class ColorizerRunner;
class QTimer;
class RegExTokenList_HVN;

// The search-pattern field: colours its PCRE pattern by syntax in time slices as the user types
// (through ColorizerRunner), publishes the results of the last colouring (group names, the
// pattern without comments, its dot-matches-all forms, the token lists), begins undo steps at
// syntax characters and shows a bracket pair bold and underlined for about a second after the
// user has typed its closing bracket. The validators of multi-character constructs belong to the
// colourizer, which compiles them once for every field.
//
// Positions are code points, 0-based.
class EF_RegEx_Search_Pattern : public EF_Pattern
{
    Q_OBJECT
public:
    explicit EF_RegEx_Search_Pattern(QWidget *parent = nullptr);
    ~EF_RegEx_Search_Pattern() override;

    bool _PastePatternFromPHP_Action() override;
    bool _PastePatternFromRuby_Action() override;

    // --- The colouring run -----------------------------------------------------------------
    // True when no run is pending.
    virtual bool ColorizationIsFinished() const;
    // Starts a run for the current text; the first slice runs at once, the rest from a timer, or
    // all of it now during an undo or redo. A field that holds no pattern gets plain styles and
    // results that are its text, and no run.
    virtual void ColorizePattern();
    // Runs the rest of a pending run now.
    virtual void FinishColorization();
    // Also drops the colours of the runs so far (they are drawn, not kept as formats).
    void ClearStyles() override;
    // True while a run is pending; its slices come from ColorizeTimer.
    bool IsColorizing() const;
    QTimer *ColorizeTimer() const;

    // --- Results of the last run ------------------------------------------------------------
    // While a run is pending: the text as the run started, no token lists, and the group names
    // found so far. They never wait and never fail.
    virtual QString DotMatchAllPattern() const;
    virtual QString DotMatchAllPatternWithoutComments() const;
    // Entry 0 (empty) for the whole match, then one per capture group: empty, 'name' or
    // def 'name'. A copy: the caller may change it. Empty before the first run.
    virtual QStringList GroupNames() const;
    virtual int LongestGroupNameWidth() const;
    virtual QString PatternWithoutComments() const;
    // Copies of the token lists; null while a run is pending or before the first one.
    virtual std::shared_ptr<RegExTokenList_HVN> TokenList() const;
    virtual std::shared_ptr<RegExTokenList_HVN> TokenListWithoutComments() const;

    // The tokens joined, with the token at each given index written as "[\s\S]".
    static QString pArrayToDotMatchAll(const QStringList &tokens, const QList<int> &indexes);

    // Leading directives, the option letters the leading option groups switch on and off, and
    // the rest of a pattern (M_PatternHeader::ParsePattern).
    static void ParsePattern(const QString &pattern, QStringList &directives, QStringList &onLetters,
                             QStringList &offLetters, QString &rest);

    // --- Bracket emphasis ---------------------------------------------------------------------
    // Shows the two brackets bold and underlined; styling only.
    void pBoldBraces(int openingIndex, int closingIndex);
    // The unbold timer's action: waits for a pending run, then makes both brackets plain.
    void pDoUnboldTimerAction(QTimer *timer);
    int ClosingBracePos() const { return mClosingBracePos; }
    int OpeningBracePos() const { return mOpeningBracePos; }
    QTimer *UnboldTimer() const { return zUnboldTimer; }
    // How wide a group-name entry is drawn; measures the widest group name.
    void SetGroupNameMeasure(std::function<double(const QString &)> measure);

signals:
    // At the end of every run, also one that failed.
    void colorizationFinished();

protected:
    bool ForceSaveUndoRecord(const QString &key, const QString &previousKey) override;
    void ColorizeText() override;
    bool PatternKeyDown(const QString &key, const QString &keyName) override;
    void PatternClose() override;

private:
    // Where the results come from: nothing yet, the text of a field that holds no pattern, or
    // the runner (pending or finished run).
    enum class Results { None, PlainText, Run };
    QString pTextResult(QString (ColorizerRunner::*result)() const) const;

    ColorizerRunner *mColorizer = nullptr;
    QTimer *zUnboldTimer = nullptr;
    int mClosingBracePos = 0;
    int mOpeningBracePos = 0;
    Results mResults = Results::None;
    QString mPlainText;
    bool mInPlainPass = false;
};
