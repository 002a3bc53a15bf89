#pragma once

#include <QString>

// Quoting of a search or replace pattern for the string and regex literals of the copy-as-code
// targets. Each function takes the pattern text and returns the body of the literal: no
// surrounding quotes, slashes or delimiters. Line ends are given as parameters where they matter.
//
// Base: what both pattern fields share; Search: the search-pattern variants; Replace: the
// replace-pattern variants (JavaScript's, Perl's, PHP's and Ruby's replacements are written by
// M_ReplacementTranslation). The guards at the end keep a pattern from ending or escaping the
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
// The body of a JavaScript double-quoted string whose value is a pattern in JavaScript's syntax
// (M_PatternTranslation): backslashes doubled, double quotes escaped, then invisible characters
// as string escapes (a space as \x20, controls as \t, \f or \xHH); each line break becomes \n
// plus a line continuation ending in lineEnd.
QString FixStringForJavaScript(const QString &jsPattern, const QString &lineEnd);
// The delimiter a PHP pattern gets: "/" when the text holds "|", else "|".
QString PHPDelimiter(const QString &text);
// Unescaped delimiters escaped on the raw text, then quoted for a single-quoted PHP string.
QString FixStringForPHP(const QString &text);
// A pattern in Ruby's syntax (M_PatternTranslation) for a regex literal: unescaped slashes and
// interpolation ("#{", "#@", "#$") escaped and a lone trailing backslash doubled, so the pattern
// cannot end the literal early or run code.
QString FixStringForRuby(const QString &text);
} // namespace Search

namespace Replace
{
// CR as \r, LF as \n, then double quotes doubled. One line.
QString FixStringForXojo(const QString &text);
} // namespace Replace

// A Perl pattern with every "@", and every "$" that is not an end anchor, kept from interpolating,
// code blocks ("(?{", "(??{", "(*{") disarmed and a lone trailing backslash doubled.
QString PerlGuardPattern(const QString &text);

} // namespace M_CodeQuoting
