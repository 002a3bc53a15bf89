#pragma once

#include <QString>

// Quoting of a search or replace pattern for the string and regex literals of the copy-as-code
// targets. Each function takes the pattern text and returns the body of the literal: no
// surrounding quotes, slashes or delimiters. Line ends are given as parameters where they matter.
//
// Base: what both pattern fields share; Search: the search-pattern variants; Replace: the
// replace-pattern variants. The guards at the end keep a pattern from ending or escaping the
// literal it is written into, so text from a document cannot become code of the snippet.
namespace M_CodeQuoting
{

namespace Base
{
// Backslashes doubled, then a backslash before every double quote.
QString FixStringForAppleScript(const QString &text);
QString FixStringForObjectiveC(const QString &text);
// A backslash before every "/" that is not already escaped.
QString FixStringForPerl(const QString &text);
// Backslashes doubled, then a backslash before every single quote.
QString FixStringForPHP(const QString &text);
// Double quotes doubled; line breaks stay.
QString FixStringForXojo(const QString &text);
} // namespace Base

namespace Search
{
// Backslashes doubled, then a backslash before every double quote.
QString FixStringFor4D(const QString &text);
// The pattern in JavaScript's regex syntax: PCRE's character escapes (\x{...}, \xH, \o{...}, \0nn,
// \cX, \a, \e) as \xHH, \uHHHH or a surrogate pair, identity escapes of characters that are not
// JavaScript syntax without their backslash, braces and brackets PCRE reads as characters escaped,
// POSIX classes as their ASCII sets. Valid with and without the u flag where PCRE's meaning allows.
QString JavaScriptPattern(const QString &pattern);
// Whether a pattern of JavaScriptPattern means the same under the u flag, which makes JavaScript
// count characters (not UTF-16 units) as the window does.
bool JavaScriptTakesUnicodeFlag(const QString &jsPattern);
// The body of a JavaScript double-quoted string whose value is JavaScriptPattern(text): backslashes
// doubled, double quotes escaped, then invisible characters as string escapes (a space as \x20,
// controls as \t, \f or \xHH); each line break becomes \n plus a line continuation ending in lineEnd.
QString FixStringForJavaScript(const QString &text, const QString &lineEnd);
// The delimiter a PHP pattern gets: "/" when the text holds "|", else "|".
QString PHPDelimiter(const QString &text);
// Unescaped delimiters escaped on the raw text, then quoted for a single-quoted PHP string.
QString FixStringForPHP(const QString &text);
// Unescaped slashes escaped, interpolation ("#{", "#@", "#$") escaped and a lone trailing
// backslash doubled, so the pattern cannot end the regex literal early or run code; character
// escapes in Ruby's form (\xHH below 0x80, else \u{H...}).
QString FixStringForRuby(const QString &text);
} // namespace Search

namespace Replace
{
// The three read the workbench's replacement notation ($1, $&, \1, \n, \x41, \\ ...) so that the
// copied code gives the text the engine gives wherever the target can say it.
//
// A JavaScript double-quoted string for String.replace, on one line: the template's escapes stay
// single-backslash escapes where JavaScript reads them alike, group references become "$n" or
// "$&", quotes and invisible characters are escaped (CR and LF as \n).
QString FixStringForJavaScript(const QString &text);
// A Ruby double-quoted string for gsub: \n, \f and \xHH stay, references become "\\n", a
// backslash the replacement holds reaches gsub doubled, quotes and interpolation ("#{", "#@",
// "#$") are escaped.
QString FixStringForRuby(const QString &text);
// The body of a PHP single-quoted string for preg_replace: references as "$n" or "\\n", the
// characters the template's escapes stand for written as themselves, then quoted as
// Base::FixStringForPHP quotes.
QString FixStringForPHP(const QString &text);
// CR as \r, LF as \n, then double quotes doubled. One line.
QString FixStringForXojo(const QString &text);
} // namespace Replace

// A Perl pattern with every "@", and every "$" that is not an end anchor, kept from interpolating,
// code blocks ("(?{", "(??{", "(*{") disarmed and a lone trailing backslash doubled.
QString PerlGuardPattern(const QString &text);
// A Perl replacement with every "@", and every "$" that begins no group reference ("$1", "${1}",
// "$&"), escaped, and a lone trailing backslash doubled.
QString PerlGuardReplacement(const QString &text);

} // namespace M_CodeQuoting
