/*
 * Evaluates one small expression of strings, numbers and Booleans in three passes. Lexer cuts the
 * source into tokens, Parser builds a tree of typed nodes and rejects operands that do not go
 * together, and evaluate folds the tree into a Value. Precompile does the first two passes and Run
 * the last, compiling first if that has not been done. Errors travel as a thrown Failure, which
 * Precompile or Run catches and hands to the compilerError or runtimeError callback. A successful
 * run calls print twice, with the type code and then with the value as text.
 */
#include "code/Obj_XojoScript.h"

#include <QList>
#include <QLocale>
#include <limits>
#include <optional>
#include <vector>

namespace
{

// Run prints these numbers, and Obj_RBEvaluator switches on them to retype the result, so the two
// must change together.
enum class Type { Integer = 2, Double = 5, String = 8, Boolean = 11 };

// The type says which one of i, d, s and b counts; the others keep their defaults.
struct Value {
    Type type = Type::String;
    qint64 i = 0;
    double d = 0;
    QString s;
    bool b = false;

    // For numeric values only. Integers beyond 2^53 may be rounded here, which is why integer
    // pairs are compared and added without it.
    double number() const { return type == Type::Integer ? double(i) : d; }
};

bool isNumeric(Type t)
{
    return t == Type::Integer || t == Type::Double;
}

// A compile or run-time error on its way out of the recursion.
struct Failure {
    int line;
    qint64 number;
    QString message;
};

struct Token {
    enum Kind { String, Integer, Double, Identifier, Operator, End } kind = End;
    QString text; // the literal's value, the identifier, or the operator ("<>" for not equal)
    qint64 integer = 0;
    double real = 0;
    int line = 1;
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// ASCII only: an accented letter outside a string literal is an unexpected character to the lexer.
bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

class Lexer
{
public:
    explicit Lexer(const QString &source) : s(source) {}

    // The list always closes with an End token carrying the last line reached; the parser relies
    // on it to look at the current token without a bounds check.
    QList<Token> tokens()
    {
        QList<Token> out;
        for (;;) {
            skipSpace();
            Token t;
            // Taken after the white space is skipped, so that a token behind a continuation bears
            // its own line.
            t.line = line;
            if (i >= s.size()) {
                out << t;
                return out;
            }
            const QChar c = s.at(i);
            if (c == QLatin1Char('"'))
                readString(t);
            else if (isDigit(c))
                readNumber(t);
            else if (isLetter(c))
                readIdentifier(t);
            else if (c == QLatin1Char('<') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('>')) {
                t.kind = Token::Operator;
                t.text = QStringLiteral("<>");
                i += 2;
            } else if (QStringLiteral("+&=()-.").contains(c)) {
                t.kind = Token::Operator;
                t.text = c;
                ++i;
            } else {
                throw Failure{line, Obj_XojoScript::kSyntaxError,
                              QStringLiteral("Syntax error: unexpected character \"%1\".").arg(c)};
            }
            out << t;
        }
    }

private:
    // Expects i to be at a line end. "\r\n" is passed as one, or the line numbers in errors would
    // run ahead.
    void skipLineEnd()
    {
        if (s.at(i) == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
            ++i;
        ++i;
        ++line;
    }

    // Blanks, continued line ends, and line ends followed by nothing but white space.
    void skipSpace()
    {
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (isBlank(c)) {
                ++i;
            } else if (c == QLatin1Char('_')) {
                // Blanks may follow the underscore, and it may also be the last thing in the
                // source; anything else behind it is an error.
                qsizetype k = i + 1;
                while (k < s.size() && isBlank(s.at(k)))
                    ++k;
                if (k < s.size() && !isLineEnd(s.at(k)))
                    throw Failure{line, Obj_XojoScript::kSyntaxError,
                                  QStringLiteral("Syntax error: \"_\" must end its line.")};
                i = k;
                if (i < s.size())
                    skipLineEnd();
            } else if (isLineEnd(c)) {
                // Looks ahead before moving: with only white space left the source is at its end,
                // otherwise the line just finished lacked its "_". The line counter has not
                // advanced yet, so the error names that line.
                qsizetype k = i;
                while (k < s.size() && (isBlank(s.at(k)) || isLineEnd(s.at(k))))
                    ++k;
                if (k < s.size())
                    throw Failure{line, Obj_XojoScript::kSyntaxError,
                                  QStringLiteral("Syntax error: a line that goes on must end with \"_\".")};
                i = k;
            } else {
                return;
            }
        }
    }

    // A doubled quote stands for one quote character: "a""b" gives a"b, and "" gives an empty
    // text. A literal cannot run over a line end.
    void readString(Token &t)
    {
        t.kind = Token::String;
        ++i;
        for (;;) {
            if (i >= s.size() || isLineEnd(s.at(i)))
                throw Failure{line, Obj_XojoScript::kSyntaxError,
                              QStringLiteral("Syntax error: the string literal has no closing quote.")};
            const QChar c = s.at(i++);
            if (c != QLatin1Char('"')) {
                t.text += c;
            } else if (i < s.size() && s.at(i) == QLatin1Char('"')) {
                t.text += c;
                ++i;
            } else {
                return;
            }
        }
    }

    void readNumber(Token &t)
    {
        const qsizetype start = i;
        while (i < s.size() && isDigit(s.at(i)))
            ++i;
        bool real = false;
        // The point belongs to the number only when a digit follows. In "5." the number is 5, and
        // the point becomes an operator token that the parser refuses.
        if (i + 1 < s.size() && s.at(i) == QLatin1Char('.') && isDigit(s.at(i + 1))) {
            real = true;
            ++i;
            while (i < s.size() && isDigit(s.at(i)))
                ++i;
        }
        if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
            // k tries out the exponent while i stays put, so "2e" is read as the integer 2
            // followed by the name e, whereas "2e3" is the double 2000.
            qsizetype k = i + 1;
            if (k < s.size() && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                ++k;
            if (k < s.size() && isDigit(s.at(k))) {
                real = true;
                i = k;
                while (i < s.size() && isDigit(s.at(i)))
                    ++i;
            }
        }
        const QString digits = s.mid(start, i - start);
        bool ok = false;
        if (real) {
            t.kind = Token::Double;
            t.real = digits.toDouble(&ok);
        } else {
            t.kind = Token::Integer;
            t.integer = digits.toLongLong(&ok);
        }
        // Refuses integers above 9223372036854775807 and doubles such as 1e400. The sign is a
        // separate token, so the lowest qint64 cannot be written as a literal either.
        if (!ok)
            throw Failure{line, Obj_XojoScript::kSyntaxError,
                          QStringLiteral("Syntax error: number out of range.")};
    }

    // An underscore touching a name becomes part of it, so a continuation after EndOfLine needs a
    // blank in front.
    void readIdentifier(Token &t)
    {
        const qsizetype start = i;
        while (i < s.size() && (isLetter(s.at(i)) || isDigit(s.at(i)) || s.at(i) == QLatin1Char('_')))
            ++i;
        t.kind = Token::Identifier;
        t.text = s.mid(start, i - start);
    }

    const QString &s;
    qsizetype i = 0;
    int line = 1;
};

} // namespace

// A typed expression: a literal, Chr(n), a negation, or a chain of one precedence level whose
// operands are evaluated in a loop, so long chains never deepen the recursion.
struct Obj_XojoScript::Node {
    // A Literal has no operands, Chr and Negate have exactly one, and a Chain has at least two.
    enum Kind { Literal, Chr, Negate, Chain } kind = Literal;
    Type type = Type::String;
    Value literal;
    int line = 1;
    std::vector<std::unique_ptr<Node>> operands;
    // operators[k] stands between operands[k] and operands[k + 1], so there is one fewer of them.
    std::vector<QString> operators; // between operands
};

namespace
{

using Node = Obj_XojoScript::Node;

// Recursive descent with one method per precedence level: comparison, then concatenation, then
// unary and primary. It keeps a reference to the token list, which must outlive it.
class Parser
{
public:
    explicit Parser(const QList<Token> &tokens) : t(tokens) {}

    std::unique_ptr<Node> parse()
    {
        std::unique_ptr<Node> root = comparison();
        // A complete expression may still leave tokens over, as in "a" "b" without an operator;
        // that is an error rather than a shorter result.
        if (peek().kind != Token::End)
            fail(Obj_XojoScript::kSyntaxError,
                 QStringLiteral("Syntax error: unexpected \"%1\".").arg(describe(peek())));
        return root;
    }

private:
    const Token &peek() const { return t.at(pos); }
    const Token &next() { return t.at(pos++); }
    bool isOperator(const char *op) const
    {
        return peek().kind == Token::Operator && peek().text == QLatin1String(op);
    }

    static QString describe(const Token &token)
    {
        return token.kind == Token::End ? QStringLiteral("end of line") : token.text;
    }

    [[noreturn]] void fail(qint64 number, const QString &message) const
    {
        throw Failure{peek().line, number, message};
    }

    [[noreturn]] void mismatch(int line) const
    {
        throw Failure{line, Obj_XojoScript::kTypeMismatch, QStringLiteral("Type mismatch.")};
    }

    // The type of "running op operand", or nothing when they do not go together.
    using TypeRule = std::optional<Type> (*)(Type running, const QString &op, Type operand);

    // Strings go with strings, Booleans with Booleans and numbers with numbers. The result is
    // Boolean, so 1 = 2 = False reads as (1 = 2) = False and gives True.
    static std::optional<Type> compared(Type running, const QString &, Type operand)
    {
        if (running == operand || (isNumeric(running) && isNumeric(operand)))
            return Type::Boolean;
        return std::nullopt;
    }

    // Both operators join strings, but only "+" adds numbers: 1 + 2.5 is a Double, while 1 & 2 and
    // "a" + 1 are type mismatches.
    static std::optional<Type> joined(Type running, const QString &op, Type operand)
    {
        if (running == Type::String && operand == Type::String)
            return Type::String;
        if (op == QLatin1String("+") && isNumeric(running) && isNumeric(operand))
            return running == Type::Integer && operand == Type::Integer ? Type::Integer : Type::Double;
        return std::nullopt;
    }

    // One precedence level: operands separated by its two operators, kept in one node.
    std::unique_ptr<Node> chain(std::unique_ptr<Node> (Parser::*operand)(), const char *op1, const char *op2,
                                TypeRule rule)
    {
        std::unique_ptr<Node> first = (this->*operand)();
        // A lone operand is passed up unwrapped, which keeps the tree flat and guarantees that a
        // Chain has a second operand.
        if (!isOperator(op1) && !isOperator(op2))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::Chain;
        // Errors found while evaluating the chain are reported at the line of its first operand.
        node->line = first->line;
        node->type = first->type;
        node->operands.push_back(std::move(first));
        while (isOperator(op1) || isOperator(op2)) {
            // Has to come before the local variable next, which hides the method for the rest of
            // the loop body.
            const Token op = next();
            std::unique_ptr<Node> next = (this->*operand)();
            // Folds the types from left to right, just as evaluate folds the values, so evaluate
            // can rely on matching operands and checks nothing itself.
            const std::optional<Type> type = rule(node->type, op.text, next->type);
            if (!type)
                mismatch(op.line);
            node->type = *type;
            node->operators.push_back(op.text);
            node->operands.push_back(std::move(next));
        }
        return node;
    }

    // Comparison binds loosest: "a" + "b" = "ab" joins first and then compares, giving True.
    std::unique_ptr<Node> comparison() { return chain(&Parser::concatenation, "=", "<>", compared); }
    std::unique_ptr<Node> concatenation() { return chain(&Parser::unary, "+", "&", joined); }

    // Minus exists only as a sign. 5 + -3 gives 2, but in 5 - 3 the minus is left over after the 5
    // and parse() refuses it.
    std::unique_ptr<Node> unary()
    {
        if (!isOperator("-"))
            return primary();
        const Token op = next();
        enter();
        std::unique_ptr<Node> operand = unary();
        leave();
        if (!isNumeric(operand->type))
            mismatch(op.line);
        auto node = std::make_unique<Node>();
        node->kind = Node::Negate;
        node->type = operand->type;
        node->line = op.line;
        node->operands.push_back(std::move(operand));
        return node;
    }

    std::unique_ptr<Node> literal(const Token &token, Value value)
    {
        auto node = std::make_unique<Node>();
        node->type = value.type;
        node->literal = std::move(value);
        node->line = token.line;
        return node;
    }

    std::unique_ptr<Node> primary()
    {
        const Token token = next();
        switch (token.kind) {
        case Token::String:
            return literal(token, Value{Type::String, 0, 0, token.text, false});
        case Token::Integer:
            return literal(token, Value{Type::Integer, token.integer, 0, {}, false});
        case Token::Double:
            return literal(token, Value{Type::Double, 0, token.real, {}, false});
        case Token::Identifier:
            return identifier(token);
        case Token::Operator:
            if (token.text == QLatin1String("(")) {
                enter();
                std::unique_ptr<Node> inner = comparison();
                leave();
                expect(")");
                return inner;
            }
            break;
        case Token::End:
            break;
        }
        // Steps back so that fail() reports the line of the offending token. After an End token,
        // pos would otherwise lie past the list and peek() would fail.
        --pos;
        fail(Obj_XojoScript::kSyntaxError,
             QStringLiteral("Syntax error: unexpected \"%1\".").arg(describe(token)));
    }

    std::unique_ptr<Node> identifier(const Token &token)
    {
        // Names are matched without regard to case.
        const QString name = token.text.toLower();
        if (name == QLatin1String("true") || name == QLatin1String("false"))
            return literal(token, Value{Type::Boolean, 0, 0, {}, name == QLatin1String("true")});
        if (name == QLatin1String("endofline")) {
            // Plain EndOfLine means the same as EndOfLine.Windows, whatever the platform.
            QString text = QStringLiteral("\r\n");
            if (isOperator(".")) {
                next();
                // This may take the End token, after which peek() has nothing to look at; the
                // error below therefore uses member's line instead of going through fail().
                const Token member = next();
                const QString which = member.kind == Token::Identifier ? member.text.toLower() : QString();
                if (which == QLatin1String("unix"))
                    text = QStringLiteral("\n");
                else if (which == QLatin1String("macintosh"))
                    text = QStringLiteral("\r");
                else if (which != QLatin1String("windows"))
                    throw Failure{member.line, Obj_XojoScript::kUnknownIdentifier,
                                  QStringLiteral("EndOfLine has no member \"%1\".").arg(describe(member))};
                skipEmptyParentheses();
            }
            return literal(token, Value{Type::String, 0, 0, text, false});
        }
        if (name == QLatin1String("chr")) {
            expect("(");
            enter();
            std::unique_ptr<Node> argument = comparison();
            leave();
            expect(")");
            // Only the argument's type is known at this point; whether its value is a valid code
            // point is checked in evaluate.
            if (!isNumeric(argument->type))
                mismatch(token.line);
            auto node = std::make_unique<Node>();
            node->kind = Node::Chr;
            node->type = Type::String;
            node->line = token.line;
            node->operands.push_back(std::move(argument));
            return node;
        }
        throw Failure{token.line, Obj_XojoScript::kUnknownIdentifier,
                      QStringLiteral("This item does not exist: %1").arg(token.text)};
    }

    void skipEmptyParentheses()
    {
        // Accepts EndOfLine.Unix() as well as EndOfLine.Unix. Parentheses with something inside
        // are left in place and end in a syntax error.
        if (isOperator("(") && pos + 1 < t.size() && t.at(pos + 1).kind == Token::Operator &&
            t.at(pos + 1).text == QLatin1String(")"))
            pos += 2;
    }

    void expect(const char *op)
    {
        if (!isOperator(op))
            fail(Obj_XojoScript::kSyntaxError, QStringLiteral("Syntax error: \"%1\" expected, found \"%2\".")
                                                   .arg(QLatin1String(op), describe(peek())));
        next();
    }

    // Counts open parentheses, signs and Chr arguments, the constructs that recurse. The limit
    // protects the stack here and again in evaluate, which descends the same tree. No cleanup is
    // needed after a failure, since the parser is then dropped.
    void enter()
    {
        if (++depth > Obj_XojoScript::kMaxNesting)
            fail(Obj_XojoScript::kTooDeep, QStringLiteral("The expression is nested too deeply."));
    }
    void leave() { --depth; }

    const QList<Token> &t;
    qsizetype pos = 0;
    int depth = 0;
};

[[noreturn]] void overflow(int line)
{
    throw Failure{line, Obj_XojoScript::kOverflow, QStringLiteral("The number is out of range.")};
}

// Expects a tree built by Parser, whose type checks it does not repeat.
Value evaluate(const Node &node)
{
    switch (node.kind) {
    case Node::Literal:
        return node.literal;
    case Node::Negate: {
        Value v = evaluate(*node.operands.front());
        if (v.type == Type::Integer) {
            // The lowest qint64 has no positive counterpart. It can arise from a sum, as in
            // -(-9223372036854775807 + -1).
            if (v.i == std::numeric_limits<qint64>::min())
                overflow(node.line);
            v.i = -v.i;
        } else {
            v.d = -v.d;
        }
        return v;
    }
    case Node::Chr: {
        const Value v = evaluate(*node.operands.front());
        const double code = v.type == Type::Integer ? double(v.i) : v.d;
        // Must precede the cast, which is undefined for values out of range. Written as a negation
        // it also refuses NaN, which infinite sums can produce. The bound is below 0xE000, not up
        // to 0xDFFF, because 57343.5 would be cut to a surrogate. Other fractions are simply
        // dropped: Chr(65.9) is A.
        if (!(code >= 0 && code <= 0x10FFFF) || (code >= 0xD800 && code < 0xE000))
            throw Failure{
                node.line, Obj_XojoScript::kOutOfBounds,
                QStringLiteral("Chr takes a code point from 0 to &h10FFFF outside the surrogates.")};
        const char32_t c = char32_t(code);
        Value out;
        // QString holds UTF-16, so a code point above 0xFFFF takes two units: 128512 becomes
        // 0xD83D and 0xDE00.
        if (QChar::requiresSurrogates(c)) {
            const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
            out.s = QString(pair, 2);
        } else
            out.s = QString(QChar(char16_t(c)));
        return out;
    }
    case Node::Chain:
        break;
    }
    Value running = evaluate(*node.operands.front());
    for (size_t k = 1; k < node.operands.size(); ++k) {
        const Value operand = evaluate(*node.operands[k]);
        const QString &op = node.operators[k - 1];
        if (op == QLatin1String("=") || op == QLatin1String("<>")) {
            bool equal;
            // Text is compared without regard to case, so "Abc" = "aBC" is True. Two integers are
            // compared as such, because 9007199254740993 and 9007199254740992 would be equal as
            // doubles.
            if (running.type == Type::String)
                equal = running.s.compare(operand.s, Qt::CaseInsensitive) == 0;
            else if (running.type == Type::Boolean)
                equal = running.b == operand.b;
            else if (running.type == Type::Integer && operand.type == Type::Integer)
                equal = running.i == operand.i;
            else
                equal = running.number() == operand.number();
            running = Value{Type::Boolean, 0, 0, {}, op == QLatin1String("=") ? equal : !equal};
        } else if (running.type == Type::String) {
            running.s += operand.s;
        } else if (running.type == Type::Integer && operand.type == Type::Integer) {
            // Signed overflow is undefined in C++, so the builtin detects it: 9223372036854775807
            // + 1 is reported as an error. Sums of doubles go to infinity instead.
            if (__builtin_add_overflow(running.i, operand.i, &running.i))
                overflow(node.line);
        } else {
            running = Value{Type::Double, 0, running.number() + operand.number(), {}, false};
        }
    }
    return running;
}

QString textOf(const Value &v)
{
    switch (v.type) {
    case Type::Integer:
        return QString::number(v.i);
    case Type::Double:
        // The shortest digits that read back as the same double, so no precision is lost when the
        // text is converted again.
        return QString::number(v.d, 'g', QLocale::FloatingPointShortest);
    case Type::Boolean:
        return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case Type::String:
        break;
    }
    return v.s;
}

} // namespace

Obj_XojoScript::Obj_XojoScript() = default;
Obj_XojoScript::~Obj_XojoScript() = default;

// Drops the old tree and the failure mark, so that Run cannot answer for the previous source.
void Obj_XojoScript::SetSource(const QString &source)
{
    mSource = source;
    mCompiled.reset();
    mCompileFailed = false;
}

// The argument has no effect. A failure leaves no tree and sets mCompileFailed, which keeps Run
// from compiling again and reporting the same error twice.
void Obj_XojoScript::Precompile(int)
{
    mCompiled.reset();
    mCompileFailed = false;
    try {
        if (mSource.size() > kMaxSourceLength)
            throw Failure{1, kTooLong, QStringLiteral("The expression is too long to evaluate.")};
        // The whole source is cut into tokens before parsing starts, so an unclosed quote at the
        // end is reported ahead of an unknown name at the beginning.
        const QList<Token> tokens = Lexer(mSource).tokens();
        mCompiled = Parser(tokens).parse();
    } catch (const Failure &failure) {
        mCompileFailed = true;
        if (compilerError)
            compilerError(failure.line, failure.number, failure.message);
    }
}

void Obj_XojoScript::Run()
{
    if (!mCompiled && !mCompileFailed)
        Precompile(0);
    if (!mCompiled)
        return;
    mState = Running;
    try {
        // Evaluation finishes before the first print, so a run-time error is never preceded by a
        // type code.
        const Value value = evaluate(*mCompiled);
        if (print) {
            print(QString::number(int(value.type)));
            print(textOf(value));
        }
    } catch (const Failure &failure) {
        if (runtimeError)
            runtimeError(failure.line, failure.number, failure.message);
    }
    // Reached after a run-time error too. It touches the object once the callbacks have returned,
    // so no callback may destroy the script.
    mState = Done;
}
