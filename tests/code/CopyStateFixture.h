#pragma once

#include "code/CopyAsCodeState.h"

// A window state whose four search-pattern forms are all the given pattern.
inline CopyAsCodeState stateWith(const QString &pattern, const QString &replace = QString(),
                                 bool replaceMode = false, const QString &lineEnd = QStringLiteral("\n"))
{
    CopyAsCodeState s;
    s.pattern = s.patternWithoutComments = s.dotMatchAllPattern = s.dotMatchAllPatternWithoutComments =
        pattern;
    s.replacePattern = replace;
    s.doReplace = replaceMode;
    s.platformLineEnd = lineEnd;
    return s;
}
