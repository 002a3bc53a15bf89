#pragma once

#include "code/CopyAsCodeState.h"
#include "code/M_PatternTranslation.h"

#include <QString>
#include <QStringList>

// The Code items of Copy Pattern As: short pieces of code of a target language that apply the
// window's patterns and options to a variable "sourceText" the user's own code supplies.
namespace M_CodeSnippets
{

// Default option values of a newly created object of the classes the Xojo snippets use.
struct RegExDefaults {
    bool matchEmpty = true;
    bool stringBeginIsLineBegin = true;
    bool stringEndIsLineEnd = true;
    int lineEndType = 0;
};
struct RegExMBSDefaults {
    bool executeOptionNotEmpty = false;
    bool executeOptionNotBOL = false;
    bool executeOptionNotEOL = false;
    bool compileOptionNewLineAnyCRLF = false;
    bool compileOptionNewLineCR = false;
    bool compileOptionNewLineCRLF = false;
    bool compileOptionNewLineLF = false;
};

QString Code4D(const CopyAsCodeState &state, bool french);
QString CodeAppleScript(const CopyAsCodeState &state);
QString CodeJavaScript(const CopyAsCodeState &state);
QString CodeObjectiveC(const CopyAsCodeState &state);
QString CodePerl(const CopyAsCodeState &state);
QString CodePHP(const CopyAsCodeState &state);
QString CodeRuby(const CopyAsCodeState &state);
QString CodeXojo(const CopyAsCodeState &state, const RegExDefaults &defaults = {});
QString CodeRegExMBS(const CopyAsCodeState &state, const RegExMBSDefaults &defaults = {});

// The replacements as the Replace Pattern items write them: JavaScript's string literal (or,
// where a \N is a group for some matches only, its function of the match), the others the body
// of the language's string literal. The Code items of PHP and Ruby pass a callback or a block
// there instead.
QString ReplacementJavaScript(const CopyAsCodeState &state);
QString ReplacementPerl(const CopyAsCodeState &state);
QString ReplacementPHP(const CopyAsCodeState &state);
QString ReplacementRuby(const CopyAsCodeState &state);

// What the language cannot do of the window's search pattern, of its replacement, and of both
// as the Code item copies them (the replacement in replace mode only), one sentence each.
QStringList SearchLimits(const CopyAsCodeState &state, M_PatternTranslation::Language language);
QStringList ReplaceLimits(const CopyAsCodeState &state, M_PatternTranslation::Language language);
QStringList CodeLimits(const CopyAsCodeState &state, M_PatternTranslation::Language language);

} // namespace M_CodeSnippets
