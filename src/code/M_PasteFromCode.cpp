/*
 * Turns source code that holds a regex or its replacement back into the bare pattern. Each public
 * function first undoes its language's quoting: JavaScript and Objective-C by a walk over the
 * characters, PHP and Ruby by plain replacement, Xojo by evaluating the expression. The
 * JavaScript, PHP search and Ruby search paths also run helpers that rewrite escapes for PCRE.
 * Those expect regex escapes with one backslash, so string escapes must be resolved before them.
 * They copy a backslash and its next character as a pair, so an escaped backslash never starts a
 * false escape.
 */
#include "code/M_PasteFromCode.h"

#include "code/M_CodeQuoting.h"
#include "code/Obj_RBEvaluator.h"
#include "core/M_TextUtils.h"
#include "engine/M_RegExUtils.h"
#include "platform/Utf8.h"

namespace M_PasteFromCode
{

namespace
{

const QLatin1Char kBackslash('\\');
const QLatin1Char kQuote('"');

QString withLineFeeds(const QString &text)
{
    return M_TextUtils::ReplaceLineEndings(text, QStringLiteral("\n"));
}

// The character of "count" hexadecimal digits at "from", or nothing when they are not all there.
std::optional<QString> hexCharacter(const QString &text, qsizetype from, int count)
{
    // The whole run must fit, so a caller may ask near the end of the text: an \x with one digit
    // left gives nothing instead of a read past the end.
    if (from + count > text.size())
        return std::nullopt;
    uint code = 0;
    for (qsizetype k = from; k < from + count; ++k) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(text.at(k).toLower());
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up four bits: "e9" gives 14, then 14 * 16 + 9 = 233.
        // Callers ask for 2 or 4 digits, so the value fits the one UTF-16 unit returned.
        code = code * 16 + uint(digit);
    }
    return QString(QChar(char16_t(code)));
}

// The \uHHHH (a surrogate pair as one character) and \u{H...} escapes of JavaScript's and Ruby's
// regexes, which PCRE does not read, written as PCRE's \x{H...}.
QString unicodeEscapesAsPCRE(const QString &pattern)
{
    if (!pattern.contains(QStringLiteral("\\u")))
        return pattern;
    QString out;
    out.reserve(pattern.size());
    const auto code = [&pattern](qsizetype at) -> std::optional<uint> {
        if (at + 6 > pattern.size() || pattern.at(at) != kBackslash || pattern.at(at + 1) != QLatin1Char('u'))
            return std::nullopt;
        if (const auto c = hexCharacter(pattern, at + 2, 4))
            return c->at(0).unicode();
        return std::nullopt;
    };
    const auto escape = [](uint value) {
        return QStringLiteral("\\x{") + QString::number(value, 16).toUpper() + QLatin1Char('}');
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != kBackslash || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        if (pattern.at(i + 1) == QLatin1Char('u') && i + 2 < pattern.size() &&
            pattern.at(i + 2) == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 3);
            QString written;
            const QStringList codes =
                close < 0 ? QStringList()
                          : pattern.mid(i + 3, close - i - 3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &digits : codes) {
                bool ok = false;
                const uint value = digits.toUInt(&ok, 16);
                // One bad entry voids the whole list. With nothing written, control reaches the
                // pair copy at the loop's end and the escape stays as it was.
                if (!ok || value > 0x10FFFF || digits.size() > 8) {
                    written.clear();
                    break;
                }
                written += escape(value);
            }
            if (!written.isEmpty()) {
                out += written;
                i = close;
                continue;
            }
        } else if (const auto high = code(i)) {
            const auto low = code(i + 6);
            if (QChar::isHighSurrogate(*high) && low && QChar::isLowSurrogate(*low)) {
                out += escape(QChar::surrogateToUcs4(char16_t(*high), char16_t(*low)));
                i += 11;
            } else {
                out += escape(*high);
                i += 5;
            }
            continue;
        }
        out += c;
        out += pattern.at(++i); // an escape pair of its own, \\u included
    }
    return out;
}

// The property escapes the copies write in a language's terms (\p{Script=Greek}, \p{sc:Greek},
// \p{LC}), as PCRE names them (\p{Greek}, \p{L&}).
QString propertiesAsPCRE(const QString &pattern)
{
    if (!pattern.contains(QStringLiteral("\\p{")) && !pattern.contains(QStringLiteral("\\P{")))
        return pattern;
    static const QStringList prefixes = {QStringLiteral("Script="), QStringLiteral("Script:"),
                                         QStringLiteral("sc="), QStringLiteral("sc:")};
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != kBackslash || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar n = pattern.at(i + 1);
        if ((n == QLatin1Char('p') || n == QLatin1Char('P')) && i + 2 < pattern.size() &&
            pattern.at(i + 2) == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 3);
            if (close > 0) {
                QString name = pattern.mid(i + 3, close - i - 3);
                // The negation sign stands before the prefix, so it comes off for the comparison
                // and goes back on afterwards: \p{^Script=Greek} becomes \p{^Greek}.
                const bool negated = name.startsWith(QLatin1Char('^'));
                if (negated)
                    name.remove(0, 1);
                for (const QString &prefix : prefixes) {
                    if (name.startsWith(prefix)) {
                        name.remove(0, prefix.size());
                        break;
                    }
                }
                if (name == QLatin1String("LC"))
                    name = QStringLiteral("L&");
                out += QStringLiteral("\\") + n + QLatin1Char('{') +
                       (negated ? QStringLiteral("^") : QString()) + name + QLatin1Char('}');
                i = close;
                continue;
            }
        }
        out += c;
        out += pattern.at(++i);
    }
    return out;
}

// Ruby's \k<n>, a group by its number, as PCRE's \g{n}.
QString numberedReferencesAsPCRE(const QString &pattern)
{
    if (!pattern.contains(QStringLiteral("\\k<")))
        return pattern;
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != kBackslash || i + 1 >= pattern.size()) {
            out += pattern.at(i);
            continue;
        }
        if (pattern.at(i + 1) == QLatin1Char('k') && i + 2 < pattern.size() &&
            pattern.at(i + 2) == QLatin1Char('<')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('>'), i + 3);
            // Needs a closing bracket and at least one character between; a missing bracket gives
            // -1 and fails too.
            bool number = close > i + 3;
            // Digits, with a minus allowed in first place, mark a number: \k<-1> becomes \g{-1},
            // while \k<year> fails at its first letter and is copied unchanged.
            for (qsizetype d = i + 3; number && d < close; ++d)
                number = pattern.at(d).isDigit() || (d == i + 3 && pattern.at(d) == QLatin1Char('-'));
            if (number) {
                out += QStringLiteral("\\g{") + pattern.mid(i + 3, close - i - 3) + QLatin1Char('}');
                i = close;
                continue;
            }
        }
        out += pattern.at(i);
        out += pattern.at(++i);
    }
    return out;
}

// The ASCII and Unicode letters of Ruby's option groups ("a", "d", "u"), which PCRE has not, out of
// the group at the pattern's start that the Ruby copy writes.
QString withoutRubyCharacterSetOptions(const QString &pattern)
{
    if (!pattern.startsWith(QStringLiteral("(?")))
        return pattern;
    qsizetype end = 2;
    QString letters;
    while (end < pattern.size() && pattern.at(end).isLetter())
        letters += pattern.at(end++);
    // A group must close right after its letters to count. (?i:...) and (?<name>...) stop at
    // another character and are left alone.
    if (end >= pattern.size() || pattern.at(end) != QLatin1Char(')') || letters.isEmpty())
        return pattern;
    QString kept = letters;
    kept.remove(QLatin1Char('a')).remove(QLatin1Char('d')).remove(QLatin1Char('u'));
    if (kept == letters)
        return pattern;
    // A group left without letters goes altogether: "(?ai)x" becomes "(?i)x", but "(?a)x" becomes
    // "x".
    return (kept.isEmpty() ? QString() : QStringLiteral("(?") + kept + QLatin1Char(')')) +
           pattern.mid(end + 1);
}

// A text that begins and ends with the same delimiter loses both.
QString withoutDelimiters(const QString &text, const QString &delimiters)
{
    // The length test comes first: it keeps front() and back() off an empty text, and a lone "/"
    // from counting as both of its delimiters.
    if (text.size() >= 2 && text.front() == text.back() && delimiters.contains(text.front()))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

QString FromJavaScript(const QString &clipboard)
{
    // With every line end a single CR, a backslash before a line break is followed by one
    // character, which the switch can drop as a continued line.
    const QString text = M_TextUtils::ReplaceLineEndings(clipboard, QStringLiteral("\r"));
    QString out;
    out.reserve(text.size());
    qsizetype i = !text.isEmpty() && text.front() == kQuote ? 1 : 0;
    const qsizetype last = text.size() - 1;
    while (i <= last) {
        const QChar c = text.at(i);
        if (c == kBackslash) {
            // A backslash with nothing after it is dropped.
            if (i == last)
                break;
            const QChar n = text.at(i + 1);
            // From here the position is past the escape's letter; cases that read digits or braces
            // move it on themselves.
            i += 2;
            switch (n.unicode()) {
            case 'r':
            case 'n':
                // Each is a line end of its own: "\r\n" gives two, not one CR LF pair.
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'b':
                out += QChar(0x08);
                break;
            case 0x2028:
            case 0x2029:
                break; // a continued line
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'v':
                out += QLatin1Char('\v');
                break;
            case '\r':
                break; // a continued line
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7': {
                // \0 is NUL; with more digits, as with 1 to 7, JavaScript's octal escape of up to
                // three digits (value at most 0377).
                uint value = n.unicode() - '0';
                // Digits allowed after the first, so that the value stays within 255: \377 gives 3
                // * 64 + 7 * 8 + 7 = 255, while \400 is read as \40 (32) followed by a plain "0".
                const qsizetype most = n <= QLatin1Char('3') ? 2 : 1;
                for (qsizetype d = 0; d < most && i < text.size() && text.at(i) >= QLatin1Char('0') &&
                                      text.at(i) <= QLatin1Char('7');
                     ++d)
                    value = value * 8 + (text.at(i++).unicode() - '0');
                out += QChar(char16_t(value));
                break;
            }
            case 'u':
                if (i < text.size() && text.at(i) == QLatin1Char('{')) {
                    // \u{H...}: any number of hexadecimal digits up to U+10FFFF.
                    const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
                    bool ok = close > i + 1;
                    const uint code = ok ? text.mid(i + 1, close - i - 1).toUInt(&ok, 16) : 0;
                    if (ok && code <= 0x10FFFF) {
                        out += Utf8::fromCodePoint(code);
                        i = close + 1;
                    } else {
                        out += n;
                    }
                    break;
                }
                [[fallthrough]];
            case 'x':
                // Without enough digits the letter stands for itself and the text after it is read
                // as usual.
                if (const auto decoded = hexCharacter(text, i, n == QLatin1Char('x') ? 2 : 4)) {
                    out += *decoded;
                    i += n == QLatin1Char('x') ? 2 : 4;
                } else {
                    out += n;
                }
                break;
            default:
                out += n;
            }
            continue;
        }
        // A bare quote is dropped in last place only. An escaped one was consumed in the switch,
        // so a final \" keeps its quote.
        if (!(c == kQuote && i == last))
            out += c;
        ++i;
    }
    return withLineFeeds(propertiesAsPCRE(unicodeEscapesAsPCRE(out)));
}

QString FromObjectiveC(const QString &clipboard)
{
    const QString text = M_TextUtils::ReplaceLineEndings(clipboard, QStringLiteral("\r"));
    // Text that opens with a literal starts outside, and its first quote switches to inside.
    // Otherwise the walk starts inside, so bare text is kept.
    bool inside = !M_RegExUtils::RegExContains(text, QStringLiteral("(?mi-Us)\\A\\s*(?:@\\s*)?\""), true);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Quotes switch sides and are not copied, so @"ab" @"cd" joins to "abcd".
        if (c == kQuote) {
            inside = !inside;
        } else if (c == kBackslash) {
            // The escaped character is stepped over outside a literal too, so an escaped quote
            // never switches sides.
            if (++i >= text.size() || !inside)
                continue;
            const QChar n = text.at(i);
            if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else
                out += n;
        } else if (inside) {
            out += c;
        }
    }
    return withLineFeeds(out);
}

QString FromPHP(const QString &text)
{
    QString out = text;
    // Pairs are taken from left to right without overlap: four backslashes become two, and an odd
    // one left over stays.
    return withLineFeeds(out.replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
}

// The "u" the PHP copy writes after the closing delimiter goes with the delimiters; the window's
// search always reads UTF-8.
QString FromPHPSearch(const QString &text)
{
    // The delimiters are checked as well as the "u", so a bare pattern such as "menu" keeps its
    // last letter. The shortest match is "//u".
    const bool modifier = text.size() >= 3 && text.back() == QLatin1Char('u') &&
                          (text.front() == QLatin1Char('/') || text.front() == QLatin1Char('|')) &&
                          text.at(text.size() - 2) == text.front();
    // Halving precedes the property rewrite: \\p{sc:Greek} becomes \p{sc:Greek}, then \p{Greek}.
    // Before it, the doubled backslash would be copied as a pair and the property missed.
    return propertiesAsPCRE(
        FromPHP(withoutDelimiters(modifier ? text.chopped(1) : text, QStringLiteral("/|"))));
}

QString FromRubySearch(const QString &text)
{
    // The slashes go first, because the option group is looked for at the very start of the
    // pattern.
    return withLineFeeds(numberedReferencesAsPCRE(propertiesAsPCRE(
        unicodeEscapesAsPCRE(withoutRubyCharacterSetOptions(withoutDelimiters(text, QStringLiteral("/")))))));
}

QString FromRubyReplace(const QString &text)
{
    QString out = text;
    return withLineFeeds(out.replace(QStringLiteral("\\\""), QStringLiteral("\"")));
}

std::optional<QString> FromXojo(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    Obj_RBEvaluator evaluator;
    if (!evaluator.Evaluate(text, true))
        return std::nullopt;
    // An expression that evaluates to empty text gives an empty string here, which the caller can
    // tell from the failures above.
    return withLineFeeds(Obj_RBEvaluator::ResultText(evaluator.Result()));
}

} // namespace M_PasteFromCode
