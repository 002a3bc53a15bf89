#include "core/M_Escaping.h"

#include "core/M_TextUtils.h"
#include "core/Obj_CharacterDB.h"
#include "engine/M_RegExUtils.h"
#include "platform/PositionMap.h"
#include "platform/RegExMBS.h"
#include "platform/Utf8.h"

#include <memory>
#include <vector>

namespace
{

// The \pC engine, compiled once and kept; used from the GUI thread only.
std::unique_ptr<RegExMBS> gUnicodeControls;

RegExMBS *unicodeControlsEngine()
{
    if (!gUnicodeControls) {
        gUnicodeControls = M_RegExUtils::NewRegEx();
        if (!gUnicodeControls->Compile(QStringLiteral("\\pC")) || !gUnicodeControls->Study())
            gUnicodeControls.reset(); // try again on the next call
    }
    return gUnicodeControls.get();
}

// Code points of a text; an unpaired surrogate counts as one character, as in its UTF-8 form.
std::vector<char32_t> codePoints(const QString &text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

QString hex(char32_t code)
{
    return QString::number(code, 16).toUpper();
}

} // namespace

namespace M_Escaping
{

QString SingleQuoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString DoubleQuoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString EscapeInvisibles(const QString &text, const QString &spaceText, const ReplacementTable &table,
                         bool markUnicodeControls)
{
    if (text.isEmpty())
        return text;
    const std::vector<char32_t> chars = codePoints(text);

    std::vector<bool> flagged;
    if (markUnicodeControls) {
        if (RegExMBS *engine = unicodeControlsEngine()) {
            flagged.assign(chars.size(), false);
            for (int rc = engine->Execute(text, 0); rc > 0; rc = engine->ExecuteNext()) {
                const int index = engine->OffsetCharacters(0);
                if (index >= 0 && index < static_cast<int>(flagged.size()))
                    flagged[index] = true;
            }
        }
    }

    QString out;
    out.reserve(text.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const auto entry = table.constFind(c);
        if (entry != table.constEnd()) {
            out += entry->has_value() ? **entry : Utf8::fromCodePoint(c);
            continue;
        }
        switch (c) {
        case 0:
            out += QLatin1String("\\000");
            continue;
        case 9:
            out += QLatin1String("\\t");
            continue;
        case 10:
            out += QLatin1String("\\n");
            continue;
        case 12:
            out += QLatin1String("\\f");
            continue;
        case 13:
            out += QLatin1String("\\r");
            continue;
        case 32:
            out += spaceText;
            continue;
        default:
            break;
        }
        if (c < 27) {
            out += QLatin1String("\\c") + QChar(static_cast<char16_t>(c + 64));
        } else if (c < 32) {
            out += QLatin1String("\\x") + hex(c);
        } else if (!flagged.empty() && flagged[i]) {
            const QString digits = hex(c);
            out += digits.size() <= 2 ? QLatin1String("\\x") + digits
                                      : QLatin1String("\\x{") + digits + QLatin1Char('}');
        } else {
            out += Utf8::fromCodePoint(c);
        }
    }
    return out;
}

QStringList &WrapLongLines(QStringList &lines, int width, const QString &joiner, const QString &noBreakAfter)
{
    if (lines.isEmpty() || width < 1 || joiner.isEmpty())
        return lines;
    // A piece pattern needs room for one character before the last; narrower widths cut plainly.
    const bool keepApart = !noBreakAfter.isEmpty() && width >= 2;
    // Each character written as an escape, so none of them (], ^, -, \) changes the class.
    QString characterClass;
    for (const char32_t c : noBreakAfter.toUcs4())
        characterClass += QStringLiteral("\\x{%1}").arg(static_cast<uint>(c), 0, 16);
    const QString piecePattern =
        QStringLiteral(".{1,%1}[^").arg(width - 1) + characterClass + QStringLiteral("]|.{%1}").arg(width);
    for (QString &line : lines) {
        if (PositionMap::CodePointLength(line) <= width)
            continue;
        QStringList pieces = keepApart ? M_RegExUtils::SplitByRegEx(line, piecePattern, true)
                                       : M_TextUtils::SplitIntoChunks(line, width);
        if (pieces.isEmpty())
            continue; // the characters did not make a valid class: leave the line whole
        if (pieces.size() >= 2) {
            const QString joined = pieces.at(pieces.size() - 2) + pieces.last();
            if (PositionMap::CodePointLength(joined) <= width) {
                pieces.removeLast();
                pieces.last() = joined;
            }
        }
        line = pieces.join(joiner);
    }
    return lines;
}

QString WrapLongLine(const QString &line, int width, const QString &joiner, const QString &noBreakAfter)
{
    QStringList lines{line};
    return WrapLongLines(lines, width, joiner, noBreakAfter).first();
}

QString EscapeCharacters(const QString &text, const QString &characters, const QString &escape)
{
    if (text.isEmpty())
        return text;
    const qint64 escapeCode = escape.isEmpty() ? -1 : escape.toUcs4().value(0, 0);
    Obj_CharacterDB cursor(text);
    cursor.MoveFirst();
    QString out;
    while (!cursor.IsEOF()) {
        if (M_TextUtils::IsIn(cursor.ThisChar(), characters)) {
            out += escape + cursor.ThisChar();
            cursor.MoveNext();
        } else if (cursor.ThisCharAsc() == escapeCode) {
            out += escape + cursor.NextChar();
            cursor.MoveTo(cursor.Index() + 2);
        } else {
            out += cursor.ThisChar();
            cursor.MoveNext();
        }
    }
    return out;
}

} // namespace M_Escaping
