/*
 * Runs the evaluation protocol: Evaluate clears the shared state, lets the EvaluateValue hook work
 * and keeps what it returns in zResult. Success means only that no error number was recorded on
 * the way. Result and the error getters read that same state, so they speak of the last
 * evaluation.
 */
#include "code/Obj_EvaluatorBase.h"

#include <QStringList>

Obj_EvaluatorBase::~Obj_EvaluatorBase() = default;

bool Obj_EvaluatorBase::Evaluate(const QString &value, bool addQuotes)
{
    pResetState();
    zResult = EvaluateValue(value, addQuotes);
    return !Error();
}

bool Obj_EvaluatorBase::Error() const
{
    return zErrorNum != 0;
}

qint64 Obj_EvaluatorBase::ErrorNum() const
{
    return zErrorNum;
}

QString Obj_EvaluatorBase::ErrorMsg() const
{
    return zErrorMsg;
}

QVariant Obj_EvaluatorBase::Result()
{
    if (Error())
        return QVariant();
    // The hook retypes a copy, so zResult stays text and Result can be asked again.
    QVariant result(zResult);
    ReturnResult(result);
    return result;
}

QString Obj_EvaluatorBase::QuoteCharacter()
{
    return GetQuoteCharacter();
}

bool Obj_EvaluatorBase::HasLineContinuation(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QString continuation = GetLineContinuationCharacter();
    if (continuation.isEmpty())
        return true;
    // The pair is folded first; otherwise "\r\n" would count as two breaks, and the empty line
    // between them would lack its continuation.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QStringList lines = normalized.split(QLatin1Char('\r'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // A blank line between others counts as not continued; only trailing blank ones were dropped
    // above.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).trimmed().endsWith(continuation, Qt::CaseSensitive))
            return false;
    }
    return true;
}

bool Obj_EvaluatorBase::MakeValueSafe(QString &value)
{
    return IsValueSafe(value);
}

void Obj_EvaluatorBase::pResetState()
{
    zResult.clear();
    zErrorMsg.clear();
    zErrorNum = 0;
    ResetState();
}

void Obj_EvaluatorBase::pRecordError(qint64 number, const QString &message)
{
    zErrorNum = number;
    zErrorMsg = message;
    zResult.clear();
    // Error() tests for a number other than 0, so an error recorded as 0 would pass for success.
    if (zErrorNum == 0)
        zErrorNum = -999;
    if (zErrorMsg.isEmpty())
        zErrorMsg = QStringLiteral("Unknown error.");
}

QString Obj_EvaluatorBase::EvaluateValue(const QString &, bool)
{
    return QString();
}

void Obj_EvaluatorBase::ResetState() {}

QString Obj_EvaluatorBase::GetLineContinuationCharacter()
{
    return QString();
}

void Obj_EvaluatorBase::ReturnResult(QVariant &) {}

QString Obj_EvaluatorBase::GetQuoteCharacter()
{
    return QString();
}

bool Obj_EvaluatorBase::IsValueSafe(QString &)
{
    return false;
}
