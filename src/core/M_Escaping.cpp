#include "core/M_Escaping.h"

#include "core/M_TextUtils.h"
#include "platform/GuiThread.h"
#include "platform/PositionMap.h"
#include "platform/RegExMBS.h"
#include "platform/Utf8.h"

#include <memory>
#include <vector>

namespace
{

// An engine over UTF-8 with the options the escaping patterns rely on: letters of a class
// without regard to case, "." matching neither CR nor LF. Nullptr when the pattern does not
// compile.
std::unique_ptr<RegExMBS> compiledEngine(const QString &pattern)
{
    auto engine = std::make_unique<RegExMBS>(0);
    engine->SetCompileOptionCaseLess(true);
    engine->SetCompileOptionNewLineAnyCRLF(true);
    engine->SetCompileOptionUTF8(true);
    engine->SetCompileOptionNoUTF8Check(true);
    if (!engine->Compile(pattern) || !engine->Study())
        return nullptr;
    return engine;
}

// The \pC engine, compiled once and kept; used from the GUI thread only.
std::unique_ptr<RegExMBS> gUnicodeControls;

RegExMBS *unicodeControlsEngine()
{
    Q_ASSERT(GuiThread::IsCurrent());
    if (!gUnicodeControls)
        gUnicodeControls = compiledEngine(QStringLiteral("\\pC")); // tried again on the next call if null
    return gUnicodeControls.get();
}

// The line cut after each match of the piece pattern (each piece ending with its match), the rest
// after the last match as the last piece. An empty list when the pattern does not compile.
QStringList cutAfterMatches(const QString &line, const QString &piecePattern)
{
    const std::unique_ptr<RegExMBS> engine = compiledEngine(piecePattern);
    if (!engine)
        return {};
    QStringList pieces;
    int from = 0; // first byte not yet in a piece
    for (int rc = engine->Execute(line, 0); rc > 0; rc = engine->ExecuteNext()) {
        const int end = engine->Offset(1);
        pieces << Utf8::decode(engine->TextUtf8().constData() + from, qMax(0, end - from));
        from = qMax(from, end);
    }
    pieces << Utf8::decode(QByteArrayView(engine->TextUtf8()).sliced(from));
    return pieces;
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
    const std::vector<char32_t> chars = Utf8::codePoints(text);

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
        QStringList pieces =
            keepApart ? cutAfterMatches(line, piecePattern) : M_TextUtils::SplitIntoChunks(line, width);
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
    const QStringView escapeCharacter =
        escape.isEmpty() ? QStringView() : QStringView(escape).left(escape.at(0).isHighSurrogate() ? 2 : 1);
    // One walk over the code points, each looked at in place: a pattern can be long.
    const QStringView view(text);
    const auto lengthAt = [&view](qsizetype i) {
        return i + 1 < view.size() && view.at(i).isHighSurrogate() && view.at(i + 1).isLowSurrogate() ? 2 : 1;
    };
    QString out;
    out.reserve(text.size() + text.size() / 8 + 1);
    for (qsizetype i = 0; i < view.size();) {
        const qsizetype length = lengthAt(i);
        const QStringView character = view.mid(i, length);
        if (characters.contains(character, Qt::CaseInsensitive)) {
            out += escape;
            out += character;
            i += length;
        } else if (!escapeCharacter.isEmpty() && character == escapeCharacter) {
            // The escape and the character after it, both as they are.
            out += escape;
            i += length;
            if (i < view.size()) {
                const qsizetype next = lengthAt(i);
                out += view.mid(i, next);
                i += next;
            }
        } else {
            out += character;
            i += length;
        }
    }
    return out;
}

} // namespace M_Escaping
