/*
 * Turns the text of numeric fields into integers or doubles, and integers back into grouped text.
 * Digits are matched as ASCII and doubles parsed in the C locale, so the user's locale has no
 * influence. ToInteger also accepts the infinities that LeadingNumber can return.
 */
#include "dialogs/M_PrefsNumbers.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace M_PrefsNumbers
{
namespace
{

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

qint64 DigitsValue(const QString &text)
{
    quint64 value = 0;
    bool any = false;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            continue;
        any = true;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tested before the multiplication, which could otherwise overflow: with
        // 922337203685477580 read so far, a next digit 7 still fits and gives the maximum, while
        // an 8 returns the minimum.
        if (value > (quint64(std::numeric_limits<qint64>::max()) - digit) / 10)
            return std::numeric_limits<qint64>::min();
        value = value * 10 + digit;
    }
    return any ? qint64(value) : 0;
}

double LeadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype begin = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    for (; i < n && isAsciiDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; i < n && isAsciiDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return 0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const qsizetype exponentStart = j;
        while (j < n && isAsciiDigit(text[j]))
            ++j;
        // An exponent counts when it has digits: "12em" gives 12, "12e3x" gives 12000.
        if (j > exponentStart)
            end = j;
    }
    bool ok = false;
    const double number = QLocale::c().toDouble(QStringView(text).sliced(begin, end - begin), &ok);
    // An overflow comes back as an infinity, an underflow as something else that is not ok.
    return ok || std::isinf(number) ? number : 0.0;
}

qint64 ToInteger(double number)
{
    // The integer maximum, 2^63 - 1, has no exact double, so the upper test excludes 2^63 itself;
    // -2^63 is exact and passes.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(number) || number >= limit || number < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(number));
}

QString Grouped(qint64 number)
{
    // Unsigned, so that the most negative value has a magnitude too.
    quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
    QString digits = QString::number(magnitude);
    // Works from the right, so an insertion leaves the positions still to come unchanged: 1234567
    // becomes 1234,567 at 4, then 1,234,567 at 1. Three digits get no comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace M_PrefsNumbers
