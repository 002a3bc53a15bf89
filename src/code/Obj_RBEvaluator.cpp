/*
 * Turns pasted expression text into the text it stands for by compiling and running it in an
 * Obj_XojoScript owned here. EvaluateValue refuses multi-line text without continuations, then
 * works through pCompileWithValue and pRunScript. The script answers through callbacks that fill
 * zType, zResult and the error fields; ReturnResult later uses zType to retype the text. Each
 * compile clears the result and error and replaces the script, so a run belongs to the compile
 * just before it.
 */
#include "code/Obj_RBEvaluator.h"

#include "code/M_CodeQuoting.h"
#include "code/Obj_XojoScript.h"
#include "core/M_TextUtils.h"

#include <QLocale>
#include <cmath>

namespace
{

const QString kQuote = QStringLiteral("\"");
// The line end of this platform, which pasted text is normalised to.
const QString kNativeLineEnd = QStringLiteral("\n");

} // namespace

// Constructor and destructor are defined here, where Obj_XojoScript is a complete type: the header
// only forward-declares it, and the unique_ptr needs the full type to delete it.
Obj_RBEvaluator::Obj_RBEvaluator() = default;

Obj_RBEvaluator::~Obj_RBEvaluator()
{
    pDestroyRBScript();
}

QString Obj_RBEvaluator::ResultText(const QVariant &result)
{
    switch (result.typeId()) {
    case QMetaType::Bool:
        return result.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(result.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(result.toFloat(), 'g', QLocale::FloatingPointShortest);
    default:
        return result.toString();
    }
}

// ---- Hooks --------------------------------------------------------------------------------------

QString Obj_RBEvaluator::EvaluateValue(const QString &input, bool addQuotes)
{
    QString value = M_TextUtils::ReplaceLineEndings(input, kNativeLineEnd);
    QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        // No script runs for blank text, so the string type has to be set by hand.
        zType = 8;
        return value;
    }
    if (!MakeValueSafe(value))
        return QString();
    if (addQuotes) {
        if (value == kQuote) {
            zType = 8;
            return QString();
        }
        if (trimmed == kQuote) {
            // The missing quote goes on the far side of the white space, which thereby becomes the
            // text: a quote followed by two spaces evaluates to two spaces.
            if (value.startsWith(kQuote)) {
                value += kQuote;
            } else if (value.endsWith(kQuote)) {
                value.prepend(kQuote);
            } else {
                pRecordError(kErrorLoneQuote,
                             QStringLiteral("Can't interpret a single quote that is both preceded "
                                            "and followed by white space"));
                return QString();
            }
            trimmed = value.trimmed();
        }
    }
    pCompileWithValue(value);
    if (addQuotes) {
        // Only a string result ends the attempt here. The input 12 compiles as an integer (type
        // 2), so it goes on to be quoted and yields the text "12".
        if (zErrorNum == 0) {
            pRunScript();
            if (zErrorNum == 0 && zType == 8)
                return zResult;
        }
        const bool addOpening = !trimmed.startsWith(kQuote);
        const bool addClosing = !trimmed.endsWith(kQuote);
        if (addOpening)
            value.prepend(kQuote);
        if (addClosing)
            value += kQuote;
        pCompileWithValue(value);
        // A quote already at an end may belong to an inner literal. For " + "b" the added opening
        // quote gives "" + "b", which evaluates to b; the next steps try the closing end, then
        // both.
        if (zErrorNum != 0 && !addOpening)
            pCompileWithValue(kQuote + value);
        if (zErrorNum != 0 && !addClosing)
            pCompileWithValue(value + kQuote);
        if (zErrorNum != 0 && !(addOpening && addClosing)) {
            if (!addOpening)
                value.prepend(kQuote);
            if (!addClosing)
                value += kQuote;
            pCompileWithValue(value);
        }
    }
    if (zErrorNum == 0)
        pRunScript();
    return zResult;
}

void Obj_RBEvaluator::ResetState()
{
    zErrorLine = -1;
    zStage = 0;
    pCreateRBScript();
}

QString Obj_RBEvaluator::GetLineContinuationCharacter()
{
    return QStringLiteral("_");
}

void Obj_RBEvaluator::ReturnResult(QVariant &result)
{
    const QString text = result.toString();
    switch (zType) {
    case 2:
        result = QVariant(text.toLongLong());
        break;
    case 4:
        result = QVariant(text.toFloat());
        break;
    case 5:
        result = QVariant(text.toDouble());
        break;
    case 11:
        result = QVariant(text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0);
        break;
    default:
        break;
    }
}

QString Obj_RBEvaluator::GetQuoteCharacter()
{
    return kQuote;
}

bool Obj_RBEvaluator::IsValueSafe(QString &value)
{
    if (HasLineContinuation(value))
        return true;
    pRecordError(kErrorNoContinuation,
                 QStringLiteral("Multi-line values without a line-continuation character at the "
                                "end of each line cannot be evaluated."));
    return false;
}

// ---- Script host --------------------------------------------------------------------------------

void Obj_RBEvaluator::pCreateRBScript()
{
    pDestroyRBScript();
    zScript = std::make_unique<Obj_XojoScript>();
    zScript->print = [this](const QString &text) { pHandleScriptPrint(text); };
    zScript->compilerError = [this](int line, qint64 number, const QString &message) {
        pHandleScriptCompilerError(line, number, message);
    };
    zScript->runtimeError = [this](int line, qint64 number, const QString &message) {
        pHandleScriptRuntimeError(line, number, message);
    };
}

void Obj_RBEvaluator::pDestroyRBScript()
{
    zScript.reset();
}

// Must not be called from a script callback: the reset destroys the script that would be making
// the call.
void Obj_RBEvaluator::pCompileWithValue(const QString &value)
{
    pResetState();
    zScript->SetSource(value);
    zScript->Precompile(2);
}

// Our interpreter runs to its end within Run(): there is nothing to wait for.
void Obj_RBEvaluator::pRunScript()
{
    zScript->Run();
}

// A run prints the type code first and the value second, for example "8" and then "abc".
// ResetState sets zStage back to 0 for the next run.
void Obj_RBEvaluator::pHandleScriptPrint(const QString &text)
{
    if (zStage == 0) {
        zStage = 1;
        zType = qint64(std::trunc(text.toDouble()));
    } else {
        zResult = text;
    }
}

void Obj_RBEvaluator::pHandleScriptCompilerError(int line, qint64 number, const QString &message)
{
    pRecordError(number, message);
    zErrorLine = line;
}

void Obj_RBEvaluator::pHandleScriptRuntimeError(int line, qint64 number, const QString &message)
{
    pRecordError(number, message);
    zErrorLine = line;
    if (zErrorNum == 0)
        zErrorNum = -999;
}
