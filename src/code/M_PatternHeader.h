#pragma once

#include <QString>
#include <QStringList>

// Splits a pattern into its leading start-of-pattern directives ("(*UTF8)", ...), the option
// letters that its leading option groups ("(?i)", "(?x-s)") switch on and off, and the rest.
namespace M_PatternHeader
{

// Directives only count before the first option group; an option group with a ":" belongs to
// the rest. Every letter ends up at most once in onLetters and offLetters together: the last
// group that names it decides. pattern and rest may be the same variable.
// Throws RegExSearchPatternException when one of the shared header regexes does not compile.
void ParsePattern(const QString &pattern, QStringList &directives, QStringList &onLetters,
                  QStringList &offLetters, QString &rest);

} // namespace M_PatternHeader
