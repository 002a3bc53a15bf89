#pragma once

#include "code/Obj_EvaluatorBase.h"

#include <memory>

class Obj_XojoScript;

// Evaluates a pasted Xojo string expression (literals with doubled quotes joined with "+" and
// EndOfLine, continued over lines with "_") or the bare text of a pattern to the text it stands
// for. With addQuotes it repairs missing double quotes and tries again: at most five compiles and
// two runs. Each compile gets a fresh interpreter (our own expression evaluator, which never runs
// general code).
class Obj_RBEvaluator : public Obj_EvaluatorBase
{
public:
    static constexpr qint64 kErrorNoContinuation = -998;
    static constexpr qint64 kErrorLoneQuote = -999;

    Obj_RBEvaluator();
    ~Obj_RBEvaluator() override;

    // The line of the last compile or run-time error; -1 when none.
    qint64 ErrorLine() const { return zErrorLine; }
    // The type code the last run printed: 2 integer, 4 single, 5 double, 8 string, 11 Boolean.
    qint64 Type() const { return zType; }

    // The standard text of a result: a text as it is, a Boolean as "True" or "False", a number in
    // its shortest form.
    static QString ResultText(const QVariant &result);

protected:
    QString EvaluateValue(const QString &value, bool addQuotes) override;
    void ResetState() override;
    QString GetLineContinuationCharacter() override;
    void ReturnResult(QVariant &result) override;
    QString GetQuoteCharacter() override;
    bool IsValueSafe(QString &value) override;

    void pCreateRBScript();
    void pDestroyRBScript();
    void pCompileWithValue(const QString &value);
    void pRunScript();
    void pHandleScriptPrint(const QString &text);
    void pHandleScriptCompilerError(int line, qint64 number, const QString &message);
    void pHandleScriptRuntimeError(int line, qint64 number, const QString &message);

private:
    qint64 zErrorLine = -1;
    int zStage = 0;
    std::unique_ptr<Obj_XojoScript> zScript;
    qint64 zType = 0;
};
