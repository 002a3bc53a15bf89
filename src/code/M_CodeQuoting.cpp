#include "code/M_CodeQuoting.h"

#include "core/M_Escaping.h"
#include "core/M_TextUtils.h"
#include "platform/Utf8.h"

#include <QHash>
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

// Perl interpolates "$" in a pattern unless the end of the text or one of these follows it.
bool perlDollarIsAnchor(const QString &text, qsizetype i)
{
    return i + 1 >= text.size() || QStringLiteral("()| \r\n\t").contains(text.at(i + 1));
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
namespace
{

// The string escape of an invisible character, or nothing for a character that stands as it is.
QString jsStringEscape(char32_t c)
{
    switch (c) {
    case ' ':
        return QStringLiteral("\\x20"); // visible, and a space only (\s would match any white space)
    case '\t':
        return QStringLiteral("\\t");
    case '\f':
        return QStringLiteral("\\f");
    case 0x2028:
    case 0x2029:
        return QStringLiteral("\\u") + hex(c, 4);
    default:
        return c < 0x20 || c == 0x7F ? QStringLiteral("\\x") + hex(c, 2) : QString();
    }
}

} // namespace

// Per line: backslashes doubled, double quotes escaped, and invisible characters written as
// string escapes, so the string's value is the pattern with those characters in it.
QString Search::FixStringForJavaScript(const QString &jsPattern, const QString &lineEnd)
{
    const QString pattern = M_TextUtils::ReplaceLineEndings(jsPattern, QStringLiteral("\n"));
    QStringList lines = pattern.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        QString quoted;
        quoted.reserve(line.size() + line.size() / 4 + 8);
        // UTF-16 unit by unit: the escaped characters are all in the BMP.
        for (const QChar ch : line) {
            const QString escape = jsStringEscape(ch.unicode());
            if (!escape.isEmpty())
                quoted += escape;
            else if (ch == kBackslash || ch == QLatin1Char('"'))
                quoted += kBackslash, quoted += ch;
            else
                quoted += ch;
        }
        line = quoted;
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

// Slashes and interpolation escaped, a lone trailing backslash doubled; the pattern's escapes
// are Ruby's already (M_PatternTranslation).
QString Search::FixStringForRuby(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 8);
    // UTF-16 unit by unit: every character it looks at is ASCII, and a surrogate pair passes whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == kBackslash) {
            out += kBackslash;
            if (i + 1 >= text.size()) {
                out += kBackslash;
                continue;
            }
            out += text.at(++i);
            if (text.at(i).isHighSurrogate() && i + 1 < text.size())
                out += text.at(++i);
        } else if (ch == QLatin1Char('/')) {
            out += QStringLiteral("\\/");
        } else {
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            if (ch == QLatin1Char('#') &&
                (next == QLatin1Char('{') || next == QLatin1Char('@') || next == QLatin1Char('$')))
                out += kBackslash;
            out += ch;
        }
    }
    return out;
}

// ---- Replace ------------------------------------------------------------------------------------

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
        } else if (QStringView(text).mid(i, 3) == QLatin1String("(?{") ||
                   QStringView(text).mid(i, 3) == QLatin1String("(*{")) {
            out += QStringView(text).mid(i, 2);
            out += QStringLiteral("\\{");
            i += 2;
        } else if (QStringView(text).mid(i, 4) == QLatin1String("(??{")) {
            out += QStringLiteral("(??\\{");
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace M_CodeQuoting
