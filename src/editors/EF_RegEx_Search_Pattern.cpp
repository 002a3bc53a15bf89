#include "editors/EF_RegEx_Search_Pattern.h"

#include "code/M_PasteFromCode.h"
#include "code/M_PatternHeader.h"
#include "core/M_TextFieldUtils.h"
#include "editors/ColorizerRunner.h"
#include "editors/RegExTokenList_HVN.h"

#include <QTimer>

namespace
{

bool isOneOf(const QString &key, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        if (key == QLatin1String(k))
            return true;
    }
    return false;
}

} // namespace

EF_RegEx_Search_Pattern::EF_RegEx_Search_Pattern(QWidget *parent)
    : EF_Pattern(parent), mColorizer(new ColorizerRunner(this, this)), zUnboldTimer(new QTimer(this))
{
    zUnboldTimer->setSingleShot(true);
    zUnboldTimer->setInterval(1000);
    connect(zUnboldTimer, &QTimer::timeout, this, [this] { pDoUnboldTimerAction(zUnboldTimer); });
    connect(mColorizer, &ColorizerRunner::colorizationFinished, this,
            &EF_RegEx_Search_Pattern::colorizationFinished);
    // The runner has shown the pair already; the unbold timer needs to know where.
    connect(mColorizer, &ColorizerRunner::bracesEmphasized, this,
            [this](qsizetype open, qsizetype) { mOpeningBracePos = int(open); });
    SetGroupNameMeasure([](const QString &entry) {
        return M_TextFieldUtils::TextWidth(entry, QStringLiteral("System"), 0, false, false);
    });
}

EF_RegEx_Search_Pattern::~EF_RegEx_Search_Pattern() = default;

void EF_RegEx_Search_Pattern::SetGroupNameMeasure(std::function<double(const QString &)> measure)
{
    mColorizer->setTextMeasure(std::move(measure));
}

// ---- Events -------------------------------------------------------------------------------------

void EF_RegEx_Search_Pattern::PatternClose()
{
    EF_Pattern::PatternClose();
    // No timer action after the close; a later text change starts afresh.
    zUnboldTimer->stop();
    ColorizeTimer()->stop();
}

void EF_RegEx_Search_Pattern::ColorizeText()
{
    ColorizePattern();
}

bool EF_RegEx_Search_Pattern::ForceSaveUndoRecord(const QString &key, const QString &previousKey)
{
    // These begin an undo step of their own, and so does whatever follows a closing one.
    return isOneOf(key, {".", "+", "?", "(", "[", "{"}) || isOneOf(previousKey, {"}", "]", ")", "|"});
}

bool EF_RegEx_Search_Pattern::PatternKeyDown(const QString &key, const QString &keyName)
{
    if (isOneOf(key, {")", "]", "}"})) {
        // The bracket will stand at the caret; the run that pairs it emphasises both.
        mClosingBracePos = SelStart();
        mColorizer->setClosingBracePos(mClosingBracePos);
        zUnboldTimer->start();
    }
    return EF_Pattern::PatternKeyDown(key, keyName);
}

// ---- The colouring run --------------------------------------------------------------------------

bool EF_RegEx_Search_Pattern::IsColorizing() const
{
    return !mColorizer->isFinished();
}

QTimer *EF_RegEx_Search_Pattern::ColorizeTimer() const
{
    return mColorizer->sliceTimer();
}

bool EF_RegEx_Search_Pattern::ColorizationIsFinished() const
{
    return mColorizer->isFinished();
}

void EF_RegEx_Search_Pattern::ColorizePattern()
{
    if (!IsPattern()) {
        if (mInPlainPass)
            return;
        // No colours of a run, pending or finished, are drawn over the plain text.
        mColorizer->clear();
        if (!zStyleCleared) {
            ClearStyles();
            zStyleCleared = true;
        }
        mResults = Results::PlainText;
        mPlainText = Text();
        // The field's text-change reaction still runs; its ColorizeText comes back here.
        mInPlainPass = true;
        try {
            pDoTextChange();
        } catch (...) {
            mInPlainPass = false;
            throw;
        }
        mInPlainPass = false;
        return;
    }
    mResults = Results::Run;
    zStyleCleared = false;
    mColorizer->start();
    if (PerformingUndoOrRedo())
        mColorizer->finish();
    else if (!mColorizer->isFinished() && !ColorizeTimer()->isActive())
        ColorizeTimer()->start(); // a run held since the window closed goes on
}

void EF_RegEx_Search_Pattern::FinishColorization()
{
    mColorizer->finish();
}

void EF_RegEx_Search_Pattern::ClearStyles()
{
    EF_Pattern::ClearStyles();
    mColorizer->clearColours();
}

// ---- Results ------------------------------------------------------------------------------------

QString EF_RegEx_Search_Pattern::pTextResult(QString (ColorizerRunner::*result)() const) const
{
    switch (mResults) {
    case Results::None:
        return QString();
    case Results::PlainText:
        return mPlainText;
    case Results::Run:
        break;
    }
    return (mColorizer->*result)();
}

QString EF_RegEx_Search_Pattern::DotMatchAllPattern() const
{
    return pTextResult(&ColorizerRunner::dotMatchAllPattern);
}

QString EF_RegEx_Search_Pattern::DotMatchAllPatternWithoutComments() const
{
    return pTextResult(&ColorizerRunner::dotMatchAllPatternWithoutComments);
}

QString EF_RegEx_Search_Pattern::PatternWithoutComments() const
{
    return pTextResult(&ColorizerRunner::patternWithoutComments);
}

QStringList EF_RegEx_Search_Pattern::GroupNames() const
{
    switch (mResults) {
    case Results::None:
        return {};
    case Results::PlainText:
        return {QString()};
    case Results::Run:
        break;
    }
    return mColorizer->groupNames();
}

int EF_RegEx_Search_Pattern::LongestGroupNameWidth() const
{
    return mResults == Results::Run ? mColorizer->longestGroupNameWidth() : 0;
}

std::shared_ptr<RegExTokenList_HVN> EF_RegEx_Search_Pattern::TokenList() const
{
    const auto list = mResults == Results::Run ? mColorizer->tokenList() : nullptr;
    return list ? list->Clone() : nullptr;
}

std::shared_ptr<RegExTokenList_HVN> EF_RegEx_Search_Pattern::TokenListWithoutComments() const
{
    const auto list = mResults == Results::Run ? mColorizer->tokenListWithoutComments() : nullptr;
    return list ? list->Clone() : nullptr;
}

QString EF_RegEx_Search_Pattern::pArrayToDotMatchAll(const QStringList &tokens, const QList<int> &indexes)
{
    QStringList joined = tokens;
    for (const int index : indexes) {
        if (index >= 0 && index < joined.size())
            joined[index] = QStringLiteral("[\\s\\S]");
    }
    return joined.join(QString());
}

void EF_RegEx_Search_Pattern::ParsePattern(const QString &pattern, QStringList &directives,
                                           QStringList &onLetters, QStringList &offLetters, QString &rest)
{
    M_PatternHeader::ParsePattern(pattern, directives, onLetters, offLetters, rest);
}

// ---- Bracket emphasis ---------------------------------------------------------------------------

void EF_RegEx_Search_Pattern::pBoldBraces(int openingIndex, int closingIndex)
{
    mOpeningBracePos = openingIndex;
    // The runner keeps track of the two characters, so edits before the unbolding cannot lose them.
    mColorizer->showEmphasis(openingIndex, closingIndex);
}

void EF_RegEx_Search_Pattern::pDoUnboldTimerAction(QTimer *timer)
{
    if (!ColorizationIsFinished()) {
        // The run would paint the emphasis again; try once it has ended.
        if (timer)
            timer->start();
        return;
    }
    // The brackets wherever edits have moved them, not the characters now at their old places.
    mColorizer->dropEmphasis();
    mClosingBracePos = 0;
    mOpeningBracePos = 0;
    mColorizer->setClosingBracePos(-1);
}

// ---- Pasting a pattern out of code: the delimiters of a regex literal are dropped ------------------

bool EF_RegEx_Search_Pattern::_PastePatternFromPHP_Action()
{
    pPasteConverted(M_PasteFromCode::FromPHPSearch(pGetClipboardText()));
    return true;
}

bool EF_RegEx_Search_Pattern::_PastePatternFromRuby_Action()
{
    pPasteConverted(M_PasteFromCode::FromRubySearch(pGetClipboardText()));
    return true;
}
