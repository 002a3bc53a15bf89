#pragma once

#include <QColor>
#include <QList>
#include <QtGlobal>

// A stretch of text drawn in a colour, underlined or not: what the match highlighter hands the
// fields that draw its colours. Positions are in the units the giver names (characters of the
// field's text, or UTF-16 positions of a document).
struct ColourRun {
    qint64 start = 0;
    qint64 length = 0;
    QColor colour;
    bool underline = false;
    bool operator==(const ColourRun &) const = default;
};
using ColourRuns = QList<ColourRun>;
