/*
 * These tests check an evaluator from the outside in: how the base class records errors and
 * results, how the evaluator built on it repairs quotes and converts types, and which expressions
 * the script language accepts. Small subclasses stand in for the hooks or reach protected steps,
 * and a helper runs a script directly and gathers what its callbacks report. A successful script
 * prints two lines, a type code and then the value as text, and the typed results depend on that
 * order. Most tests walk a table of cases, and some reuse one evaluator afterwards to show that no
 * error survives into the next evaluation.
 */
#include "code/Obj_RBEvaluator.h"
#include "code/Obj_XojoScript.h"

#include <gtest/gtest.h>

namespace
{

// One code point above U+FFFF, held as two UTF-16 units, so a case that uses it fails if a
// surrogate pair is split or counted as two characters. Its decimal value is the 128512 passed to
// Chr below.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// An evaluator without hooks, whose evaluation records the errors it is given.
class PlainEvaluator : public Obj_EvaluatorBase
{
public:
    // Replayed in order by each evaluation; an empty list makes the evaluation succeed.
    QList<std::pair<qint64, QString>> errors;
    QString continuation;
    using Obj_EvaluatorBase::pRecordError;

protected:
    // Upper-casing makes the returned text differ from the value left in zResult, so the test can
    // tell which of the two ends up as the result. The flag is ignored.
    QString EvaluateValue(const QString &value, bool) override
    {
        for (const auto &error : errors)
            pRecordError(error.first, error.second);
        zResult = value; // left by the hook; Evaluate stores the returned text instead
        return errors.isEmpty() ? value.toUpper() : QString();
    }
    QString GetLineContinuationCharacter() override { return continuation; }
};

// Overrides nothing, so it shows the base class's defaults: an evaluation succeeds with empty
// text, and a value is left as it was.
class NoHooks : public Obj_EvaluatorBase
{
};

// Reaches the script host's print notification and the result conversion.
class ProbedEvaluator : public Obj_RBEvaluator
{
public:
    // Plays the script's part by hand: the first printed line is taken as the type code and the
    // second as the value, so the two calls must keep this order. ReturnResult then converts its
    // argument in place.
    QVariant convert(const QString &typeLine, const QString &value)
    {
        Evaluate(QString(), false); // a fresh state
        pCreateRBScript();
        ResetState();
        pHandleScriptPrint(typeLine);
        pHandleScriptPrint(value);
        // Starts as the plain text, so a type code without a conversion hands back exactly that:
        // code 3 with "x" stays "x".
        QVariant result(value);
        ReturnResult(result);
        return result;
    }
};

// What one run reported. A number that is still 0 means that its error callback gave none; both
// callbacks share errorLine.
struct Printed {
    QStringList lines;
    int errorLine = 0;
    qint64 compileError = 0;
    qint64 runtimeError = 0;
};

// Runs a source on a new script. The callbacks hold p by reference, which is sound because script
// is declared after p and so is destroyed before it.
Printed run(const QString &source)
{
    Printed p;
    Obj_XojoScript script;
    script.print = [&p](const QString &text) { p.lines << text; };
    script.compilerError = [&p](int line, qint64 number, const QString &) {
        p.errorLine = line;
        p.compileError = number;
    };
    script.runtimeError = [&p](int line, qint64 number, const QString &) {
        p.errorLine = line;
        p.runtimeError = number;
    };
    script.SetSource(source);
    script.Precompile(2);
    // Called even if Precompile has reported an error, so the error cases also prove that a source
    // that does not compile prints nothing.
    script.Run();
    return p;
}

} // namespace

// Walks through the outcomes of Evaluate: defaults without hooks, success, failure, and success
// again after failure. A failure leaves an invalid QVariant rather than an old result, and the
// last recorded error is the one reported.
TEST(Obj_EvaluatorBase, Protocol)
{
    NoHooks none;
    EXPECT_TRUE(none.Evaluate("x", true));
    EXPECT_EQ(none.Result(), QVariant(QString()));
    QString value = QStringLiteral("v");
    EXPECT_FALSE(none.MakeValueSafe(value));
    EXPECT_EQ(value, "v");
    EXPECT_EQ(none.QuoteCharacter(), "");
    EXPECT_TRUE(none.HasLineContinuation("a\nb"));

    PlainEvaluator e;
    EXPECT_TRUE(e.Evaluate("abc", false));
    EXPECT_EQ(e.Result(), QVariant(QStringLiteral("ABC")));
    struct Case {
        QList<std::pair<qint64, QString>> errors;
        qint64 number;
        QString message;
    };
    // Number and message are filled in separately: 0 becomes -999 and an empty message becomes
    // "Unknown error.", so {5, ""} keeps its 5 and {0, "m"} keeps its "m".
    const Case cases[] = {
        {{{0, ""}}, -999, "Unknown error."},
        {{{5, ""}}, 5, "Unknown error."},
        {{{0, "m"}}, -999, "m"},
        {{{1, "first"}, {2, "second"}}, 2, "second"},
    };
    for (const Case &c : cases) {
        e.errors = c.errors;
        EXPECT_FALSE(e.Evaluate("abc", false));
        EXPECT_TRUE(e.Error());
        EXPECT_EQ(e.ErrorNum(), c.number);
        EXPECT_EQ(e.ErrorMsg(), c.message);
        EXPECT_FALSE(e.Result().isValid());
    }
    // The evaluator still holds error 2 and "second" from the last case, so the checks below fail
    // unless a new evaluation clears both.
    e.errors.clear();
    EXPECT_TRUE(e.Evaluate("next", false));
    EXPECT_EQ(e.ErrorNum(), 0);
    EXPECT_EQ(e.ErrorMsg(), "");
}

// A line needs the continuation character at its end when text other than white space follows on a
// later line. Blanks after the character do not count, and LF, CRLF and CR all end a line.
TEST(Obj_EvaluatorBase, HasLineContinuation)
{
    PlainEvaluator e;
    e.continuation = QStringLiteral("_");
    struct Case {
        QString text;
        bool expected;
    };
    // In "a _\n\nb" the empty second line has b after it but no character of its own, so the
    // answer is false. The quoted "a" followed only by blank lines passes, because nothing there
    // is continued.
    const Case cases[] = {
        {"", true},
        {"\"a\" + _\n\"b\"", true},
        {"\"a\" + _\r\n\"b\"", true},
        {"\"a\" + _\r\"b\"", true},
        {"\"a\" +\n\"b\"", false},
        {"one line with \" anything", true},
        {"\"a\"\n  \n\t\n", true},
        {"a _\n\nb", false},
        {"a _   \nb", true},
        {"a_\nb", true},
        {"a _\nb _\nc", true},
        {" \n\n ", true},
        {"a _X\nb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(e.HasLineContinuation(c.text), c.expected) << c.text.toStdString();
}

// With addQuotes set, missing outer quotes are supplied before the script runs; without it the
// same bare text is a syntax error. Quotes that cannot be repaired, and lines without a
// continuation, must fail with their own error numbers.
TEST(Obj_RBEvaluator, QuoteRepairAndErrors)
{
    struct Case {
        const char *name;
        QString value;
        bool addQuotes;
        bool ok;
        // Compared only when ok is true; after a failure the result has to be invalid.
        QString result;
        qint64 error;
    };
    // A doubled quote at the start counts as an escaped quote, not as an opening one: \"\"abc has
    // to be wrapped on both sides to give \"abc, since a closing quote alone would end the string
    // before abc.
    const Case cases[] = {
        {"empty", "", true, true, "", 0},
        {"white space keeps itself", "  \r\n ", true, true, "  \n ", 0},
        {"lone quote", "\"", true, true, "", 0},
        {"quote then blank", "\" ", true, true, " ", 0},
        {"blank then quote", " \"", true, true, " ", 0},
        {"quote between blanks", " \" ", true, false, "", Obj_RBEvaluator::kErrorLoneQuote},
        {"no continuation", "\"a\" +\n\"b\"", true, false, "", Obj_RBEvaluator::kErrorNoContinuation},
        {"no continuation, no quotes added", "\"a\" +\n\"b\"", false, false, "",
         Obj_RBEvaluator::kErrorNoContinuation},
        {"continued", "\"a\" + _  \n\"b\"\n\n", true, true, "ab", 0},
        {"bare pattern", "\\d+", true, true, "\\d+", 0},
        {"bare pattern without repair", "\\d+", false, false, "", Obj_XojoScript::kSyntaxError},
        {"words keep their blanks", "  a b  ", true, true, "  a b  ", 0},
        {"quote inside only", "a\"b", true, false, "", Obj_XojoScript::kSyntaxError},
        {"number", "42", true, true, "42", 0},
        {"missing closing quote", "\"abc", true, true, "abc", 0},
        {"missing opening quote", "abc\"", true, true, "abc", 0},
        {"leading doubled quote", "\"\"abc", true, true, "\"abc", 0},
        {"expression", "\"a\" + EndOfLine.Unix + \"b\"", true, true, "a\nb", 0},
        {"outside the BMP", "\"" + kSmiley + "\"", true, true, kSmiley, 0},
    };
    for (const Case &c : cases) {
        Obj_RBEvaluator e;
        EXPECT_EQ(e.Evaluate(c.value, c.addQuotes), c.ok) << c.name << ": " << e.ErrorMsg().toStdString();
        EXPECT_EQ(e.ErrorNum(), c.error) << c.name;
        if (c.ok) {
            EXPECT_EQ(e.Result(), QVariant(c.result)) << c.name;
        } else {
            EXPECT_FALSE(e.Result().isValid()) << c.name;
        }
    }
    // One evaluator serves all three calls, so the last one also shows that number and line are
    // reset, the line to -1.
    Obj_RBEvaluator e;
    EXPECT_FALSE(e.Evaluate(" \" ", true));
    EXPECT_EQ(e.ErrorMsg(),
              "Can't interpret a single quote that is both preceded and followed by white space");
    EXPECT_FALSE(e.Evaluate("a\nb", true));
    EXPECT_EQ(e.ErrorMsg(), "Multi-line values without a line-continuation character at the end of each line "
                            "cannot be evaluated.");
    // The next evaluation reports only its own outcome.
    EXPECT_TRUE(e.Evaluate("\"x\"", true));
    EXPECT_EQ(e.ErrorNum(), 0);
    EXPECT_EQ(e.ErrorLine(), -1);
}

// The type code printed by the script decides which C++ type the result holds: 2 a 64-bit integer,
// 5 a double, 8 text and 11 a Boolean. The comparisons also show that text is compared without
// regard to case.
TEST(Obj_RBEvaluator, TypeCodes)
{
    struct Case {
        QString value;
        qint64 type;
        QVariant result;
    };
    const Case cases[] = {
        {"42", 2, QVariant(qlonglong(42))},
        {"-1.5", 5, QVariant(-1.5)},
        {"True", 11, QVariant(true)},
        {"\"a\" = \"A\"", 11, QVariant(true)},
        {"\"a\" <> \"A\"", 11, QVariant(false)},
        {"\"text\"", 8, QVariant(QStringLiteral("text"))},
    };
    for (const Case &c : cases) {
        Obj_RBEvaluator e;
        ASSERT_TRUE(e.Evaluate(c.value, false)) << c.value.toStdString();
        EXPECT_EQ(e.Type(), c.type) << c.value.toStdString();
        EXPECT_EQ(e.Result(), c.result) << c.value.toStdString();
    }
    // With quotes repaired a comparison keeps its type; a number becomes its text.
    Obj_RBEvaluator e;
    ASSERT_TRUE(e.Evaluate("\"a\" = \"b\"", true));
    EXPECT_EQ(e.Result(), QVariant(false));
    EXPECT_EQ(Obj_RBEvaluator::ResultText(e.Result()), "False");
    // This source has no quotes, so with addQuotes it comes back as its own text and is not summed
    // to 3.
    ASSERT_TRUE(e.Evaluate("1 + 2", true));
    EXPECT_EQ(e.Result(), QVariant(QStringLiteral("1 + 2")));

    // Printed type lines are truncated toward zero; unknown codes leave the text.
    ProbedEvaluator probe;
    // Code 4 gives a single-precision value; 1.5 is exact in binary, so the comparison has no
    // rounding to allow for.
    EXPECT_EQ(probe.convert("4", "1.5"), QVariant(1.5f));
    EXPECT_EQ(probe.convert("2.9", "7"), QVariant(qlonglong(7)));
    EXPECT_EQ(probe.Type(), 2);
    // Truncation makes -2.9 into -2, where rounding down would give -3. No conversion belongs to
    // -2, so the text stays, yet Type still reports the code.
    EXPECT_EQ(probe.convert("-2.9", "7"), QVariant(QStringLiteral("7")));
    EXPECT_EQ(probe.Type(), -2);
    EXPECT_EQ(probe.convert("3", "x"), QVariant(QStringLiteral("x")));
}

TEST(Obj_XojoScript, Expressions)
{
    struct Case {
        QString source;
        QString type, text;
    };
    // An integer mixed with a double gives a double, and 2e3 is a double even though it prints as
    // 2000. Chr(65279) is U+FEFF, which must come through as a character and not be dropped as a
    // byte order mark. EndOfLine without a suffix is CRLF here.
    const Case cases[] = {
        {"\"a\" + \"b\"", "8", "ab"},
        {"\"a\" & \"b\"", "8", "ab"},
        {"\"say \"\"hi\"\"\"", "8", "say \"hi\""},
        {"1 + 2", "2", "3"},
        {"1.5 + 1", "5", "2.5"},
        {"2e3", "5", "2000"},
        {"-3", "2", "-3"},
        {"(1 + 2) = 3", "11", "True"},
        {"\"A\" <> \"a\"", "11", "False"},
        {"TRUE = false", "11", "False"},
        {"Chr(65) + chr( 10 ) + Chr(128512) + Chr(65279)", "8",
         QStringLiteral("A\n") + kSmiley + QChar(0xFEFF)},
        {"EndOfLine + EndOfLine.Unix + endofline.macintosh + EndOfLine.Windows()", "8", "\r\n\n\r\r\n"},
        {"\"a\" + _\n  \"b\" _\r\n+ \"c\"", "8", "abc"},
        {"\"x\"\n\n", "8", "x"},
    };
    for (const Case &c : cases) {
        const Printed p = run(c.source);
        EXPECT_EQ(p.compileError + p.runtimeError, 0) << c.source.toStdString();
        EXPECT_EQ(p.lines, QStringList({c.type, c.text})) << c.source.toStdString();
    }
}

// Everything outside the small language is a compile error; nothing runs.
TEST(Obj_XojoScript, Errors)
{
    struct Case {
        QString source;
        qint64 compile, runtime;
        int line;
    };
    const Case cases[] = {
        {"\"a\" + 1", Obj_XojoScript::kTypeMismatch, 0, 1},
        {"1 & 2", Obj_XojoScript::kTypeMismatch, 0, 1},
        {"True + 1", Obj_XojoScript::kTypeMismatch, 0, 1},
        {"\"a\" = 1", Obj_XojoScript::kTypeMismatch, 0, 1},
        {"-\"a\"", Obj_XojoScript::kTypeMismatch, 0, 1},
        {"Shell.Execute(\"rm -rf ~\")", Obj_XojoScript::kUnknownIdentifier, 0, 1},
        {"EndOfLine.Beos", Obj_XojoScript::kUnknownIdentifier, 0, 1},
        {"\"a\" + _\nfoo", Obj_XojoScript::kUnknownIdentifier, 0, 2},
        {"\"a\" _ \"b\"", Obj_XojoScript::kSyntaxError, 0, 1},
        {"\"a\" +\n\"b\"", Obj_XojoScript::kSyntaxError, 0, 1},
        {"\"abc", Obj_XojoScript::kSyntaxError, 0, 1},
        {"\"a\n\"", Obj_XojoScript::kSyntaxError, 0, 1},
        {"99999999999999999999", Obj_XojoScript::kSyntaxError, 0, 1},
        {"(1", Obj_XojoScript::kSyntaxError, 0, 1},
        {"1 < 2", Obj_XojoScript::kSyntaxError, 0, 1},
        {"// comment", Obj_XojoScript::kSyntaxError, 0, 1},
        {"", Obj_XojoScript::kSyntaxError, 0, 1},
        {"Chr(-1)", 0, Obj_XojoScript::kOutOfBounds, 1},
        {"Chr(55296)", 0, Obj_XojoScript::kOutOfBounds, 1},
        {"Chr(1114112)", 0, Obj_XojoScript::kOutOfBounds, 1},
        {"9223372036854775807 + 1", 0, Obj_XojoScript::kOverflow, 1},
        {"-(-9223372036854775807 - 1)", Obj_XojoScript::kSyntaxError, 0, 1},
    };
    for (const Case &c : cases) {
        const Printed p = run(c.source);
        EXPECT_EQ(p.compileError, c.compile) << c.source.toStdString();
        EXPECT_EQ(p.runtimeError, c.runtime) << c.source.toStdString();
        EXPECT_EQ(p.errorLine, c.line) << c.source.toStdString();
        if (c.compile || c.runtime) {
            EXPECT_TRUE(p.lines.isEmpty()) << c.source.toStdString();
        }
    }
}

// Input size and nesting are bounded; long chains do not deepen the recursion.
TEST(Obj_XojoScript, Bounds)
{
    // Exactly kMaxNesting pairs are still accepted; the extra pair added below is the first to be
    // refused.
    const QString deep = QString(Obj_XojoScript::kMaxNesting, QLatin1Char('(')) + "1" +
                         QString(Obj_XojoScript::kMaxNesting, QLatin1Char(')'));
    EXPECT_EQ(run(deep).lines, QStringList({"2", "1"}));
    EXPECT_EQ(run("(" + deep + ")").compileError, Obj_XojoScript::kTooDeep);
    // Signs in a row count against the same limit as parentheses.
    EXPECT_EQ(run(QString(Obj_XojoScript::kMaxNesting + 1, QLatin1Char('-')) + "1").compileError,
              Obj_XojoScript::kTooDeep);

    QStringList terms;
    for (int k = 0; k < 100000; ++k)
        terms << QStringLiteral("\"ab\"");
    const Printed chain = run(terms.join(" + _\n"));
    // Stops the test here if the run failed, since lines[1] would then be out of range. 100000
    // terms of two characters give the 200000 expected.
    ASSERT_EQ(chain.lines.size(), 2);
    EXPECT_EQ(chain.lines[1].size(), 200000);

    // The two quotes count too, so this source is two characters over the limit.
    EXPECT_EQ(run("\"" + QString(Obj_XojoScript::kMaxSourceLength, QLatin1Char('x')) + "\"").compileError,
              Obj_XojoScript::kTooLong);
}
