#pragma once

#include <QString>
#include <QVariant>

// The base of the code-literal evaluators: takes the source text of a value expression, works out
// its value and reports it, or an error (a number and a message). It fixes the protocol; a
// subclass supplies the language through the protected hooks, whose defaults are what an
// evaluator without that hook gets.
class Obj_EvaluatorBase
{
public:
    virtual ~Obj_EvaluatorBase();

    // Resets, evaluates through EvaluateValue and answers whether no error was recorded.
    virtual bool Evaluate(const QString &value, bool addQuotes);
    virtual bool Error() const;
    virtual qint64 ErrorNum() const;
    virtual QString ErrorMsg() const;
    // The value of the last evaluation: a text variant the subclass may retype; invalid after an
    // error.
    virtual QVariant Result();
    virtual QString QuoteCharacter();
    // Whether every line break of the text is continued (the text is one logical line): every
    // line but the last non-blank one ends, after trimming, with the continuation text.
    virtual bool HasLineContinuation(const QString &text);
    virtual bool MakeValueSafe(QString &value);

protected:
    virtual void pResetState();
    // The last recorded error stands; a number 0 becomes -999, an empty message "Unknown error.".
    virtual void pRecordError(qint64 number, const QString &message);

    // Hooks.
    virtual QString EvaluateValue(const QString &value, bool addQuotes);
    virtual void ResetState();
    virtual QString GetLineContinuationCharacter();
    virtual void ReturnResult(QVariant &result);
    virtual QString GetQuoteCharacter();
    virtual bool IsValueSafe(QString &value);

    QString zResult;
    qint64 zErrorNum = 0;
    QString zErrorMsg;
};
