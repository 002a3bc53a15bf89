#pragma once

#include <QString>

class PositionMap;

// The statistics line under a text field: the character at the selection's start (shown with
// invisible characters escaped, and its decimal, hexadecimal and octal code), "Sel:" with the
// selection's length when it holds two or more characters, "Pos:" (1-based) and "Len:". Numbers
// are grouped as the default locale groups them.
namespace M_StatisticsLine
{

// text as the field reports it, or as its owner keeps it (any line break reads as CR but the LF of
// a CR LF pair), positions
// its PositionMap (the field keeps one per text, so a line costs no scan of the text); selStart
// and selLength in code points.
QString For(const QString &text, const PositionMap &positions, int selStart, int selLength);

} // namespace M_StatisticsLine
