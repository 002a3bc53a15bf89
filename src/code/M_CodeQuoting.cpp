#include "code/M_CodeQuoting.h"

#include "core/M_Escaping.h"
#include "core/M_TextUtils.h"

#include <QStringList>

namespace M_CodeQuoting
{

namespace
{

const QLatin1Char kBackslash('\\');

bool at(const QString &text, qsizetype i, char c)
{
    return i >= 0 && i < text.size() && text.at(i) == QLatin1Char(c);
}

// "#{", "#@" and "#$" start an interpolation in Ruby strings and regex literals.
bool rubyInterpolates(const QString &text, qsizetype i)
{
    return at(text, i, '#') && (at(text, i + 1, '{') || at(text, i + 1, '@') || at(text, i + 1, '$'));
}

// Perl interpolates "$" in a pattern unless the end of the text or one of these follows it.
bool perlDollarIsAnchor(const QString &text, qsizetype i)
{
    return i + 1 >= text.size() || QStringLiteral("()| \r\n\t").contains(text.at(i + 1));
}

// Copies a backslash and the character after it; a lone backslash at the end is doubled, so it
// cannot escape the closing delimiter or quote of the literal.
void copyEscapePair(const QString &text, qsizetype &i, QString &out)
{
    out += kBackslash;
    out += i + 1 < text.size() ? text.at(++i) : kBackslash;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString hex(uint code, int digits)
{
    return QStringLiteral("%1").arg(code, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// ---- Base ---------------------------------------------------------------------------------------

QString Base::FixStringForAppleScript(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return out.replace(QStringLiteral("\""), QStringLiteral("\\\""));
}

QString Base::FixStringForObjectiveC(const QString &text)
{
    return FixStringForAppleScript(text);
}

QString Base::FixStringForPerl(const QString &text)
{
    return M_Escaping::EscapeCharacters(text, QStringLiteral("/"), QStringLiteral("\\"));
}

QString Base::FixStringForPHP(const QString &text)
{
    QString doubled = text;
    doubled.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return M_Escaping::EscapeCharacters(doubled, QStringLiteral("'"), QStringLiteral("\\"));
}

QString Base::FixStringForXojo(const QString &text)
{
    QString out = text;
    return out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
}

// ---- Search -------------------------------------------------------------------------------------

QString Search::FixStringFor4D(const QString &text)
{
    return Base::FixStringForAppleScript(text);
}

// Escapes first, then backslashes doubled: the string's value is then the pattern with its
// invisible characters as pattern escapes, which JavaScript's RegExp reads as the same characters.
QString Search::FixStringForJavaScript(const QString &text, const QString &lineEnd)
{
    QStringList lines = M_TextUtils::ReplaceLineEndings(text, QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        line = M_Escaping::EscapeInvisibles(line, QStringLiteral("\\s"), {}, false);
        // JavaScript line terminators may not stand raw in a string literal.
        line.replace(QChar(0x2028), QStringLiteral("\\u2028"));
        line.replace(QChar(0x2029), QStringLiteral("\\u2029"));
        line.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        line.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    }
    return lines.join(QStringLiteral("\\n\\") + lineEnd);
}

QString Search::PHPDelimiter(const QString &text)
{
    return text.contains(QLatin1Char('|')) ? QStringLiteral("/") : QStringLiteral("|");
}

QString Search::FixStringForPHP(const QString &text)
{
    const QString delimiter = PHPDelimiter(text);
    return Base::FixStringForPHP(M_Escaping::EscapeCharacters(text, delimiter, QStringLiteral("\\")));
}

QString Search::FixStringForRuby(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kBackslash) {
            copyEscapePair(text, i, out);
        } else if (c == QLatin1Char('/')) {
            out += QStringLiteral("\\/");
        } else {
            if (rubyInterpolates(text, i))
                out += kBackslash;
            out += c;
        }
    }
    return out;
}

// ---- Replace ------------------------------------------------------------------------------------

QString Replace::FixStringForJavaScript(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\r':
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (u < 0x20 || u == 0x7F)
                out += QStringLiteral("\\x") + hex(u, 2);
            else if (u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u") + hex(u, 4);
            else
                out += c;
        }
    }
    return out;
}

QString Replace::FixStringForRuby(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kBackslash || c == QLatin1Char('"') || rubyInterpolates(text, i))
            out += kBackslash;
        out += c;
    }
    return out;
}

QString Replace::FixStringForXojo(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    out.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    return Base::FixStringForXojo(out);
}

// ---- Guards -------------------------------------------------------------------------------------

QString PerlGuardPattern(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    bool inClass = false;
    bool quoted = false; // between \Q and \E
    qsizetype classStart = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kBackslash) {
            if (i + 1 >= text.size()) {
                out += QStringLiteral("\\\\");
                break;
            }
            const QChar next = text.at(++i);
            if (next == QLatin1Char('Q') && !inClass)
                quoted = true;
            else if (next == QLatin1Char('E'))
                quoted = false;
            out += c;
            out += next;
            continue;
        }
        const bool sigil = c == QLatin1Char('$') || c == QLatin1Char('@');
        if (quoted) {
            // Perl interpolates before it quotes: leave the quoted run for the one character.
            if (sigil && !(c == QLatin1Char('$') && perlDollarIsAnchor(text, i)))
                out += QStringLiteral("\\E\\") + c + QStringLiteral("\\Q");
            else
                out += c;
            continue;
        }
        if (inClass) {
            if (c == QLatin1Char('[') && at(text, i + 1, ':')) {
                const qsizetype end = text.indexOf(QStringLiteral(":]"), i + 2);
                if (end > 0) {
                    out += text.mid(i, end + 2 - i);
                    i = end + 1;
                    continue;
                }
            }
            if (c == QLatin1Char(']') && i > classStart)
                inClass = false;
            if (sigil)
                out += kBackslash;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            inClass = true;
            classStart = i + 1;
            if (at(text, classStart, '^'))
                ++classStart;
            out += c;
        } else if (c == QLatin1Char('$')) {
            // An anchor keeps its meaning in a group that Perl does not read as a variable.
            out += perlDollarIsAnchor(text, i) ? QStringLiteral("$") : QStringLiteral("(?:$)");
        } else if (c == QLatin1Char('@')) {
            out += QStringLiteral("\\@");
        } else if (text.mid(i, 3) == QLatin1String("(?{") || text.mid(i, 3) == QLatin1String("(*{")) {
            out += text.mid(i, 2) + QStringLiteral("\\{");
            i += 2;
        } else if (text.mid(i, 4) == QLatin1String("(??{")) {
            out += QStringLiteral("(??\\{");
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

QString PerlGuardReplacement(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kBackslash) {
            copyEscapePair(text, i, out);
            continue;
        }
        if (c == QLatin1Char('@')) {
            out += QStringLiteral("\\@");
            continue;
        }
        if (c == QLatin1Char('$')) {
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            bool reference = isAsciiDigit(next) || next == QLatin1Char('&');
            if (next == QLatin1Char('{')) {
                const qsizetype close = text.indexOf(QLatin1Char('}'), i + 2);
                reference = close > i + 2;
                for (qsizetype k = i + 2; reference && k < close; ++k)
                    reference = isAsciiDigit(text.at(k));
            }
            if (!reference)
                out += kBackslash;
        }
        out += c;
    }
    return out;
}

} // namespace M_CodeQuoting
