/*
 * Turns a search's option record into engine switches, negating those whose sense is opposite;
 * ReplaceAllMatches is not passed on.
 */
#include "platform/RegExOptions.h"

#include "platform/RegExMBS.h"

void RegExOptions::ApplyTo(RegExMBS &engine) const
{
    engine.SetCompileOptionCaseLess(!CaseSensitive);
    engine.SetCompileOptionDotAll(DotMatchAll);
    engine.SetCompileOptionUngreedy(!Greedy);
    engine.SetCompileOptionMultiline(!TreatTargetAsOneLine);
    // A value outside 1 to 4, not just 0, ends up accepting CR, LF or CR LF.
    switch (LineEndType) {
    case 2:
        engine.SetCompileOptionNewLineCR(true);
        break;
    case 3:
        engine.SetCompileOptionNewLineCRLF(true);
        break;
    case 1:
    case 4:
        engine.SetCompileOptionNewLineLF(true);
        break;
    default:
        engine.SetCompileOptionNewLineAnyCRLF(true);
        break;
    }
    engine.SetExecuteOptionNotEmpty(!MatchEmpty);
    engine.SetExecuteOptionNotBOL(!StringBeginIsLineBegin);
    engine.SetExecuteOptionNotEOL(!StringEndIsLineEnd);
    engine.SetCompileOptionUTF8(true);
    // With its check off, PCRE requires the pattern to be well-formed UTF-8 already.
    engine.SetCompileOptionNoUTF8Check(true);
}
