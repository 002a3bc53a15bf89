#include "code/M_PasteFromCode.h"

#include "code/M_CodeQuoting.h"
#include "code/Obj_RBEvaluator.h"
#include "core/M_TextUtils.h"
#include "engine/M_RegExUtils.h"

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
    if (from + count > text.size())
        return std::nullopt;
    uint code = 0;
    for (qsizetype k = from; k < from + count; ++k) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(text.at(k).toLower());
        if (digit < 0)
            return std::nullopt;
        code = code * 16 + uint(digit);
    }
    return QString(QChar(char16_t(code)));
}

// A text that begins and ends with the same delimiter loses both.
QString withoutDelimiters(const QString &text, const QString &delimiters)
{
    if (text.size() >= 2 && text.front() == text.back() && delimiters.contains(text.front()))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

QString FromJavaScript(const QString &clipboard)
{
    const QString text = M_TextUtils::ReplaceLineEndings(clipboard, QStringLiteral("\r"));
    QString out;
    out.reserve(text.size());
    qsizetype i = !text.isEmpty() && text.front() == kQuote ? 1 : 0;
    const qsizetype last = text.size() - 1;
    while (i <= last) {
        const QChar c = text.at(i);
        if (c == kBackslash) {
            if (i == last)
                break;
            const QChar n = text.at(i + 1);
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
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'v':
                out += QLatin1Char('\v');
                break;
            case '\r':
                break; // a continued line
            case 'x':
            case 'u':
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
        if (!(c == kQuote && i == last))
            out += c;
        ++i;
    }
    return withLineFeeds(out);
}

QString FromObjectiveC(const QString &clipboard)
{
    const QString text = M_TextUtils::ReplaceLineEndings(clipboard, QStringLiteral("\r"));
    bool inside = !M_RegExUtils::RegExContains(text, QStringLiteral("(?mi-Us)\\A\\s*(?:@\\s*)?\""), true);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kQuote) {
            inside = !inside;
        } else if (c == kBackslash) {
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
    return withLineFeeds(out.replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
}

QString FromPHPSearch(const QString &text)
{
    return FromPHP(withoutDelimiters(text, QStringLiteral("/|")));
}

QString FromRubySearch(const QString &text)
{
    return withLineFeeds(withoutDelimiters(text, QStringLiteral("/")));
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
    return withLineFeeds(Obj_RBEvaluator::ResultText(evaluator.Result()));
}

} // namespace M_PasteFromCode
