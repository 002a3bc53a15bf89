#include "editors/EF_RegEx_Search_Pattern.h"

#include "code/M_PasteFromCode.h"
#include "code/M_PatternHeader.h"
#include "core/M_TextFieldUtils.h"
#include "editors/ColorizerRunner.h"
#include "editors/RegExTokenList_HVN.h"

#include <QTextCharFormat>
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
    : EF_Pattern(parent), zColorizer(new ColorizerRunner(this, this)), zUnboldTimer(new QTimer(this))
{
    zUnboldTimer->setSingleShot(true);
    zUnboldTimer->setInterval(1000);
    connect(zUnboldTimer, &QTimer::timeout, this, [this] { pDoUnboldTimerAction(zUnboldTimer); });
    connect(zColorizer, &ColorizerRunner::colorizationFinished, this,
            &EF_RegEx_Search_Pattern::colorizationFinished);
    // The runner has shown the pair already; the unbold timer needs to know where.
    connect(zColorizer, &ColorizerRunner::bracesEmphasized, this,
            [this](qsizetype open, qsizetype) { zOpeningBracePos = int(open); });
    SetGroupNameMeasure([](const QString &entry) {
        return M_TextFieldUtils::TextWidth(entry, QStringLiteral("System"), 0, false, false);
    });
}

EF_RegEx_Search_Pattern::~EF_RegEx_Search_Pattern() = default;

void EF_RegEx_Search_Pattern::SetGroupNameMeasure(std::function<double(const QString &)> measure)
{
    zColorizer->setTextMeasure(std::move(measure));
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
        zClosingBracePos = SelStart();
        zColorizer->setClosingBracePos(zClosingBracePos);
        zUnboldTimer->start();
    }
    return EF_Pattern::PatternKeyDown(key, keyName);
}

// ---- The colouring run --------------------------------------------------------------------------

bool EF_RegEx_Search_Pattern::IsColorizing() const
{
    return !zColorizer->isFinished();
}

QTimer *EF_RegEx_Search_Pattern::ColorizeTimer() const
{
    return zColorizer->sliceTimer();
}

bool EF_RegEx_Search_Pattern::ColorizationIsFinished() const
{
    return zColorizer->isFinished();
}

void EF_RegEx_Search_Pattern::ColorizePattern()
{
    if (!IsPattern()) {
        if (zInPlainPass)
            return;
        // No colours of a run, pending or finished, are drawn over the plain text.
        zColorizer->clear();
        if (!zStyleCleared) {
            ClearStyles();
            zStyleCleared = true;
        }
        zResults = Results::PlainText;
        zPlainText = Text();
        // The field's text-change reaction still runs; its ColorizeText comes back here.
        zInPlainPass = true;
        try {
            pDoTextChange();
        } catch (...) {
            zInPlainPass = false;
            throw;
        }
        zInPlainPass = false;
        return;
    }
    zResults = Results::Run;
    zStyleCleared = false;
    zColorizer->start();
    if (PerformingUndoOrRedo())
        zColorizer->finish();
    else if (!zColorizer->isFinished() && !ColorizeTimer()->isActive())
        ColorizeTimer()->start(); // a run held since the window closed goes on
}

void EF_RegEx_Search_Pattern::FinishColorization()
{
    zColorizer->finish();
}

void EF_RegEx_Search_Pattern::ClearStyles()
{
    EF_Pattern::ClearStyles();
    zColorizer->clearColours();
}

// ---- Results ------------------------------------------------------------------------------------

QString EF_RegEx_Search_Pattern::pTextResult(QString (ColorizerRunner::*result)() const) const
{
    switch (zResults) {
    case Results::None:
        return QString();
    case Results::PlainText:
        return zPlainText;
    case Results::Run:
        break;
    }
    return (zColorizer->*result)();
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
    switch (zResults) {
    case Results::None:
        return {};
    case Results::PlainText:
        return {QString()};
    case Results::Run:
        break;
    }
    return zColorizer->groupNames();
}

int EF_RegEx_Search_Pattern::LongestGroupNameWidth() const
{
    return zResults == Results::Run ? zColorizer->longestGroupNameWidth() : 0;
}

std::shared_ptr<RegExTokenList_HVN> EF_RegEx_Search_Pattern::TokenList() const
{
    const auto list = zResults == Results::Run ? zColorizer->tokenList() : nullptr;
    return list ? list->Clone() : nullptr;
}

std::shared_ptr<RegExTokenList_HVN> EF_RegEx_Search_Pattern::TokenListWithoutComments() const
{
    const auto list = zResults == Results::Run ? zColorizer->tokenListWithoutComments() : nullptr;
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
    zOpeningBracePos = openingIndex;
    QTextCharFormat emphasis;
    emphasis.setFontWeight(QFont::Bold);
    emphasis.setFontUnderline(true);
    BeginStyling();
    ApplyCharFormat(closingIndex, 1, emphasis);
    ApplyCharFormat(openingIndex, 1, emphasis);
    EndStyling();
}

void EF_RegEx_Search_Pattern::pDoUnboldTimerAction(QTimer *timer)
{
    if (!ColorizationIsFinished()) {
        // The run would paint the emphasis again; try once it has ended.
        if (timer)
            timer->start();
        return;
    }
    const int length = TextLength();
    QTextCharFormat plain;
    plain.setFontWeight(font().weight());
    plain.setFontUnderline(font().underline());
    BeginStyling();
    if (zOpeningBracePos < length)
        ApplyCharFormat(zOpeningBracePos, 1, plain);
    if (zClosingBracePos < length)
        ApplyCharFormat(zClosingBracePos, 1, plain);
    EndStyling();
    zClosingBracePos = 0;
    zOpeningBracePos = 0;
    zColorizer->setClosingBracePos(-1);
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
