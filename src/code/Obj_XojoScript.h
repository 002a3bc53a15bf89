#pragma once

#include <QString>
#include <functional>
#include <memory>

// A small interpreter for the value expressions that Paste Pattern From Xojo reads: string
// literals with doubled quotes, integer and decimal numbers, True and False, "+" and "&", "=" and
// "<>", unary "-", parentheses, Chr(n), EndOfLine and EndOfLine.Unix/.Macintosh/.Windows, and a
// trailing "_" that continues a line. Anything else is a compile error. It has no loops, calls
// nothing outside itself and its input is bounded, so a run always ends, in time and space in
// proportion to the source.
//
// It is used like the script interpreter it stands in for: set the source, precompile, run. A run
// prints two lines: the value's type code (2 integer, 5 double, 8 string, 11 Boolean) and its text.
// Errors arrive through the notifications with a line (1-based), a number and a message.
class Obj_XojoScript
{
public:
    static constexpr int kMaxSourceLength = 1000000;
    static constexpr int kMaxNesting = 200;

    // Compile error numbers.
    static constexpr qint64 kSyntaxError = 1;
    static constexpr qint64 kTypeMismatch = 2;
    static constexpr qint64 kUnknownIdentifier = 3;
    static constexpr qint64 kTooLong = 4;
    static constexpr qint64 kTooDeep = 5;
    // Run-time error numbers.
    static constexpr qint64 kOutOfBounds = 6;
    static constexpr qint64 kOverflow = 7;

    enum State { Idle = 0, Running = 1, Done = 2 };

    Obj_XojoScript();
    ~Obj_XojoScript();

    std::function<void(const QString &text)> print;
    std::function<void(int line, qint64 number, const QString &message)> compilerError;
    std::function<void(int line, qint64 number, const QString &message)> runtimeError;

    void SetSource(const QString &source);
    QString Source() const { return mSource; }
    // Compiles without running; each compile error is reported before it returns. The
    // optimisation level has no effect.
    void Precompile(int level);
    // Runs what the last precompile compiled (compiling first when it has not been); prints the
    // type code and the value, or reports a run-time error.
    void Run();
    State CurrentState() const { return mState; }

    struct Node;

private:
    QString mSource;
    std::unique_ptr<Node> mCompiled;
    bool mCompileFailed = false;
    State mState = Idle;
};
