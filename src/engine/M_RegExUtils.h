#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class RegExMBS;

// Small regex services used outside a search. Each call makes its own engine; a pattern that does
// not compile gives the function's empty answer, never an error. Positions are 1-based UTF-8 byte
// positions, 0 meaning not found.
namespace M_RegExUtils
{

// A plain engine with the standard options: case-insensitive, greedy, dot not matching line
// breaks, CR/LF/CRLF line ends, empty matches allowed, multiline, UTF-8. Not yet compiled.
std::unique_ptr<RegExMBS> NewRegEx();

// Byte position of the first match at or after start (1-based; 0 and 1 both mean the
// beginning). An empty pattern answers start - 1 (not below 0) without searching; an empty text,
// no match or a bad pattern answer 0. Quantifiers are lazy here.
int RegExInStr(int start, const QString &text, const QString &pattern, bool caseSensitive);
// Whether RegExInStr(0, ...) finds the pattern.
bool RegExContains(const QString &text, const QString &pattern, bool caseSensitive);

// text cut at the matches of pattern. Without keepMatches the pieces between the matches; with it
// each piece runs up to and including its match. The rest after the last match is always the last
// piece. An empty text or pattern gives the text's characters; a bad pattern an empty list.
// Empty matches step on by one character, so any pattern ends.
QStringList SplitByRegEx(const QString &text, const QString &pattern, bool keepMatches);

// Every run of two or more equal characters from characters replaced by the run's first
// character (letters of a run may differ in case). With no characters the text is unchanged.
QString CollapseRepeats(const QString &text, const QString &characters);

} // namespace M_RegExUtils
