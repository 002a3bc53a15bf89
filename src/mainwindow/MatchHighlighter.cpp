#include "mainwindow/MatchHighlighter.h"

#include "editors/ColouredTextPainter.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_Special_Styled.h"
#include "editors/LongLines.h"
#include "engine/Thd_Matcher.h"
#include "platform/Clock.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

namespace
{

constexpr quint8 kNone = 0xff;
// Longer blocks get no formats (setting them lays the whole block out again): their colours are
// painted over what is on screen.
constexpr int kLargeBlock = int(LongLines::kRelaidWhole);

} // namespace

// Marks a block that carries our formats; the document deletes it with its block, so the
// highlighter always knows which blocks to clear.
class MatchHighlighter::Marker : public QTextBlockUserData
{
public:
    Marker(MatchHighlighter *owner, const QTextBlock &block) : mOwner(owner), mBlock(block)
    {
        mOwner->mMarked.insert(this);
    }
    ~Marker() override
    {
        if (mOwner)
            mOwner->mMarked.erase(this);
    }
    MatchHighlighter *mOwner;
    QTextBlock mBlock;
};

MatchHighlighter::MatchHighlighter(EF_Special_Styled *field, bool colourEmptyRanges)
    : QObject(field), mField(field), mColourEmpty(colourEmptyRanges)
{
    // Whatever brings other blocks on screen.
    connect(field, &QPlainTextEdit::updateRequest, this, [this] { pSchedule(); });
    connect(field->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pSchedule(); });
    field->viewport()->installEventFilter(this);
    // A field that draws its text itself asks for the colours of the lines it draws.
    mView = qobject_cast<EF_OwnerTextView *>(field);
    if (mView) {
        mView->SetColourSource([this](qint64 from, qint64 to) { return RunsIn(from, to); });
    }
}

void MatchHighlighter::pColoursChanged()
{
    if (mView)
        mView->ColoursChanged();
    pSchedule();
    pRepaintLarge();
}

MatchHighlighter::~MatchHighlighter()
{
    for (Marker *marker : mMarked)
        marker->mOwner = nullptr;
}

bool MatchHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        pSchedule();
    // Also without colours: Qt would work out the whole of a long block for every paint.
    if (event->type() == QEvent::Paint && mLargeOnScreen)
        return pPaintViewport(static_cast<QPaintEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool MatchHighlighter::pPaintViewport(QPaintEvent *event)
{
    const PositionMap &map = pPositions();
    return ColouredTextPainter::PaintViewport(mField, event, [&](int from, int to) {
        // The painter counts in the document's UTF-16 positions.
        ColourRuns runs = RunsIn(map.ToCodePoint(from), map.ToCodePoint(to));
        for (ColourRun &run : runs) {
            const int a = map.ToUtf16(int(run.start));
            run.length = map.ToUtf16(int(run.start + run.length)) - a;
            run.start = a;
        }
        return runs;
    });
}

void MatchHighlighter::pRepaintLarge()
{
    if (mLargeOnScreen)
        mField->viewport()->update();
}

void MatchHighlighter::SetRanges(const Ranges *ranges)
{
    mRanges = ranges;
    pColoursChanged();
}

bool MatchHighlighter::RunSlice(qint64 &index, qint64 textLength, const QList<QColor> &colours)
{
    const long long started = Clock::Ticks();
    mColours = colours;
    const int highest = int(colours.size()) - 1;
    int k = 0;
    bool over = false;
    while (true) {
        if (!mRanges || index >= mRanges->Count()) {
            over = true;
            break;
        }
        const qint64 start = mRanges->Start(index);
        const qint64 length = mRanges->Length(index);
        if (start + length > textLength) {
            over = true;
            break;
        }
        quint8 colour = kNone;
        if ((length > 0 || mColourEmpty) && highest >= 0) {
            colour = quint8(k);
            k = k >= highest ? 0 : k + 1;
        }
        if (size_t(index) < mColour.size())
            mColour[size_t(index)] = colour;
        else
            mColour.push_back(colour);
        ++index;
        mShownUpTo = std::max(mShownUpTo, index);
        if (Clock::Ticks() - started > 3)
            break;
    }
    pColoursChanged();
    return over;
}

void MatchHighlighter::Clear()
{
    mColour.clear();
    mShownUpTo = 0;
    mMarkers = false;
    pRepaintLarge();
    // Every block that carries formats of ours is made plain again.
    const std::vector<Marker *> marked(mMarked.begin(), mMarked.end());
    for (Marker *marker : marked) {
        const QTextBlock block = marker->mBlock;
        block.layout()->setFormats({});
        mField->document()->markContentsDirty(block.position(), block.length());
        QTextBlock(block).setUserData(nullptr);
    }
}

void MatchHighlighter::SetMarkersShown(bool shown)
{
    if (mMarkers == shown)
        return;
    mMarkers = shown;
    pColoursChanged();
}

int MatchHighlighter::ColourOf(qint64 i) const
{
    if (i < 0 || i >= mShownUpTo || size_t(i) >= mColour.size() || mColour[size_t(i)] == kNone)
        return -1;
    return mColour[size_t(i)];
}

const PositionMap &MatchHighlighter::pPositions() const
{
    // The field's own: one map per revision of the text, whoever asks first.
    return mField->Positions();
}

QList<MatchHighlighter::Run> MatchHighlighter::RunsIn(qint64 from, qint64 to) const
{
    QList<Run> runs;
    if (to <= from)
        return runs;
    if (mMarkers) {
        // Markers first, so that a match over one is drawn over it. The text is read without a
        // copy, so the marker's closing line break may be any break the document makes.
        const QString &marker = Thd_Matcher::SplitMarker();
        const QStringView text = mField->TextView();
        const QStringView markerText = QStringView(marker).chopped(1);
        const PositionMap &map = pPositions();
        const int markerLength = int(marker.size());
        qsizetype at = map.ToUtf16(int(std::max<qint64>(0, from - markerLength + 1)));
        const qsizetype end = map.ToUtf16(int(to));
        const QColor disabled = mField->palette().color(QPalette::Disabled, QPalette::Text);
        // Only markers that start before the stretch's end: the search never runs on to the
        // end of a long text.
        const QStringView searched = text.first(std::min(text.size(), end + markerText.size()));
        while ((at = searched.indexOf(markerText, at)) >= 0 && at < end) {
            const qint64 start = map.ToCodePoint(int(at));
            const qsizetype breakAt = at + markerText.size();
            if (breakAt < text.size() && EF_Special_Styled::IsLineBreak(text.at(breakAt)) &&
                (!mBreakIsCR || mBreakIsCR(start + markerLength - 1))) {
                const qint64 a = std::max(start, from);
                const qint64 b = std::min<qint64>(start + markerLength, to);
                if (b > a)
                    runs.append({a, b - a, disabled, false});
            }
            at += 1;
        }
    }
    if (!mRanges || mShownUpTo == 0)
        return runs;
    // The last range that starts at or before `from`; ranges never overlap, so no earlier one
    // reaches into the stretch.
    qint64 lo = 0;
    qint64 hi = std::min(mShownUpTo, mRanges->Count()) - 1;
    const qint64 last = hi;
    qint64 first = 0;
    while (lo <= hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (mRanges->Start(mid) <= from) {
            first = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    for (qint64 i = first; i <= last; ++i) {
        const qint64 start = mRanges->Start(i);
        if (start >= to)
            break;
        const int colour = ColourOf(i);
        if (colour < 0 || colour >= mColours.size())
            continue;
        const qint64 a = std::max(start, from);
        const qint64 b = std::min(start + mRanges->Length(i), to);
        if (b > a)
            runs.append({a, b - a, mColours.at(colour), true});
    }
    return runs;
}

void MatchHighlighter::pSchedule()
{
    if (mScheduled)
        return;
    mScheduled = true;
    // Before the next paint: a queued call runs ahead of the low-priority update request.
    QMetaObject::invokeMethod(
        this,
        [this] {
            mScheduled = false;
            FormatVisibleBlocks();
        },
        Qt::QueuedConnection);
}

void MatchHighlighter::FormatVisibleBlocks()
{
    if (!mField->isVisible() || mField->document()->isEmpty())
        return;
    // With nothing to show and nothing to take away, only whether a long block is on screen.
    const bool formatting = mMarkers || mShownUpTo > 0 || !mMarked.empty();
    const bool largeWasOnScreen = mLargeOnScreen;
    mLargeOnScreen = false;
    ColouredTextPainter::ForEachVisibleBlock(mField, [&](const QTextBlock &block) {
        if (block.length() > kLargeBlock)
            mLargeOnScreen = true;
        else if (formatting)
            pFormatBlock(block);
    });
    // A large block scrolled into view is drawn by this highlighter from now on.
    if (mLargeOnScreen && !largeWasOnScreen)
        mField->viewport()->update();
}

void MatchHighlighter::pFormatBlock(const QTextBlock &block)
{
    auto *marker = dynamic_cast<Marker *>(block.userData());
    const bool wanted = mMarkers || mShownUpTo > 0;
    if (!wanted && !marker)
        return;

    const int blockStart = block.position();
    const int from = blockStart;
    const int to = blockStart + block.length() - 1;
    QList<QTextLayout::FormatRange> formats;
    if (wanted) {
        const PositionMap &map = pPositions();
        for (const Run &run : RunsIn(map.ToCodePoint(from), map.ToCodePoint(to))) {
            QTextLayout::FormatRange range;
            range.start = map.ToUtf16(int(run.start)) - blockStart;
            range.length = map.ToUtf16(int(run.start + run.length)) - blockStart - range.start;
            range.format.setForeground(run.colour);
            if (run.underline)
                range.format.setFontUnderline(true);
            formats.append(range);
        }
    }
    QTextLayout *layout = block.layout();
    if (layout->formats() == formats)
        return;
    layout->setFormats(formats);
    // Lays the block out again with its formats, without a change of the text.
    mField->document()->markContentsDirty(blockStart, block.length());
    if (formats.isEmpty())
        QTextBlock(block).setUserData(nullptr);
    else if (!marker)
        QTextBlock(block).setUserData(new Marker(this, block));
}
