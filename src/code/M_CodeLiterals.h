#pragma once

#include "code/CopyAsCodeState.h"
#include "code/M_PatternTranslation.h"
#include "code/M_ReplacementTranslation.h"

#include <QString>
#include <QStringList>

// The search and replace patterns of a window written as string or regex literals of the
// copy-as-code targets. Pure functions of the gathered window state.
namespace M_CodeLiterals
{

// The search pattern as copying takes it: without comments while Alt is held, every line end the
// platform's.
QString CopySearchPattern(const CopyAsCodeState &state);
// The dot-matches-newline form while that option is on (Alt as above); line ends as the field
// holds them.
QString CopySearchPatternDotMatchAll(const CopyAsCodeState &state);

// The option letters of the window: "i" and "m" always, "s" and "U" when asked for. "m" can be
// left out for targets whose "m" means something else.
void ModeStringsFromOptions(const CopyAsCodeState &state, QStringList &onLetters, QStringList &offLetters,
                            bool withDotAll, bool withGreedy, bool withMultiline = true);
// The pattern with one merged option group after its leading directives; the pattern's own
// leading groups win over the window's letters. An empty pattern stays empty.
QString InsertOptionsIntoSearchPattern(const CopyAsCodeState &state, const QString &pattern, bool withDotAll,
                                       bool withGreedy, bool withMultiline = true);

// The continuation joiner of long AppleScript lines: '" & ', U+00AC, CR, tab, '"'.
QString AppleScriptJoiner();

// The window's options as the pattern translations read them.
M_PatternTranslation::Modes TranslationModes(const CopyAsCodeState &state);
// The search pattern as copying takes it (CopySearchPattern), in the language's regex syntax.
M_PatternTranslation::Translation SearchTranslation(const CopyAsCodeState &state,
                                                    M_PatternTranslation::Language language);
// What the window's reading of its replacement depends on: the search pattern's groups, the
// ones every match reaches, their names, the line end \n writes.
M_ReplacementTranslation::Context ReplacementContext(const CopyAsCodeState &state,
                                                     M_PatternTranslation::Language language);
// The replace pattern as copying takes it: a line break typed in it is the platform's line end.
QString CopyReplacePattern(const CopyAsCodeState &state);

QString SearchPatternAppleScript(const CopyAsCodeState &state);
QString ReplacePatternAppleScript(const CopyAsCodeState &state);
QString SearchPatternObjectiveC(const CopyAsCodeState &state);
QString ReplacePatternObjectiveC(const CopyAsCodeState &state);
QString SearchPattern4D(const CopyAsCodeState &state);
// The JavaScript search pattern as a double-quoted string literal.
QString SearchPatternJavaScript(const CopyAsCodeState &state);
QString SearchPatternPerl(const CopyAsCodeState &state);
QString SearchPatternPHP(const CopyAsCodeState &state);
QString SearchPatternRuby(const CopyAsCodeState &state);
QString SearchPatternXojo(const CopyAsCodeState &state);
QString ReplacePatternXojo(const CopyAsCodeState &state);

} // namespace M_CodeLiterals
