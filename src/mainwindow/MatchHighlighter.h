#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QTextLayout>
#include <functional>
#include <unordered_set>
#include <vector>

#include "editors/ColourRun.h"
#include "platform/PositionMap.h"

class EF_OwnerTextView;
class EF_Special_Styled;
class QPaintEvent;
class QTextBlock;

// The match colours of a text field, shown as formats of the text blocks being laid out
// (QTextLayout::setFormats, as a syntax highlighter does), never as styles of the text: the text,
// its undo, its selection, its scroll position and its visibility are left alone, and what it
// costs follows what is on screen. Each block looks up its ranges with a binary search by
// position and gets them in their colour, underlined. Blocks too long to lay out again (a line of
// megabytes) get no formats: while one is on screen the highlighter draws the viewport itself,
// the same colours (or none) over the part of each line on screen.
//
// Which range has which colour is decided by runs of time slices, as the window's timers drive
// them (RunSlice): the colours take turns from one coloured range to the next, starting again
// with the first colour in every slice. A range shows its colour once a run has reached it.
//
// Split markers ("<<Pattwick_Split>>" and a line break) can be shown in the disabled-text
// colour as well; a match over one shows the match colour.
class MatchHighlighter : public QObject
{
    Q_OBJECT
public:
    // The ranges to colour, in order of position, in characters of the field's text. They never
    // overlap; a range may be empty.
    class Ranges
    {
    public:
        virtual ~Ranges() = default;
        virtual qint64 Count() const = 0;
        virtual qint64 Start(qint64 i) const = 0;
        virtual qint64 Length(qint64 i) const = 0;
    };

    // colourEmptyRanges: an empty range takes its turn of the colours (the replaced text's empty
    // replacements), rather than being passed over.
    MatchHighlighter(EF_Special_Styled *field, bool colourEmptyRanges);
    ~MatchHighlighter() override;

    // The ranges runs colour from now on (the highlighter does not own them). Colours already
    // given stay until Clear: a new run over the same ranges paints over them.
    void SetRanges(const Ranges *ranges);
    // One slice of a run from range index (which it advances): colours ranges until more than 3
    // ticks have passed since the slice began, and at least one. Returns true when the run is
    // over: every range is done, or a range reaches beyond textLength (it and the later ones stay
    // uncoloured).
    bool RunSlice(qint64 &index, qint64 textLength, const QList<QColor> &colours);
    // No colours: no range coloured and no markers shown.
    void Clear();
    void SetMarkersShown(bool shown);
    bool MarkersShown() const { return mMarkers; }
    // Whether the line break at a character position (just after a marker) counts as the
    // marker's carriage return; unset: every break does.
    void SetBreakIsCarriageReturn(std::function<bool(qint64)> test) { mBreakIsCR = std::move(test); }

    // The colour index range i shows (-1 for none), and the formats a stretch of the text gets
    // (characters from, to), as the field's blocks show them.
    int ColourOf(qint64 i) const;
    using Run = ColourRun;
    QList<Run> RunsIn(qint64 from, qint64 to) const;

    // Formats the blocks on screen now, rather than from the event loop.
    void FormatVisibleBlocks();
    // Blocks that carry formats of this highlighter.
    int FormattedBlockCount() const { return int(mMarked.size()); }

private:
    class Marker;
    friend class Marker;
    void pSchedule();
    void pColoursChanged();
    void pFormatBlock(const QTextBlock &block);
    bool pPaintViewport(QPaintEvent *event);
    void pRepaintLarge();
    const PositionMap &pPositions() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    EF_Special_Styled *mField;
    EF_OwnerTextView *mView = nullptr;
    bool mColourEmpty;
    const Ranges *mRanges = nullptr;
    std::vector<quint8> mColour; // per range: index into mColours, kNone when it has none
    qint64 mShownUpTo = 0;       // ranges before it show their colour
    QList<QColor> mColours;
    bool mMarkers = false;
    std::function<bool(qint64)> mBreakIsCR;
    bool mScheduled = false;
    bool mLargeOnScreen = false;
    std::unordered_set<Marker *> mMarked;
};
