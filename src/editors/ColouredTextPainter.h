#pragma once

#include "editors/ColourRun.h"

#include <QColor>
#include <climits>
#include <functional>

class QPaintEvent;
class QPlainTextEdit;
class QTextBlock;

// Draws a QPlainTextEdit's viewport itself, with the glyphs of every visible line in colours its
// owner gives: per line only the part on screen (and within the area being painted), so what
// drawing costs follows the screen, whatever the length of a line, and Qt never lays a block out
// again for a colour. Character-format backgrounds and colours, the selections (over any colour)
// and the cursor are drawn as the editor draws them.
namespace ColouredTextPainter
{

// Gives the runs of colour over the UTF-16 document positions [from, to) (in those positions);
// the characters outside every run keep their own format colour (or the palette's text colour).
using Colourer = std::function<ColourRuns(int from, int to)>;

// The UTF-16 document positions the lines on screen span, whatever the event painted.
struct Visible {
    int from = INT_MAX;
    int to = -1;
};

// Paints the event's area of the editor's viewport. False (nothing painted) where the editor must
// draw itself: an empty document (its placeholder text) or input-method composition on screen.
bool PaintViewport(QPlainTextEdit *editor, QPaintEvent *event, const Colourer &colourer,
                   Visible *visible = nullptr);

// The blocks on screen, top to bottom, found from the editor's scroll position (no hit test,
// which would work out the character attributes of a whole long block).
void ForEachVisibleBlock(const QPlainTextEdit *editor, const std::function<void(const QTextBlock &)> &visit);

} // namespace ColouredTextPainter
