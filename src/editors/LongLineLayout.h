#pragma once

#include "editors/LongLines.h"

#include <QHash>
#include <QPlainTextDocumentLayout>
#include <functional>

// The plain-text layout of an editor's document, which lays a long block out itself when the
// text wraps at word boundaries or anywhere. Qt looks for a word boundary to the end of a run
// without one before it falls back to breaking anywhere, for every visual line of the run: a
// cost in the square of the run (seconds on a line of 100K letters). Here a visual line is made
// at word boundaries only where a break opportunity lies within its reach, and by breaking
// anywhere otherwise, so the lines are Qt's own and their cost follows the line.
class LongLineLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT
public:
    explicit LongLineLayout(QTextDocument *document);

    // Blocks at least this long are laid out here.
    static constexpr qsizetype kLaidOutHere = LongLines::kShapedAlone;
    // Blocks longer than kRelaidWhole and up to kKeptLaidOut keep their glyphs and character
    // attributes between layouts (about 36 bytes a character), so the caret's place on such a
    // line is not worked out over the whole block again at each selection; no more than
    // kKeptInAll units of a document's text are kept so.
    static constexpr qsizetype kKeptLaidOut = qsizetype(1) << 21;
    static constexpr qsizetype kKeptInAll = qsizetype(1) << 22;

    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // The width the field wraps its lines at (what it gives Qt's layout, the width of its
    // viewport), asked as lines are laid out; 0 (the default) lays nothing out here.
    void SetWrapWidth(std::function<qreal()> width);

    // Lines longer than this (0: none) are the field's to lay out and draw (EF_OwnerTextView):
    // here they get no lines and no height, so Qt never shapes them whole.
    void LeaveToField(qsizetype longerThan);
    bool LeftToField(const QTextBlock &block) const;

    // The visual lines made here since the start: broken anywhere (a line's worth of work each),
    // and at word boundaries (where Qt goes on to the next break opportunity); and the lines
    // whose break opportunities had to be analysed (a pass over the whole line each).
    struct LineCounts {
        qint64 anywhere = 0;
        qint64 atWordBoundaries = 0;
        qint64 analysed = 0;
    };
    static LineCounts LinesMade();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    bool pLaysOut(const QTextBlock &block) const;
    qreal pWrapWidth() const;
    void pLayOut(const QTextBlock &block);

    int mBlockCount; // as the base class last counted the document's blocks
    // The layouts that keep their glyphs, and their length in all (a block's memory goes with
    // it; the count starts again when the whole text is replaced).
    QHash<const QTextLayout *, qsizetype> mKept; // with the length counted for each
    qsizetype mKeptUnits = 0;
    qsizetype mLeftAbove = 0;
    std::function<qreal()> mWrapWidth;
};
