#include "code/M_ReplacementTranslation.h"

#include "core/M_Escaping.h"
#include "platform/Utf8.h"

#include <algorithm>

#include <functional>
#include <optional>

namespace M_ReplacementTranslation
{

namespace
{

bool isDigit(uint c)
{
    return c >= '0' && c <= '9';
}

bool isHex(uint c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int value(const QList<uint> &c, qsizetype from, qsizetype to, int base)
{
    long long v = 0;
    for (qsizetype d = from; d < to; ++d) {
        const uint digit = isDigit(c[d]) ? c[d] - '0' : (c[d] | 0x20) - 'a' + 10;
        v = qMin<long long>(v * base + digit, 0x10FFFF);
    }
    return int(v);
}

QString hex(uint code, int digits)
{
    return QStringLiteral("%1").arg(code, digits, 16, QLatin1Char('0')).toUpper();
}

// Collects the pieces as the engine does: it reads its translation as one text, in which a
// backslash the translation copies alone pairs with what follows it (with a backslash as one
// backslash, with digits as a group), so "\$1" gives a backslash and the text "1".
class Reader
{
public:
    std::vector<Piece> pieces;

    void text(const QString &chars)
    {
        if (!pieces.empty() && pieces.back().kind == Piece::Text)
            pieces.back().text += chars;
        else
            pieces.push_back({Piece::Text, chars, 0});
    }

    // A text in the engine's notation (a backslash escapes the next character).
    void notation(const QString &chars)
    {
        for (qsizetype j = 0; j < chars.size(); ++j) {
            const QChar c = chars.at(j);
            if (!lone) {
                if (c == QLatin1Char('\\'))
                    lone = true;
                else
                    text(QString(c));
                continue;
            }
            lone = false;
            if (c.isDigit() && c.unicode() < 0x80) {
                int number = 0;
                for (; j < chars.size() && chars.at(j).unicode() >= '0' && chars.at(j).unicode() <= '9'; ++j)
                    number = qMin(number * 10 + (chars.at(j).unicode() - '0'), 1 << 20);
                --j;
                pieces.push_back({Piece::Group, QString(), number});
            } else {
                text(QStringLiteral("\\"));
                if (c != QLatin1Char('\\'))
                    text(QString(c));
            }
        }
    }

    // A character code: a backslash is written as two.
    void character(uint code) { notation(code == '\\' ? QStringLiteral("\\\\") : Utf8::fromCodePoint(code)); }

    void group(int number)
    {
        if (lone)
            notation(QStringLiteral("\\") + QString::number(number));
        else
            pieces.push_back({Piece::Group, QString(), number});
    }

    // A \N that a match may or may not reach. Never after a lone backslash: one pairs with the
    // character after it, which is no digit.
    void groupIfReached(int number, uint code)
    {
        pieces.push_back({Piece::GroupIfReached, Utf8::fromCodePoint(code), number});
    }

    // The text around the match is copied as it is, also after a lone backslash.
    void around(Piece::Kind kind)
    {
        if (lone) {
            text(QStringLiteral("\\"));
            lone = false;
        }
        pieces.push_back({kind, QString(), 0});
    }

    void finish()
    {
        if (lone)
            text(QStringLiteral("\\"));
        lone = false;
    }

private:
    bool lone = false;
};

// A string of the language cannot say what a \N is match by match; the Code item's call can.
QString perMatchLimit(const QString &string, const QString &call)
{
    return string +
           QStringLiteral(" has no \\N that is group N where the match took part in it or a later group "
                          "and a character otherwise (the Code item does it with ") +
           call + QStringLiteral(").");
}

void addLimit(QStringList &limits, const QString &sentence)
{
    if (!limits.contains(sentence))
        limits << sentence;
}

// A piece of text, escaped for the body of a double-quoted string of JavaScript or Ruby.
QString doubleQuoted(const QString &text, bool ruby)
{
    QString out;
    for (const uint c : text.toUcs4()) {
        switch (c) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '#':
            // Ruby interpolates "#{", "#@" and "#$".
            out += ruby ? QStringLiteral("\\#") : QStringLiteral("#");
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                out += QStringLiteral("\\x") + hex(c, 2);
            else if (c == 0x2028 || c == 0x2029)
                out += ruby ? QStringLiteral("\\u{") + hex(c, 4) + QLatin1Char('}')
                            : QStringLiteral("\\u") + hex(c, 4);
            else
                out += Utf8::fromCodePoint(c);
        }
    }
    return out;
}

bool startsWithDigit(const std::vector<Piece> &pieces, size_t i)
{
    return i < pieces.size() && pieces[i].kind == Piece::Text && !pieces[i].text.isEmpty() &&
           pieces[i].text.at(0).isDigit() && pieces[i].text.at(0).unicode() < 0x80;
}

} // namespace

std::vector<Piece> Read(const QString &replacement, const Context &context)
{
    const QList<uint> c = replacement.toUcs4();
    const qsizetype k = c.size();
    Reader r;
    qsizetype i = 0;
    while (i < k) {
        const uint ch = c[i];
        const uint n = i + 1 < k ? c[i + 1] : 0;
        if (ch != '\\' && ch != '$') {
            r.notation(Utf8::fromCodePoint(ch));
            i += 1;
        } else if (ch == '$') {
            if (n == '`') {
                r.around(Piece::Before);
                i += 2;
            } else if (n == '\'') {
                r.around(Piece::After);
                i += 2;
            } else if (n == '&') {
                r.group(0);
                i += 2;
            } else if (isDigit(n)) {
                qsizetype j = i + 1;
                while (j < k && isDigit(c[j]))
                    ++j;
                r.group(value(c, i + 1, j, 10));
                i = j;
            } else {
                r.notation(QStringLiteral("$"));
                i += 1;
            }
        } else if (n == '\\') {
            r.notation(QStringLiteral("\\\\"));
            i += 2;
        } else if (n == 'f') {
            r.notation(QStringLiteral("\f"));
            i += 2;
        } else if (n == 'n') {
            r.notation(context.newlineIsCR ? QStringLiteral("\r") : QStringLiteral("\n"));
            i += 2;
        } else if (n == 'c' && i + 2 < k) {
            // Below '@' the subtraction would give a negative code; the engine flips the bit.
            const uint a = c[i + 2];
            r.character(a >= 64 ? a - 64 : a ^ 64);
            i += 3;
        } else if (n == 'x' && i + 2 < k && isHex(c[i + 2])) {
            const qsizetype digits = i + 3 < k && isHex(c[i + 3]) ? 2 : 1;
            r.character(uint(value(c, i + 2, i + 2 + digits, 16)));
            i += 2 + digits;
        } else if (isDigit(n)) {
            qsizetype j = i + 1;
            while (j < k && j < i + 4 && isDigit(c[j]))
                ++j;
            // The engine's count is 1 + the highest group the match took part in.
            const int decimal = value(c, i + 1, j, 10);
            const uint octal = uint(value(c, i + 1, j, 8)); // an 8 or a 9 counts as its value
            const bool twoDigits = j - i - 1 <= 2;
            if (twoDigits && decimal <= context.reached)
                r.group(decimal);
            else if (twoDigits && decimal <= context.groups)
                r.groupIfReached(decimal, octal);
            else
                r.character(octal);
            i = j;
        } else {
            r.notation(QStringLiteral("\\"));
            i += 1;
        }
    }
    r.finish();
    // A group the pattern does not have gives nothing.
    std::vector<Piece> pieces;
    for (const Piece &p : r.pieces) {
        if (p.kind == Piece::Group && p.group > context.groups)
            continue;
        if (p.kind == Piece::Text && !pieces.empty() && pieces.back().kind == Piece::Text)
            pieces.back().text += p.text;
        else
            pieces.push_back(p);
    }
    return pieces;
}

namespace
{

// How a language writes each kind of piece: a text; a group (told whether a digit follows, which
// would join its number), or nothing where it cannot; the text around the match, or nothing; a
// group a match may not reach, or none where the form cannot say it (then the group, and the
// limit). The separator joins the pieces (PHP's callback joins expressions).
struct Forms {
    std::function<QString(const QString &)> text;
    std::function<std::optional<QString>(int group, bool digitFollows)> group;
    std::function<QString(const Piece &)> groupIfReached;
    std::optional<QString> before, after;
    QString groupLimit, aroundLimit, reachedLimit;
    QString separator;
};

Written write(const std::vector<Piece> &pieces, const Forms &forms)
{
    Written w;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece &p = pieces[i];
        std::optional<QString> written;
        switch (p.kind) {
        case Piece::Text:
            written = forms.text(p.text);
            break;
        case Piece::Group:
            written = forms.group(p.group, startsWithDigit(pieces, i + 1));
            if (!written)
                addLimit(w.limits, forms.groupLimit);
            break;
        case Piece::GroupIfReached:
            if (forms.groupIfReached) {
                written = forms.groupIfReached(p);
            } else {
                written = forms.group(p.group, startsWithDigit(pieces, i + 1));
                addLimit(w.limits, forms.reachedLimit);
            }
            break;
        case Piece::Before:
        case Piece::After:
            written = p.kind == Piece::Before ? forms.before : forms.after;
            if (!written)
                addLimit(w.limits, forms.aroundLimit);
            break;
        }
        if (written) {
            if (!w.text.isEmpty())
                w.text += forms.separator;
            w.text += *written;
        }
    }
    return w;
}

bool readsByMatch(const std::vector<Piece> &pieces)
{
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const Piece &p) { return p.kind == Piece::GroupIfReached; });
}

QString codeOf(const Piece &p)
{
    return QString::number(p.text.toUcs4().value(0));
}

} // namespace

// String.replace reads "$" before "$", "&", "`", "'", "<" and digits; every "$" of the text is
// written "$$". A group is "$n", or "$0n" before a digit (it reads at most two). A replacement
// that reads a \N by the match is a function of the match's arguments (m[0] the match, then the
// groups, undefined where they took no part, the offset and the text) returning a template
// literal.
Written ForJavaScript(const QString &replacement, const Context &context)
{
    const std::vector<Piece> pieces = Read(replacement, context);
    Forms forms;
    if (readsByMatch(pieces)) {
        const QString offset = QStringLiteral("m[") + QString::number(context.groups + 1) + QLatin1Char(']');
        const QString subject = QStringLiteral("m[") + QString::number(context.groups + 2) + QLatin1Char(']');
        forms.text = [](const QString &text) {
            return doubleQuoted(text, false)
                .replace(QLatin1Char('`'), QStringLiteral("\\`"))
                .replace(QLatin1Char('$'), QStringLiteral("\\$"));
        };
        forms.group = [](int group, bool) -> std::optional<QString> {
            if (group == 0)
                return QStringLiteral("${m[0]}");
            return QStringLiteral("${m[") + QString::number(group) + QStringLiteral("] ?? \"\"}");
        };
        forms.groupIfReached = [&context](const Piece &p) {
            const QString n = QString::number(p.group);
            return QStringLiteral("${m.slice( ") + n + QStringLiteral(", ") +
                   QString::number(context.groups + 1) +
                   QStringLiteral(" ).some( ( g ) => g !== undefined ) ? m[") + n +
                   QStringLiteral("] ?? \"\" : \"") + doubleQuoted(p.text, false) + QStringLiteral("\"}");
        };
        forms.before =
            QStringLiteral("${") + subject + QStringLiteral(".slice( 0, ") + offset + QStringLiteral(" )}");
        forms.after = QStringLiteral("${") + subject + QStringLiteral(".slice( ") + offset +
                      QStringLiteral(" + m[0].length )}");
        Written w = write(pieces, forms);
        w.text = QStringLiteral("( ...m ) => `") + w.text + QLatin1Char('`');
        w.perMatch = true;
        return w;
    }
    forms.text = [](const QString &text) {
        return doubleQuoted(QString(text).replace(QStringLiteral("$"), QStringLiteral("$$")), false);
    };
    forms.group = [](int group, bool digitFollows) -> std::optional<QString> {
        if (group == 0)
            return QStringLiteral("$&");
        if (group > 99)
            return std::nullopt;
        return QStringLiteral("$") + (group < 10 && digitFollows ? QStringLiteral("0") : QString()) +
               QString::number(group);
    };
    forms.before = QStringLiteral("$`");
    forms.after = QStringLiteral("$'");
    forms.groupLimit = QStringLiteral("JavaScript's replace reads no group above 99.");
    return write(pieces, forms);
}

// s/// reads its replacement as a double-quoted string: "\", "$", "@" and the delimiter are
// escaped, invisible characters written as escapes. A \N a match may not reach is an expression
// of $#-, the last group the match took part in.
Written ForPerl(const QString &replacement, const Context &context)
{
    Forms forms;
    forms.text = [](const QString &text) {
        QString out;
        for (const uint c : text.toUcs4()) {
            if (c == '\\' || c == '$' || c == '@' || c == '/')
                out += QLatin1Char('\\') + QChar(char16_t(c));
            else if (c == '\n')
                out += QStringLiteral("\\n");
            else if (c == '\r')
                out += QStringLiteral("\\r");
            else if (c == '\t')
                out += QStringLiteral("\\t");
            else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029)
                out += QStringLiteral("\\x{") + hex(c, 2) + QLatin1Char('}');
            else
                out += Utf8::fromCodePoint(c);
        }
        return out;
    };
    // Under "use utf8" Perl reads ${12} as a reference to dereference: a group above 9 is $12, or
    // ${\ $12} before a digit.
    forms.group = [](int group, bool digitFollows) -> std::optional<QString> {
        if (group == 0)
            return QStringLiteral("$&");
        if (group < 10)
            return QStringLiteral("${") + QString::number(group) + QLatin1Char('}');
        if (digitFollows)
            return QStringLiteral("${\\ $") + QString::number(group) + QLatin1Char('}');
        return QLatin1Char('$') + QString::number(group);
    };
    forms.groupIfReached = [](const Piece &p) {
        const QString n = QString::number(p.group);
        return QStringLiteral("${\\ ($#- >= ") + n + QStringLiteral(" ? $") + n + QStringLiteral(" : chr(") +
               codeOf(p) + QStringLiteral("))}");
    };
    forms.before = QStringLiteral("$`");
    // Before a letter, digit, "_" or ":", Perl reads "$'" as the old package separator.
    forms.after = QStringLiteral("${\\ $'}");
    return write(Read(replacement, context), forms);
}

// preg_replace reads "$n", "${n}" and "\n" (n to 99), and a backslash before "\" or "$" as that
// character; a single-quoted string has no escapes but "\\" and "\'". A replacement that reads a
// \N by the match is, in the Code item, a callback for preg_replace_callback: $m holds every
// group up to the last one the match took part in ("" for those between that took none).
Written ForPHP(const QString &replacement, const Context &context, Use use)
{
    const std::vector<Piece> pieces = Read(replacement, context);
    Forms forms;
    forms.aroundLimit =
        QStringLiteral("PHP's preg_replace has no $` or $' (the text before or after the match).");
    if (use == Use::Code && readsByMatch(pieces)) {
        forms.text = [](const QString &text) {
            return M_Escaping::SingleQuoted(QString(text)
                                                .replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                                                .replace(QStringLiteral("'"), QStringLiteral("\\'")));
        };
        forms.group = [](int group, bool) -> std::optional<QString> {
            if (group == 0)
                return QStringLiteral("$m[0]");
            return QStringLiteral("( $m[") + QString::number(group) + QStringLiteral("] ?? '' )");
        };
        forms.groupIfReached = [](const Piece &p) {
            const QString n = QString::number(p.group);
            return QStringLiteral("( isset( $m[") + n + QStringLiteral("] ) ? $m[") + n +
                   QStringLiteral("] : chr( ") + codeOf(p) + QStringLiteral(" ) )");
        };
        forms.separator = QStringLiteral(" . ");
        Written w = write(pieces, forms);
        w.text = QStringLiteral("function ( $m ) { return ") +
                 (w.text.isEmpty() ? QStringLiteral("''") : w.text) + QStringLiteral(" ; }");
        w.perMatch = true;
        return w;
    }
    forms.text = [](const QString &text) {
        QString out;
        for (const QChar c : text) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('$'))
                out += QLatin1Char('\\');
            out += c;
        }
        return out;
    };
    forms.group = [](int group, bool digitFollows) -> std::optional<QString> {
        if (group > 99)
            return std::nullopt;
        if (digitFollows)
            return QStringLiteral("${") + QString::number(group) + QLatin1Char('}');
        return QLatin1Char('$') + QString::number(group);
    };
    forms.groupLimit = QStringLiteral("PHP's preg_replace reads no group above 99.");
    forms.reachedLimit =
        perMatchLimit(QStringLiteral("PHP's preg_replace"), QStringLiteral("preg_replace_callback"));
    Written w = write(pieces, forms);
    w.text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    w.text.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    return w;
}

// gsub reads "\\0" to "\\9", "\\k<name>", "\\`" and "\\'" in the string's value, and "\\\\" as a
// backslash; Ruby's copy names every group of a pattern with named groups or more than nine
// (M_PatternTranslation), so groups go by name there. A replacement that reads a \N by the match
// is, in the Code item, a block for gsub: a string of the match $~ (its groups by number).
Written ForRuby(const QString &replacement, const Context &context, Use use)
{
    const std::vector<Piece> pieces = Read(replacement, context);
    Forms forms;
    if (use == Use::Code && readsByMatch(pieces)) {
        forms.text = [](const QString &text) { return doubleQuoted(text, true); };
        forms.group = [](int group, bool) -> std::optional<QString> {
            if (group == 0)
                return QStringLiteral("#{$&}");
            return QStringLiteral("#{$~[") + QString::number(group) + QStringLiteral("]}");
        };
        forms.groupIfReached = [](const Piece &p) {
            const QString n = QString::number(p.group);
            return QStringLiteral("#{$~.captures.drop( ") + QString::number(p.group - 1) +
                   QStringLiteral(" ).any? ? $~[") + n + QStringLiteral("] : \"") +
                   doubleQuoted(p.text, true) + QStringLiteral("\"}");
        };
        forms.before = QStringLiteral("#{$`}");
        forms.after = QStringLiteral("#{$'}");
        Written w = write(pieces, forms);
        w.text = QStringLiteral("{ \"") + w.text + QStringLiteral("\" }");
        w.perMatch = true;
        return w;
    }
    forms.text = [](const QString &text) {
        return doubleQuoted(QString(text).replace(QStringLiteral("\\"), QStringLiteral("\\\\")), true);
    };
    const bool byName = !context.names.isEmpty() || context.groups > 9;
    forms.group = [&context, byName](int group, bool) -> std::optional<QString> {
        if (group == 0)
            return QStringLiteral("\\\\0");
        if (byName)
            return QStringLiteral("\\\\k<") +
                   context.names.value(group, QStringLiteral("_") + QString::number(group)) +
                   QLatin1Char('>');
        return QStringLiteral("\\\\") + QString::number(group);
    };
    forms.before = QStringLiteral("\\\\`");
    forms.after = QStringLiteral("\\\\'");
    forms.reachedLimit = perMatchLimit(QStringLiteral("Ruby's gsub string"), QStringLiteral("a block"));
    return write(pieces, forms);
}

} // namespace M_ReplacementTranslation
