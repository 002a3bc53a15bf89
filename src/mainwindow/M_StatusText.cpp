/*
 * Turns search results, errors and durations into the text of the status line. The number
 * formatters do their own grouping and decimals, and ResultLine and MicrosecondsToBestString build
 * on them. The functions keep no state, so they can be called in any order.
 */
#include "mainwindow/M_StatusText.h"

#include <QStringList>
#include <cmath>

namespace M_StatusText
{
namespace
{

const QString kLineEnd = QStringLiteral("\n");

QString grouped(QString digits)
{
    // Goes from the right, so the positions still to come are not shifted by a comma already
    // inserted.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace

QString FormatInteger(qint64 value)
{
    // Negated as unsigned, because the smallest qint64 has no positive counterpart.
    const QString digits = QString::number(value < 0 ? -quint64(value) : quint64(value));
    return (value < 0 ? QStringLiteral("-") : QString()) + grouped(digits);
}

QString FormatDecimal(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const bool negative = value < 0;
    // Rounding comes before the split, so 1.9996 carries over to 2.0 and the fraction cannot reach
    // 1000.
    const double thousandths = std::round(std::fabs(value) * 1000.0);
    const quint64 whole = quint64(thousandths / 1000.0);
    const int fraction = int(thousandths - double(whole) * 1000.0);
    // Padded to three digits so that 5 thousandths read as 005; the loop below then drops trailing
    // zeros but keeps one digit.
    QString decimals = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
    while (decimals.size() > 1 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    // A value such as -0.0004 rounds to zero and is shown without a minus sign.
    const bool zero = whole == 0 && fraction == 0;
    return (negative && !zero ? QStringLiteral("-") : QString()) + grouped(QString::number(whole)) +
           QLatin1Char('.') + decimals;
}

QString MicrosecondsToBestString(double microseconds)
{
    if (microseconds > 500000) {
        const double seconds = microseconds / 1000000;
        return FormatDecimal(seconds) + (seconds == 1 ? QStringLiteral(" sec") : QStringLiteral(" secs"));
    }
    return FormatDecimal(microseconds / 1000) + QStringLiteral(" ms");
}

QString ResultLine(const Result &result)
{
    QString line;
    if (result.HasSearchText && result.HasSourceText) {
        line += result.MatchCount == 0 ? QStringLiteral("No match found")
                                       : QStringLiteral("Found: ") + FormatInteger(result.MatchCount);
        if (result.Selected) {
            line += kLineEnd;
            if (result.Selected->NoMatch)
                line += QStringLiteral("No Match");
            else
                line += QStringLiteral("Start: ") + FormatInteger(result.Selected->StartPos + 1) +
                        QStringLiteral(", Length: ") + FormatInteger(result.Selected->Length);
        }
        if (result.TotalMicroseconds > 0) {
            line += kLineEnd + QStringLiteral("Search Time: ") +
                    MicrosecondsToBestString(result.TotalMicroseconds);
            if (result.AverageMicroseconds != result.TotalMicroseconds)
                line += QStringLiteral(", Avg: ") + MicrosecondsToBestString(result.AverageMicroseconds);
        }
    }
    // Stands outside the block above, so the note appears even when no result is shown.
    if (result.IncompleteSearch)
        line += QStringLiteral(" (INCOMPLETE SEARCH)");
    return line;
}

QString SearchErrorText(const QString &message, int code, int offset, const QString &searchPattern)
{
    QString text = message.isEmpty() ? QStringLiteral("Unknown Error: ") + QString::number(code) : message;
    if (offset == 0 || code == kErrorWithoutPosition)
        return text;
    // Positions count characters, so a character outside the BMP is one.
    const QList<uint> chars = searchPattern.toUcs4();
    const qsizetype length = chars.size();
    // An offset past the end is reported as the pattern's last character.
    const qsizetype p = qMin<qsizetype>(offset, length);
    text += kLineEnd + QStringLiteral("error starts around char. ") + QString::number(p) +
            QStringLiteral(" in search pattern");
    // Shows up to two characters on either side of the position. In a pattern of 12 with offset 7,
    // s is 5 and characters 5 to 9 appear with dots at both ends.
    const qsizetype s = qMax<qsizetype>(1, p - 2);
    const QList<uint> piece = chars.mid(s - 1, 5);
    // With an empty pattern there is nothing to quote, so the text ends after the position.
    if (piece.isEmpty())
        return text;
    text += QStringLiteral(": ");
    if (s > 1)
        text += QStringLiteral("...");
    text += QString::fromUcs4(reinterpret_cast<const char32_t *>(piece.constData()), piece.size());
    if (s - 1 + piece.size() < length)
        text += QStringLiteral("...");
    return text;
}

} // namespace M_StatusText
