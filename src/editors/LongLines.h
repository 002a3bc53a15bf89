#pragma once

#include <QtGlobal>

// The lengths (UTF-16 units) at which a line of text is treated as long. Qt lays a block (one line
// of a field's text) out whole whenever its text or its formats change, and works out the
// character attributes and script items of the whole block for any position or glyph asked of one
// of its lines: a cost in proportion to the line's length, 40-120 ms on a line of 1.7 MB and
// seconds on longer ones.
namespace LongLines
{

// The visual lines of a longer block are shaped one at a time, on their own, for drawing
// (ColouredTextPainter), rather than asked of the block's layout.
inline constexpr qsizetype kShapedAlone = 1 << 12;

// The longest block Qt is left to lay out again whole: a longer one gets its match colours
// painted over the screen, never set as formats (MatchHighlighter), and a source with a longer
// line goes into its field at once rather than in appended pieces, each of which would lay the
// whole line out again.
inline constexpr qsizetype kRelaidWhole = 1 << 15;

// The replaced-text view lays a line out whole, as the ordinary field does, up to this length
// (about 10 ms); a longer line is wrapped in pieces of about kViewPiece, each laid out alone, so
// what a jump or a paint costs follows the screen, never the line.
inline constexpr qsizetype kViewLaidOutWhole = 1 << 16;
inline constexpr qsizetype kViewPiece = 1 << 12;

} // namespace LongLines
