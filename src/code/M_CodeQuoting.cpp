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

namespace
{

bool isHex(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAsciiAlnum(char32_t c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The hexadecimal digits from i on (at most "most"), their value in "value"; answers how many.
qsizetype hexDigits(const QList<uint> &c, qsizetype i, qsizetype most, char32_t &value)
{
    value = 0;
    qsizetype n = 0;
    while (i + n < c.size() && n < most && isHex(c[i + n])) {
        const char32_t d = c[i + n];
        value = value * 16 + char32_t(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        ++n;
    }
    return n;
}

// The character escapes of PCRE that name a code point: \x{H..}, \xHH, \xH, \x alone (NUL),
// \o{...}, \0 with up to two octal digits, \cX, \a and \e. On a match "length" is the escape's
// length (backslash included) and "value" the code point.
bool pcreCharacterEscape(const QList<uint> &c, qsizetype i, qsizetype &length, char32_t &value)
{
    const qsizetype k = c.size();
    if (i + 1 >= k || c[i] != '\\')
        return false;
    const char32_t n = c[i + 1];
    if (n == 'x' && i + 2 < k && c[i + 2] == '{') {
        const qsizetype digits = hexDigits(c, i + 3, 8, value);
        if (digits == 0 || i + 3 + digits >= k || c[i + 3 + digits] != '}' || value > 0x10FFFF)
            return false;
        length = 4 + digits;
        return true;
    }
    if (n == 'x') {
        length = 2 + hexDigits(c, i + 2, 2, value);
        return true;
    }
    if (n == 'o' && i + 2 < k && c[i + 2] == '{') {
        value = 0;
        qsizetype j = i + 3;
        while (j < k && c[j] >= '0' && c[j] <= '7' && value <= 0x10FFFF)
            value = value * 8 + (c[j++] - '0');
        if (j == i + 3 || j >= k || c[j] != '}' || value > 0x10FFFF)
            return false;
        length = j + 1 - i;
        return true;
    }
    if (n == '0') {
        value = 0;
        qsizetype j = i + 2;
        while (j < k && j < i + 4 && c[j] >= '0' && c[j] <= '7')
            value = value * 8 + (c[j++] - '0');
        length = j - i;
        return true;
    }
    if (n == 'c' && i + 2 < k && c[i + 2] < 0x80) {
        const char32_t x = c[i + 2];
        value = (x >= 'a' && x <= 'z' ? x - 32 : x) ^ 0x40;
        length = 3;
        return true;
    }
    if (n == 'a' || n == 'e') {
        value = n == 'a' ? 0x07 : 0x1B;
        length = 2;
        return true;
    }
    return false;
}

// A quantifier in braces at i ({n}, {n,}, {n,m}); its length, or 0 where PCRE reads the brace as
// a character.
qsizetype braceQuantifier(const QList<uint> &c, qsizetype i)
{
    qsizetype j = i + 1;
    const auto digits = [&] {
        const qsizetype from = j;
        while (j < c.size() && c[j] >= '0' && c[j] <= '9')
            ++j;
        return j > from;
    };
    if (!digits())
        return 0;
    if (j < c.size() && c[j] == ',') {
        ++j;
        digits();
    }
    return j < c.size() && c[j] == '}' ? j + 1 - i : 0;
}

// A code point as JavaScript's regex reads it in either mode: \xHH, \uHHHH, or beyond the BMP a
// surrogate pair, which the u flag reads as one character.
QString jsCodePointEscape(char32_t v)
{
    if (v < 0x100)
        return QStringLiteral("\\x") + hex(v, 2);
    if (v < 0x10000)
        return QStringLiteral("\\u") + hex(v, 4);
    const char32_t u = v - 0x10000;
    return QStringLiteral("\\u") + hex(0xD800 + (u >> 10), 4) + QStringLiteral("\\u") +
           hex(0xDC00 + (u & 0x3FF), 4);
}

bool jsSyntaxCharacter(char32_t c)
{
    return c < 0x80 && QByteArrayView("^$\\.*+?()[]{}|/").contains(char(c));
}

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

QString posixSet(const QString &name)
{
    static const QHash<QString, QString> sets = {
        {QStringLiteral("alpha"), QStringLiteral("a-zA-Z")},
        {QStringLiteral("digit"), QStringLiteral("0-9")},
        {QStringLiteral("alnum"), QStringLiteral("a-zA-Z0-9")},
        {QStringLiteral("upper"), QStringLiteral("A-Z")},
        {QStringLiteral("lower"), QStringLiteral("a-z")},
        {QStringLiteral("xdigit"), QStringLiteral("0-9A-Fa-f")},
        {QStringLiteral("space"), QStringLiteral("\\t\\n\\v\\f\\r\\x20")},
        {QStringLiteral("blank"), QStringLiteral("\\t\\x20")},
        {QStringLiteral("word"), QStringLiteral("\\w")},
        {QStringLiteral("cntrl"), QStringLiteral("\\x00-\\x1F\\x7F")},
        {QStringLiteral("print"), QStringLiteral("\\x20-\\x7E")},
        {QStringLiteral("graph"), QStringLiteral("\\x21-\\x7E")},
        {QStringLiteral("punct"), QStringLiteral("!-\\/:-@\\[-`{-~")},
    };
    return sets.value(name);
}

// \pL, \p{Lu}, \p{^L} and \p{Greek} at i in JavaScript's forms (\p{L}, \P{L}, \p{Script=Greek});
// i ends on the escape's last character.
QString jsProperty(const QList<uint> &c, qsizetype &i)
{
    static const QStringList categories =
        QStringLiteral("C Cc Cf Cn Co Cs L Ll Lm Lo Lt Lu M Mc Me Mn N Nd Nl No P Pc Pd Pe Pf Pi Po Ps S Sc "
                       "Sk Sm So Z Zl Zp Zs")
            .split(QLatin1Char(' '));
    bool negated = c[i + 1] == 'P';
    QString name;
    if (i + 2 < c.size() && c[i + 2] == '{') {
        qsizetype j = i + 3;
        while (j < c.size() && c[j] != '}')
            name += Utf8::fromCodePoint(c[j++]);
        if (j >= c.size())
            return QStringLiteral("\\") + QChar(char16_t(c[++i])); // no closing brace: left as it is
        i = j;
    } else if (i + 2 < c.size()) {
        name = Utf8::fromCodePoint(c[i + 2]);
        i += 2;
    } else {
        return QStringLiteral("\\") + QChar(char16_t(c[++i]));
    }
    if (name.startsWith(QLatin1Char('^'))) {
        negated = !negated;
        name.remove(0, 1);
    }
    if (name == QLatin1String("L&"))
        name = QStringLiteral("LC");
    else if (!categories.contains(name) && name != QLatin1String("Any"))
        name = QStringLiteral("Script=") + name;
    return (negated ? QStringLiteral("\\P{") : QStringLiteral("\\p{")) + name + QLatin1Char('}');
}

} // namespace

QString Search::JavaScriptPattern(const QString &pattern)
{
    const QList<uint> c = pattern.toUcs4();
    const qsizetype k = c.size();
    QString out;
    out.reserve(pattern.size() + 8);
    bool inClass = false;
    qsizetype classStart = -1; // where a "]" would be the class's first character
    for (qsizetype i = 0; i < k; ++i) {
        const char32_t ch = c[i];
        qsizetype length = 0;
        char32_t value = 0;
        if (ch == '\\' && pcreCharacterEscape(c, i, length, value)) {
            out += jsCodePointEscape(value);
            i += length - 1;
        } else if (ch == '\\' && i + 1 < k && (c[i + 1] == 'p' || c[i + 1] == 'P')) {
            out += jsProperty(c, i);
        } else if (ch == '\\' && i + 1 < k) {
            const char32_t n = c[++i];
            // PCRE reads a backslash before any other non-alphanumeric as the character itself;
            // JavaScript's u flag allows that only for its syntax characters.
            if (isAsciiAlnum(n) || jsSyntaxCharacter(n) || (inClass && n == '-'))
                out += kBackslash;
            out += Utf8::fromCodePoint(n);
        } else if (inClass && ch == '[' && i + 1 < k && c[i + 1] == ':') {
            // JavaScript has no POSIX classes: the ASCII set of the name, as PCRE has it here.
            qsizetype end = i + 2;
            while (end + 1 < k && !(c[end] == ':' && c[end + 1] == ']'))
                ++end;
            QString name;
            for (qsizetype j = i + 2; j < end && end + 1 < k; ++j)
                name += QChar(char16_t(c[j]));
            const QString set = posixSet(name);
            if (end + 1 >= k) {
                out += QLatin1Char('[');
            } else {
                // A name without an ASCII set here ([:^alpha:]) stays for the reader to see, its
                // bracket escaped so that the class does not end there.
                out += set.isEmpty() ? QStringLiteral("[:") + name + QStringLiteral(":\\]") : set;
                i = end + 1;
            }
        } else if (inClass) {
            if (ch == ']' && i == classStart)
                out += QStringLiteral("\\]"); // first in a class PCRE reads it as a character
            else
                out += Utf8::fromCodePoint(ch);
            if (ch == ']' && i != classStart)
                inClass = false;
        } else if (ch == '[') {
            inClass = true;
            classStart = i + 1;
            out += QLatin1Char('[');
            if (i + 1 < k && c[i + 1] == '^') {
                out += QLatin1Char('^');
                classStart = ++i + 1;
            }
        } else if (ch == '{') {
            const qsizetype quantifier = braceQuantifier(c, i);
            if (quantifier == 0) {
                out += QStringLiteral("\\{");
            } else {
                for (qsizetype j = i; j < i + quantifier; ++j)
                    out += QChar(char16_t(c[j]));
                i += quantifier - 1;
            }
        } else if (ch == '}' || ch == ']') {
            out += kBackslash + QChar(char16_t(ch));
        } else {
            out += Utf8::fromCodePoint(ch);
        }
    }
    return out;
}

// The u flag makes JavaScript count characters as the window does, but rejects what it does not
// know: identity escapes of other characters, escapes of unknown letters, octal escapes,
// references to missing groups and class escapes as ends of a range.
bool Search::JavaScriptTakesUnicodeFlag(const QString &jsPattern)
{
    const QList<uint> c = jsPattern.toUcs4();
    const qsizetype k = c.size();
    int groups = 0;
    bool named = false;
    for (qsizetype i = 0, depth = 0; i < k; ++i) {
        if (c[i] == '\\') {
            ++i;
        } else if (c[i] == '[' || (c[i] == ']' && depth > 0)) {
            depth = c[i] == '[' ? 1 : 0;
        } else if (depth == 0 && c[i] == '(' && (i + 1 >= k || c[i + 1] != '?')) {
            ++groups;
        } else if (depth == 0 && c[i] == '(' && i + 3 < k && c[i + 2] == '<' && c[i + 3] != '=' &&
                   c[i + 3] != '!') {
            ++groups;
            named = true;
        }
    }
    enum class Atom { None, Character, Set };
    bool inClass = false;
    Atom previous = Atom::None; // in a class: the atom a "-" would start a range from
    bool rangeOpen = false;
    for (qsizetype i = 0; i < k; ++i) {
        const char32_t ch = c[i];
        const char n = ch == '\\' && i + 1 < k && c[i + 1] < 0x80 ? char(c[i + 1]) : 0;
        Atom atom = Atom::Character;
        if (ch == '\\') {
            if (i + 1 >= k)
                return false;
            ++i;
            if (n && QByteArrayView("dDwWsSpP").contains(n)) {
                atom = Atom::Set;
                if ((n == 'p' || n == 'P') && (i + 1 >= k || c[i + 1] != '{'))
                    return false;
                // PCRE's own properties have no JavaScript name.
                if ((n == 'p' || n == 'P') && i + 9 < k && c[i + 9] == 'X' &&
                    QString::fromUcs4(reinterpret_cast<const char32_t *>(c.constData()) + i + 2, 7) ==
                        QLatin1String("Script="))
                    return false;
            } else if (n >= '1' && n <= '9') {
                int number = 0;
                while (i < k && c[i] >= '0' && c[i] <= '9')
                    number = qMin(number * 10 + int(c[i++] - '0'), 1000);
                --i;
                if (inClass || number > groups)
                    return false;
            } else if (n == '0') {
                if (i + 1 < k && c[i + 1] >= '0' && c[i + 1] <= '9')
                    return false;
            } else if (n == 'k') {
                if (inClass || !named || i + 1 >= k || c[i + 1] != '<')
                    return false;
            } else if (n == 'c') {
                if (i + 1 >= k || !((c[i + 1] | 0x20) >= 'a' && (c[i + 1] | 0x20) <= 'z'))
                    return false;
            } else if (n == 'B') {
                if (inClass)
                    return false;
            } else if (!((n && QByteArrayView("bfnrtvxu").contains(n)) || jsSyntaxCharacter(c[i]) ||
                         (inClass && n == '-'))) {
                return false;
            }
        } else if (!inClass && ch == '[') {
            inClass = true;
            previous = Atom::None;
            rangeOpen = false;
            if (i + 1 < k && c[i + 1] == '^')
                ++i;
            continue;
        } else if (inClass && ch == ']') {
            inClass = false;
            continue;
        } else if (inClass && ch == '-' && previous != Atom::None && !rangeOpen && i + 1 < k &&
                   c[i + 1] != ']') {
            if (previous == Atom::Set)
                return false;
            rangeOpen = true;
            continue;
        }
        if (!inClass)
            continue;
        if (rangeOpen) {
            if (atom == Atom::Set)
                return false;
            rangeOpen = false;
            previous = Atom::None;
        } else {
            previous = atom;
        }
    }
    return true;
}

// The pattern in JavaScript's terms, then per line: backslashes doubled, double quotes escaped,
// and invisible characters written as string escapes, so the string's value is the pattern with
// those characters in it.
QString Search::FixStringForJavaScript(const QString &text, const QString &lineEnd)
{
    const QString pattern = JavaScriptPattern(M_TextUtils::ReplaceLineEndings(text, QStringLiteral("\n")));
    QStringList lines = pattern.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        QString quoted;
        quoted.reserve(line.size() + 8);
        for (const uint ch : line.toUcs4()) {
            const QString escape = jsStringEscape(ch);
            if (!escape.isEmpty())
                quoted += escape;
            else if (ch == '\\' || ch == '"')
                quoted += kBackslash + QChar(char16_t(ch));
            else
                quoted += Utf8::fromCodePoint(ch);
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

// Ruby's regex reads \xHH as a byte, which a UTF-8 literal cannot hold beyond ASCII, and has
// neither \x{...} nor \o{...}: a character escape is written \xHH or \u{H...}.
QString Search::FixStringForRuby(const QString &text)
{
    const QList<uint> c = text.toUcs4();
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < c.size(); ++i) {
        const char32_t ch = c[i];
        qsizetype length = 0;
        char32_t value = 0;
        if (ch == '\\' && i + 1 < c.size() && (c[i + 1] == 'x' || c[i + 1] == 'o') &&
            pcreCharacterEscape(c, i, length, value)) {
            out += value < 0x80
                       ? QStringLiteral("\\x") + hex(value, 2)
                       : QStringLiteral("\\u{") + QString::number(value, 16).toUpper() + QLatin1Char('}');
            i += length - 1;
        } else if (ch == '\\') {
            out += kBackslash;
            out += i + 1 < c.size() ? Utf8::fromCodePoint(c[++i]) : QString(kBackslash);
        } else if (ch == '/') {
            out += QStringLiteral("\\/");
        } else {
            if (ch == '#' && i + 1 < c.size() && (c[i + 1] == '{' || c[i + 1] == '@' || c[i + 1] == '$'))
                out += kBackslash;
            out += Utf8::fromCodePoint(ch);
        }
    }
    return out;
}

// ---- Replace ------------------------------------------------------------------------------------

namespace
{

// One unit of the workbench's replacement notation, read as the engine reads it: a character
// (typed, or written as an escape), a backslash that stands for itself because no escape follows,
// a group reference, or the text before or after the match.
struct TemplateAtom {
    enum Kind { Character, Backslash, Group, Before, After };
    Kind kind = Character;
    char32_t value = 0; // Character: the character the replacement holds
    int group = 0;
    QString source; // as written
    bool escaped() const { return kind == Character && source.size() > 1 && source.at(0) == kBackslash; }
};

bool isAsciiDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char32_t c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char32_t c)
{
    return isAsciiDigit(c) ? int(c - '0') : int((c | 0x20) - 'a' + 10);
}

// The engine's notation: $` $' $& $n, and \\ \f \n \cX \xH \xHH, \n or \nn (a group), \nnn (octal);
// a backslash before anything else stands for itself. A group number here does not depend on how
// many groups the pattern has: the copied code cannot know it.
std::vector<TemplateAtom> templateAtoms(const QString &text)
{
    const QList<uint> c = text.toUcs4();
    const qsizetype k = c.size();
    auto at = [&](qsizetype i) -> char32_t { return i < k ? c[i] : 0; };
    auto source = [&](qsizetype from, qsizetype length) {
        QString out;
        for (qsizetype i = from; i < from + length; ++i)
            out += Utf8::fromCodePoint(c[i]);
        return out;
    };
    auto digitsFrom = [&](qsizetype i, qsizetype most) {
        qsizetype j = i;
        while (j < k && j - i < most && isAsciiDigit(c[j]))
            ++j;
        return j - i;
    };
    std::vector<TemplateAtom> atoms;
    qsizetype i = 0;
    while (i < k) {
        const char32_t r = c[i];
        const char32_t n = at(i + 1);
        TemplateAtom atom;
        qsizetype length = 1;
        atom.value = r;
        if (r == '$' && (n == '`' || n == '\'' || n == '&')) {
            atom.kind = n == '`'    ? TemplateAtom::Before
                        : n == '\'' ? TemplateAtom::After
                                    : TemplateAtom::Group;
            length = 2;
        } else if (r == '$' && isAsciiDigit(n)) {
            length = 1 + digitsFrom(i + 1, k);
            atom.kind = TemplateAtom::Group;
            for (qsizetype d = i + 1; d < i + length; ++d)
                atom.group = qMin(atom.group * 10 + int(c[d] - '0'), 0x10FFFF);
        } else if (r != '\\') {
            // A plain character, "$" included.
        } else if (n == '\\' || n == 'f' || n == 'n') {
            atom.value = n == '\\' ? U'\\' : n == 'f' ? U'\f' : U'\n';
            length = 2;
        } else if (n == 'c' && i + 2 < k) {
            const char32_t a = c[i + 2];
            atom.value = a >= 64 ? a - 64 : a ^ 64;
            length = 3;
        } else if (n == 'x' && isHexDigit(at(i + 2))) {
            length = isHexDigit(at(i + 3)) ? 4 : 3;
            atom.value = 0;
            for (qsizetype d = i + 2; d < i + length; ++d)
                atom.value = atom.value * 16 + char32_t(hexValue(c[d]));
        } else if (isAsciiDigit(n)) {
            const qsizetype digits = digitsFrom(i + 1, 3);
            int value = 0;
            for (qsizetype d = i + 1; d <= i + digits; ++d)
                value = value * (digits == 3 ? 8 : 10) + int(c[d] - '0');
            length = 1 + digits;
            if (digits < 3) {
                atom.kind = TemplateAtom::Group;
                atom.group = value;
            } else {
                atom.value = char32_t(value);
            }
        } else {
            atom.kind = TemplateAtom::Backslash;
        }
        atom.source = source(i, length);
        atoms.push_back(atom);
        i += length;
    }
    return atoms;
}

// The character a plain character atom holds, or 0 for any other atom (and past the end).
char32_t plainAt(const std::vector<TemplateAtom> &atoms, size_t i)
{
    if (i >= atoms.size() || atoms[i].kind != TemplateAtom::Character || atoms[i].escaped())
        return 0;
    return atoms[i].value;
}

bool isControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

// JavaScript's replace reads "$" before these (and before a reference we write) as its own syntax.
bool jsReadsDollarBefore(const std::vector<TemplateAtom> &atoms, size_t i)
{
    if (i >= atoms.size())
        return false;
    const TemplateAtom &next = atoms[i];
    if (next.kind != TemplateAtom::Character)
        return next.kind != TemplateAtom::Backslash;
    return isAsciiDigit(next.value) || QStringLiteral("$&`'<").contains(QChar(next.value));
}

// Escapes JavaScript reads as the same character the engine gives.
bool jsReadsAlike(const TemplateAtom &atom)
{
    const QString &s = atom.source;
    return s == QLatin1String("\\\\") || s == QLatin1String("\\n") || s == QLatin1String("\\f") ||
           (s.size() == 4 && s.at(1) == QLatin1Char('x'));
}

QString jsCharacter(char32_t c)
{
    switch (c) {
    case '\\':
        return QStringLiteral("\\\\");
    case '"':
        return QStringLiteral("\\\"");
    case '\r':
    case '\n':
        return QStringLiteral("\\n");
    case ' ':
        return QStringLiteral(" "); // a replacement's space is only ever a space
    default: {
        const QString escape = jsStringEscape(c);
        return escape.isEmpty() ? Utf8::fromCodePoint(c) : escape;
    }
    }
}

// A backslash that stands for itself stays single (JavaScript then reads it with the character
// after it), unless that pair would not be a valid escape in strict code, would swallow a
// character the quoting escapes, or would end the literal.
bool jsKeepsBackslashSingle(const std::vector<TemplateAtom> &atoms, size_t i)
{
    const char32_t next = plainAt(atoms, i + 1);
    if (next == 0 || next == '"' || next == 'x' || isControl(next) || next == 0x2028 || next == 0x2029)
        return false;
    if (next != 'u')
        return true;
    for (size_t d = i + 2; d < i + 6; ++d)
        if (!isHexDigit(plainAt(atoms, d)))
            return false;
    return true;
}

// Ruby reads these escapes of a double-quoted string as the engine does.
bool rubyReadsAlike(const TemplateAtom &atom)
{
    const QString &s = atom.source;
    return s == QLatin1String("\\n") || s == QLatin1String("\\f") || s.at(1) == QLatin1Char('x');
}

// As in JavaScript; Ruby also rejects \C and \M without their dash forms and \c at the end, and a
// backslash before a line break continues the line.
bool rubyKeepsBackslashSingle(const std::vector<TemplateAtom> &atoms, size_t i)
{
    const char32_t next = plainAt(atoms, i + 1);
    if (next == 0 || isControl(next) || QStringLiteral("\"xuCMc").contains(QChar(next)))
        return false;
    return true;
}

bool rubyInterpolationStart(char32_t c)
{
    return c == '{' || c == '@' || c == '$';
}

} // namespace

// The template's own escapes stay escapes of the string; the engine's references become those of
// String.replace, and what JavaScript would read otherwise is written so that it gives the
// engine's text.
QString Replace::FixStringForJavaScript(const QString &text)
{
    const std::vector<TemplateAtom> atoms = templateAtoms(text);
    QString out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < atoms.size(); ++i) {
        const TemplateAtom &atom = atoms[i];
        switch (atom.kind) {
        case TemplateAtom::Character:
            if (atom.value == '$')
                out += jsReadsDollarBefore(atoms, i + 1) ? QStringLiteral("$$") : QStringLiteral("$");
            else if (atom.escaped() && jsReadsAlike(atom))
                out += atom.source;
            else
                out += jsCharacter(atom.value);
            break;
        case TemplateAtom::Backslash:
            out += jsKeepsBackslashSingle(atoms, i) ? QStringLiteral("\\") : QStringLiteral("\\\\");
            break;
        case TemplateAtom::Group:
            out += atom.group == 0 ? QStringLiteral("$&") : QStringLiteral("$") + QString::number(atom.group);
            break;
        case TemplateAtom::Before:
            out += QStringLiteral("$`");
            break;
        case TemplateAtom::After:
            out += QStringLiteral("$'");
            break;
        }
    }
    return out;
}

// gsub reads \0 to \9, \& and the like in the string's value: references are written that way, and
// a backslash the replacement holds reaches gsub doubled.
QString Replace::FixStringForRuby(const QString &text)
{
    const std::vector<TemplateAtom> atoms = templateAtoms(text);
    QString out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < atoms.size(); ++i) {
        const TemplateAtom &atom = atoms[i];
        switch (atom.kind) {
        case TemplateAtom::Character:
            if (atom.escaped() && rubyReadsAlike(atom))
                out += atom.source;
            else if (atom.value == '\\')
                out += QStringLiteral("\\\\\\\\");
            else if (atom.value == '"')
                out += QStringLiteral("\\\"");
            else if (atom.value == '#' && (atom.escaped() || rubyInterpolationStart(plainAt(atoms, i + 1))))
                out += QStringLiteral("\\#");
            else if (atom.escaped() && isControl(atom.value))
                out += QStringLiteral("\\x") + hex(atom.value, 2);
            else
                out += Utf8::fromCodePoint(atom.value);
            break;
        case TemplateAtom::Backslash:
            // Before a reference the backslash must reach gsub doubled, or it would escape it.
            if (plainAt(atoms, i + 1) == 0 && i + 1 < atoms.size())
                out += QStringLiteral("\\\\\\\\");
            else
                out += rubyKeepsBackslashSingle(atoms, i) ? QStringLiteral("\\") : QStringLiteral("\\\\");
            break;
        case TemplateAtom::Group:
            out += QStringLiteral("\\\\") + QString::number(atom.group);
            break;
        case TemplateAtom::Before:
            out += QStringLiteral("\\\\`");
            break;
        case TemplateAtom::After:
            out += QStringLiteral("\\\\'");
            break;
        }
    }
    return out;
}

// preg_replace reads only references ($n, ${n}, \n) and a backslash before "\", "$" or a digit;
// a single-quoted string has no escapes of its own, so the characters the template's escapes
// stand for are written as themselves.
QString Replace::FixStringForPHP(const QString &text)
{
    const std::vector<TemplateAtom> atoms = templateAtoms(text);
    QStringList pieces;
    for (const TemplateAtom &atom : atoms) {
        switch (atom.kind) {
        case TemplateAtom::Character:
            pieces << (atom.value == '\\' ? QStringLiteral("\\\\") : Utf8::fromCodePoint(atom.value));
            break;
        case TemplateAtom::Backslash:
            pieces << QStringLiteral("\\");
            break;
        case TemplateAtom::Group:
            pieces << (atom.source.startsWith(kBackslash) ? QStringLiteral("\\") : QStringLiteral("$")) +
                          QString::number(atom.group);
            break;
        case TemplateAtom::Before:
        case TemplateAtom::After:
            pieces << atom.source; // preg_replace has no such reference
            break;
        }
    }
    QString value;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const QChar next = i + 1 < pieces.size() ? pieces.at(i + 1).at(0) : QChar();
        const bool nextIsDigit = next >= QLatin1Char('0') && next <= QLatin1Char('9');
        const TemplateAtom &atom = atoms[size_t(i)];
        if (atom.kind == TemplateAtom::Group && nextIsDigit)
            value += QStringLiteral("${") + QString::number(atom.group) + QLatin1Char('}');
        else if (atom.kind == TemplateAtom::Character && atom.value == '$' &&
                 (nextIsDigit || next == QLatin1Char('{')))
            value += QStringLiteral("\\$");
        else if (atom.kind == TemplateAtom::Backslash &&
                 (next == kBackslash || next == QLatin1Char('$') || nextIsDigit))
            value += QStringLiteral("\\\\");
        else
            value += piece;
    }
    return Base::FixStringForPHP(value);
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
