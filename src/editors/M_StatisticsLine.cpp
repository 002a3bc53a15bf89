#include "editors/M_StatisticsLine.h"

#include "core/M_Escaping.h"
#include "platform/PositionMap.h"
#include "platform/Utf8.h"

#include <QLocale>
#include <QStringList>

namespace M_StatisticsLine
{

namespace
{

QString withThousands(qint64 n)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

} // namespace

QString For(const QString &text, const PositionMap &map, int selStart, int selLength)
{
    const int length = map.Length();
    QStringList items;
    const bool atCharacter = length >= 1 && selStart < length;
    if (atCharacter) {
        const int at = map.ToUtf16(selStart);
        char32_t code = Utf8::codePointAt(text, at);
        // Every line break the field's document makes reads as a CR; the LF of a CR LF pair that
        // a field keeps is itself.
        const bool pairsLf = code == U'\n' && at > 0 && text.at(at - 1) == QLatin1Char('\r');
        if ((code == U'\n' && !pairsLf) || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1)
            code = U'\r';
        // A line separator is a character of the text (it keeps its code) but would break the
        // label's line, so it is shown escaped as the other invisible characters are.
        static const M_Escaping::ReplacementTable lineSeparator{{0x2028, QStringLiteral("\\x{2028}")}};
        items << QStringLiteral("[");
        items << QLatin1Char('"') +
                     M_Escaping::EscapeInvisibles(Utf8::fromCodePoint(code), QStringLiteral("\\s"),
                                                  lineSeparator, true) +
                     QLatin1Char('"');
        items << QStringLiteral("dec:") << QStringLiteral("%1").arg(uint(code), 3, 10, QLatin1Char('0'));
        items << QStringLiteral("hex:")
              << (code <= 15 ? QStringLiteral("0") : QString()) + QString::number(uint(code), 16).toUpper();
        QString octal = QString::number(uint(code), 8);
        if (code <= 63)
            octal.prepend(QLatin1Char('0'));
        if (code <= 7)
            octal.prepend(QLatin1Char('0'));
        items << QStringLiteral("oct:") << octal;
        items << QStringLiteral("]");
    }
    if (selLength >= 2)
        items << QStringLiteral("Sel:") << withThousands(selLength);
    if (atCharacter)
        items << QStringLiteral("Pos:") << withThousands(selStart + 1);
    items << QStringLiteral("Len:") << withThousands(length);
    return items.join(QLatin1Char(' '));
}

} // namespace M_StatisticsLine
