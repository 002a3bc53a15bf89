#pragma once

#include <QString>

// How the preferences window reads and writes the numbers of its fields. Two readings exist:
// the engine limits keep only their digits (so "250,000" and "150 000" read as written), the
// font sizes take the number the text begins with. Every conversion is defined for any text:
// a number beyond the signed 64-bit range becomes the most negative value, which the settings'
// guards turn into their fallbacks.
namespace M_PrefsNumbers
{

// The number formed by the digits 0-9 of the text; 0 without digits.
qint64 DigitsValue(const QString &text);
// The number at the start of the text (blanks, a sign, digits, a fraction, an exponent); 0 when
// the text does not begin with one. Too large a number gives an infinity.
double LeadingNumber(const QString &text);
// Truncated toward zero; NaN and values outside the signed 64-bit range give its minimum.
qint64 ToInteger(double number);
// The "#," format: decimal digits grouped in threes by commas ("10,000", "0", "-1,234").
QString Grouped(qint64 number);

} // namespace M_PrefsNumbers
