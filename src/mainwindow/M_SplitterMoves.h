#pragma once

class LayoutGeometry;

// How the document window shares a vertical move of one of its three level splitter bars among
// the fields that no bar carries, holding each to its least height. The bar has already moved
// itself and its registered controls; the relayout that follows puts labels and bars in line.
// A move is signed, in points, positive downward. Every change reads the value and writes it
// back changed, in a fixed order.
namespace M_SplitterMoves
{

inline constexpr int kLeastText = 75;          // source (replace layout), replaced text, match list
inline constexpr int kLeastSourceSearch = 183; // the source in the search layout
inline constexpr int kLeastPatterns = 56;      // the pattern row, judged by fldSearch

// What a control `height` high gives of `wanted` while keeping `least`: all of it when it can,
// otherwise what it has above `least` (negative for a control already below it, which is then
// brought back up to it).
int Give(int height, int wanted, int least);

// The bar below the pattern fields: up, the source grows upward; down, the source, then (replace
// layout) the replaced text, then the match list give room; what none gives sends the bar back up.
void MoveAfterPatternSplitter(LayoutGeometry &g, int delta, bool doReplace);
// The bar above the match list: down, the list gives to the field above it; up, the replaced
// text (replace layout), the source and the pattern row give to the list, nearest first.
void MoveMatchListSplitter(LayoutGeometry &g, int delta, bool doReplace);
// The bar between the source and the replaced text (replace layout only): the two fields trade
// height, then the pattern row (up) or the match list (down) gives.
void MoveOutputSplitter(LayoutGeometry &g, int delta);

} // namespace M_SplitterMoves
