/*
 * Holds the stateless logic of a character chart: the texts of a row, parsing and filtering of
 * typed numbers, decoding of dropped text, and the chart's position and caption color.
 * HasCharacter decides which code points are real characters, and both CellsFor and DragText rely
 * on it, so a row and its drag text agree. ParseNumber and FilterEditedText share digitValue,
 * which knows no base, so each of them checks the digit against its own base. Results that can
 * fail come back as an empty optional, kOverflow or an empty string.
 */
#include "chart/M_CharacterChart.h"

#include "core/M_Encoding.h"
#include "core/M_Escaping.h"
#include "menus/M_WindowList.h"
#include "platform/Utf8.h"

#include <QMimeData>
#include <algorithm>
#include <limits>

namespace M_CharacterChart
{

namespace
{
// 0-9, then a-z (either case) as 10-35; -1 for anything else.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    return -1;
}
} // namespace

bool HasCharacter(qint64 codePoint)
{
    // Clearing the low 11 bits maps the whole surrogate range D800 to DFFF onto D800, so one
    // comparison excludes it: DFFF becomes D800, while E000 stays E000.
    return codePoint >= 0 && codePoint < kCodePointCount && (codePoint & ~qint64(0x7FF)) != 0xD800;
}

QString DecimalText(qint64 number)
{
    return QString::number(number);
}

QString HexText(qint64 number)
{
    const QString hex = QString::number(number, 16).toUpper();
    // Pads to at least two digits: 10 gives "0A", 255 gives "FF" and 256 gives "100".
    return hex.size() <= 1 ? QLatin1Char('0') + hex : hex;
}

QString OctalText(qint64 number)
{
    return QString::number(number, 8);
}

RowCells CellsFor(qint64 codePoint)
{
    RowCells cells;
    cells.Valid = HasCharacter(codePoint);
    // A surrogate or out-of-range number shows "inv" here, but its three number columns are still
    // filled.
    cells.Char = cells.Valid ? M_Escaping::EscapeInvisibles(Utf8::fromCodePoint(char32_t(codePoint)),
                                                            QStringLiteral("\\x20"))
                             : QStringLiteral("inv");
    cells.Dec = DecimalText(codePoint);
    cells.Hex = HexText(codePoint);
    cells.Oct = OctalText(codePoint);
    return cells;
}

QString DragText(qint64 codePoint)
{
    // U+FFFD, the replacement character, stands in for a number that has no character, so the drag
    // text never carries a lone surrogate.
    return Utf8::fromCodePoint(HasCharacter(codePoint) ? char32_t(codePoint) : char32_t(0xFFFD));
}

// Skips leading spaces, then reads up to the first character that is no digit in the base. In base
// 16 "1G" gives 1; empty text or a leading minus sign gives 0.
qint64 ParseNumber(const QString &text, int base)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text.at(at));
        if (digit < 0 || digit >= base)
            break;
        // Tested before multiplying, because signed overflow is undefined behavior. In base 16 a 7
        // followed by fifteen Fs is the largest value that passes; sixteen Fs return kOverflow.
        if (value > (std::numeric_limits<qint64>::max() - digit) / base)
            return kOverflow;
        value = value * base + digit;
    }
    return value;
}

DigitKey FilterDigitKey(const QString &keyText, int base)
{
    // A key without text (a modifier alone, a function key) is no key here.
    if (keyText.isEmpty())
        return {KeyAnswer::LeaveToField, {}};
    const QString upper = keyText.toUpper();
    const char32_t code = Utf8::codePointAt(upper, 0);
    // Any base other than 16 is filtered as octal.
    const bool digit = base == 16 ? (code >= U'0' && code <= U'9') || (code >= U'A' && code <= U'F')
                                  : code >= U'0' && code <= U'7';
    if (digit)
        return {KeyAnswer::Insert, base == 16 ? upper : keyText};
    // Backspace, Tab, Escape and the arrow keys; every other control key (Home, End, the page
    // keys, Return, Enter) and Delete are refused as non-digits are.
    if (code == 8 || code == 9 || (code >= 27 && code <= 31))
        return {KeyAnswer::LeaveToField, {}};
    return {KeyAnswer::Beep, {}};
}

std::optional<QString> FilterEditedText(const QString &before, const QString &after, int base)
{
    // What was put in lies between the parts the two texts share at either end.
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < limit && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // The cap at limit - head keeps a character from counting in both shared parts. From "11" to
    // "111" the head is 2 and the tail must stay 0, so that the added 1 is still examined.
    while (tail < limit - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    QString result = after;
    // Only the inserted stretch is checked and uppercased: "1F" to "1aF" gives "1AF", while "1gF"
    // rejects the whole edit. A pure deletion leaves the stretch empty and passes unchanged.
    for (qsizetype i = head; i < after.size() - tail; ++i) {
        const int value = digitValue(after[i]);
        if (value < 0 || value >= base)
            return std::nullopt;
        result[i] = after[i].toUpper();
    }
    return result;
}

namespace
{

// The encoding a "text/plain;charset=..." format names; None for an unknown charset.
M_Encoding::Encoding charsetEncoding(const QString &format)
{
    using M_Encoding::Encoding;
    QString charset;
    // The first part is the media type itself, so it is skipped. Should charset appear twice, the
    // last one wins.
    for (const QString &parameter : format.split(QLatin1Char(';')).mid(1)) {
        const QString trimmed = parameter.trimmed();
        // Quotes and case are removed to match the lowercase names below; 8 is the length of
        // "charset=".
        if (trimmed.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            charset = trimmed.mid(8).remove(QLatin1Char('"')).toLower();
    }
    static const QList<std::pair<QLatin1String, Encoding>> known = {
        {QLatin1String("utf-8"), Encoding::UTF8},
        {QLatin1String("utf8"), Encoding::UTF8},
        {QLatin1String("utf-16"), Encoding::UTF16},
        {QLatin1String("utf-16le"), Encoding::UTF16LE},
        {QLatin1String("utf-16be"), Encoding::UTF16BE},
        {QLatin1String("utf-32"), Encoding::UTF32},
        {QLatin1String("utf-32le"), Encoding::UTF32LE},
        {QLatin1String("utf-32be"), Encoding::UTF32BE},
        {QLatin1String("us-ascii"), Encoding::ASCII},
        {QLatin1String("ascii"), Encoding::ASCII},
        {QLatin1String("iso-8859-1"), Encoding::Latin1},
        {QLatin1String("latin1"), Encoding::Latin1},
        {QLatin1String("windows-1252"), Encoding::Windows1252},
        {QLatin1String("cp1252"), Encoding::Windows1252},
    };
    for (const auto &[name, encoding] : known) {
        if (charset == name)
            return encoding;
    }
    return Encoding::None;
}

} // namespace

QString DroppedText(const QMimeData &data)
{
    using M_Encoding::Encoding;
    for (const QString &format : data.formats()) {
        if (!format.startsWith(QLatin1String("text/plain")))
            continue;
        // A plain format without parameters ends the search at once, leaving the decoding to Qt;
        // formats are tried in the order the data lists them.
        if (!format.contains(QLatin1Char(';')))
            return data.text();
        Encoding encoding = charsetEncoding(format);
        if (encoding == Encoding::None)
            continue;
        QByteArray bytes = data.data(format);
        // UTF-16 and UTF-32 without a stated order take it from their byte-order mark, which is
        // no character of the text.
        const auto takeMark = [&](const QByteArray &mark, Encoding marked) {
            if (!bytes.startsWith(mark))
                return false;
            bytes.remove(0, mark.size());
            encoding = marked;
            return true;
        };
        // The second mark is tried only if the first is absent; with neither, the encoding stays
        // UTF16. The stated charset must choose the marks, since the UTF-32LE mark begins with the
        // bytes of the UTF-16LE one.
        if (encoding == Encoding::UTF16 && !takeMark(M_Encoding::BOM_UTF16LE(), Encoding::UTF16LE))
            takeMark(M_Encoding::BOM_UTF16BE(), Encoding::UTF16BE);
        if (encoding == Encoding::UTF32 && !takeMark(M_Encoding::BOM_UTF32LE(), Encoding::UTF32LE))
            takeMark(M_Encoding::BOM_UTF32BE(), Encoding::UTF32BE);
        return M_Encoding::Decode(M_Encoding::ToUTF8({bytes, encoding}));
    }
    return QString();
}

std::optional<qint64> FirstCodePoint(const QString &text)
{
    // An empty optional keeps "no text" apart from code point 0.
    if (text.isEmpty())
        return std::nullopt;
    return qint64(Utf8::codePointAt(text, 0));
}

std::optional<qint64> ListKeyCodePoint(const QString &keyText)
{
    const std::optional<qint64> code = FirstCodePoint(keyText);
    // Tab, Escape and codes 28 to 31 yield nothing; other control codes, such as 8 and 13, come
    // back as code points.
    if (!code || *code == 9 || (*code >= 27 && *code <= 31))
        return std::nullopt;
    return code;
}

qint64 PlacedLeft(const QRect &documentWindow, qint64 chartWidth, qint64 chartTop,
                  const QList<QRect> &availableAreas)
{
    const qint64 screenWidth = availableAreas.isEmpty() ? 0 : availableAreas.first().width();
    const qint64 fallback = screenWidth - chartWidth - 10;
    const qint64 candidate = qint64(documentWindow.left()) + documentWindow.width() + 10;
    // Prefers a 10 pixel gap right of the document window. With a screen width of 1920 and a chart
    // width of 300 the fallback is 1610: a window ending at 900 gives 910 if that point is on
    // screen, one ending at 1700 gives 1610.
    if (candidate < fallback && M_WindowList::PointIsOnScreen(candidate, chartTop, availableAreas))
        return candidate;
    return fallback;
}

QColor CaptionColor(bool dark)
{
    // Transparency 0x72 and 0x80 as Qt's alpha.
    return dark ? QColor(0xFF, 0xFE, 0xFE, 255 - 0x72) : QColor(0, 0, 0, 255 - 0x80);
}

} // namespace M_CharacterChart
