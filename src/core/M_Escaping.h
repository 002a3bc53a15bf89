#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Texts turned into forms that can be shown or pasted as pattern or program text.
namespace M_Escaping
{

// Replacements for EscapeInvisibles, by code point: a text is written instead of the character;
// std::nullopt keeps the character unchanged.
using ReplacementTable = QHash<char32_t, std::optional<QString>>;

// "'" + text + "'" and "\"" + text + "\""; quotes inside are not escaped.
QString SingleQuoted(const QString &text);
QString DoubleQuoted(const QString &text);

// Every invisible character written as a PCRE escape: NUL \000, tab \t, LF \n, FF \f, CR \r,
// space as spaceText, other codes below 27 as \cA..\cZ, 27 to 31 as \x1B..\x1F. With
// markUnicodeControls, characters of the category Other (\pC: DEL, C1 controls, format marks,
// private use...) become \xHH or \x{HHHH}. The table overrides all of these. Backslashes already
// in the text are kept as they are.
QString EscapeInvisibles(const QString &text, const QString &spaceText, const ReplacementTable &table = {},
                         bool markUnicodeControls = false);

// Every line longer than width characters cut into pieces of at most width characters, joined
// again with joiner. With noBreakAfter (the characters themselves; a character given twice counts
// once) no piece ends with one of those characters where that can be avoided. A width below 1 or an empty joiner changes
// nothing; with noBreakAfter the width must be at least 2.
QStringList &WrapLongLines(QStringList &lines, int width, const QString &joiner, const QString &noBreakAfter);
QString WrapLongLine(const QString &line, int width, const QString &joiner, const QString &noBreakAfter);

// Every character of text that occurs in characters (letters without regard to case) gets escape
// put before it; a pair that already begins with the escape is copied unchanged.
QString EscapeCharacters(const QString &text, const QString &characters, const QString &escape);

} // namespace M_Escaping
