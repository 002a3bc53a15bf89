#include "editors/EF_OwnerTextView.h"
#include "editors/EF_OwnerTextView_State.h"

#include "core/M_TextFieldUtils.h"
#include "core/M_TextUtils.h"
#include "editors/LongLineLayout.h"
#include "editors/LongLines.h"
#include "platform/PositionMap.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QFontMetrics>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{

using LongLines::kViewLaidOutWhole;
using LongLines::kViewPiece;

// The characters the document's cursor treats as word separators (besides white space).
bool atWordSeparator(QChar c)
{
    return c.unicode() < 0x80 && QLatin1String(".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").contains(c);
}

// A character that belongs to the one before it: never the first of a piece.
bool continuesCluster(QStringView text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isLowSurrogate() || c.unicode() == 0x200D || (c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F))
        return true;
    if (text.at(at - 1).unicode() == 0x200D)
        return true;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && at + 1 < text.size())
        code = QChar::surrogateToUcs4(c, text.at(at + 1));
    const QChar::Category category = QChar::category(code);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

} // namespace

EF_OwnerTextView::EF_OwnerTextView(QWidget *parent) : EF_Searchable(parent), m(std::make_unique<State>())
{
    m->lines.Push(1);
    // A page step of the scroll bar (a click beside its handle, Space) scrolls as a page key
    // does, without the caret; the base class would take it to its own empty document.
    disconnect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this, nullptr);
    // The base class sets the range from its document as that changes: set again from here.
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this, [this] {
        if (m->own && !m->settingBars)
            pScheduleScrollBars();
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        pSyncOwnText();
        if (action != QAbstractSlider::SliderPageStepAdd && action != QAbstractSlider::SliderPageStepSub)
            return;
        if (pOwnLayout())
            pPageUpDown(action == QAbstractSlider::SliderPageStepAdd, false, false);
        else
            QMetaObject::invokeMethod(this, "_q_verticalScrollbarActionTriggered", Qt::DirectConnection,
                                      Q_ARG(int, action));
    });
}

EF_OwnerTextView::~EF_OwnerTextView() = default;

void EF_OwnerTextView::SetColourSource(ColourSource source)
{
    m->colours = std::move(source);
    ColoursChanged();
}

void EF_OwnerTextView::ColoursChanged()
{
    if (!pOwnLayout())
        return;
    pDropLayouts();
    viewport()->update();
}

int EF_OwnerTextView::LineCount() const
{
    return int(m->starts.size());
}

int EF_OwnerTextView::KeptLayoutCount() const
{
    return int(m->layouts.size());
}

qsizetype EF_OwnerTextView::LaidOutLength() const
{
    qsizetype n = 0;
    for (const auto &[key, piece] : m->layouts)
        n += piece.to - piece.from;
    return n;
}

int EF_OwnerTextView::LineOf(qsizetype position16) const
{
    return pParaOf(position16);
}

qsizetype EF_OwnerTextView::FirstVisiblePosition16() const
{
    auto *self = const_cast<EF_OwnerTextView *>(this);
    self->pSyncOwnText();
    if (!pOwnLayout()) {
        // The ordinary field's: its first line at or below the top edge.
        const QTextBlock block = firstVisibleBlock();
        const qreal offset = -contentOffset().y();
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            if (layout->lineAt(i).y() >= offset - 0.5)
                return block.position() + layout->lineAt(i).textStart();
        }
        return block.position();
    }
    return self->pLineStartOf(m->top);
}

// ---- Paragraphs and pieces --------------------------------------------------------------------

qsizetype EF_OwnerTextView::pParaStart(int para) const
{
    return m->starts[size_t(para)];
}

qsizetype EF_OwnerTextView::pParaEnd(int para) const
{
    if (para + 1 >= LineCount())
        return TextView().size();
    const qsizetype next = m->starts[size_t(para) + 1];
    const QStringView text = TextView();
    const bool pair = next - 2 >= m->starts[size_t(para)] && text.at(next - 1) == QLatin1Char('\n') &&
                      text.at(next - 2) == QLatin1Char('\r');
    return next - (pair ? 2 : 1);
}

int EF_OwnerTextView::pParaOf(qsizetype position) const
{
    const auto after = std::upper_bound(m->starts.begin(), m->starts.end(), position);
    return int(std::max<qsizetype>(0, (after - m->starts.begin()) - 1));
}

int EF_OwnerTextView::pPieceCount(int para) const
{
    const qsizetype length = pParaEnd(para) - pParaStart(para);
    if (length <= kViewLaidOutWhole)
        return 1;
    return int((length + kViewPiece - 1) / kViewPiece);
}

// Pieces start at fixed places, moved back to just after a space where one is near (where the
// ordinary field would likely break the line too), never inside a character's cluster.
qsizetype EF_OwnerTextView::pPieceStart(int para, int piece) const
{
    const qsizetype start = pParaStart(para);
    if (piece <= 0)
        return start;
    if (piece >= pPieceCount(para))
        return pParaEnd(para);
    const QStringView text = TextView();
    const qsizetype at = start + qsizetype(piece) * kViewPiece;
    for (qsizetype k = at; k > at - 64; --k) {
        if (text.at(k - 1) == QLatin1Char(' ') || text.at(k - 1) == QLatin1Char('\t'))
            return k;
    }
    qsizetype k = at;
    while (k > at - 64 && continuesCluster(text, k))
        --k;
    return k;
}

int EF_OwnerTextView::pPieceOf(int para, qsizetype position) const
{
    const int count = pPieceCount(para);
    if (count == 1)
        return 0;
    int piece = int(std::clamp<qsizetype>((position - pParaStart(para)) / kViewPiece, 0, count - 1));
    while (piece > 0 && position < pPieceStart(para, piece))
        --piece;
    while (piece + 1 < count && position >= pPieceStart(para, piece + 1))
        ++piece;
    return piece;
}

Qt::LayoutDirection EF_OwnerTextView::pDirection(int para)
{
    const Qt::LayoutDirection set = document()->defaultTextOption().textDirection();
    if (set != Qt::LayoutDirectionAuto)
        return set;
    const auto known = m->directions.find(para);
    if (known != m->directions.end())
        return known->second;
    const qsizetype start = pParaStart(para);
    const bool rtl = TextView().mid(start, pParaEnd(para) - start).isRightToLeft();
    const Qt::LayoutDirection direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
    m->directions[para] = direction;
    return direction;
}

EF_OwnerTextView::Piece &EF_OwnerTextView::pPiece(int para, int piece)
{
    Piece &slot = m->layouts[{para, piece}];
    if (slot.layout)
        return slot;
    const qreal margin = document()->documentMargin();
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * margin);
    slot.from = pPieceStart(para, piece);
    slot.to = pPieceStart(para, piece + 1);
    slot.layout = std::make_unique<QTextLayout>(TextView().mid(slot.from, slot.to - slot.from).toString(),
                                                pPieceFont(slot.from));
    slot.layout->setCacheEnabled(true);
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(pDirection(para));
    slot.layout->setTextOption(option);
    if (m->colours) {
        const PositionMap &map = Positions();
        const qint64 first = map.ToCodePoint(int(slot.from));
        const qint64 last = map.ToCodePoint(int(slot.to));
        QList<QTextLayout::FormatRange> formats;
        for (const ColourRun &run : m->colours(first, last)) {
            const qsizetype a = map.ToUtf16(int(std::max(run.start, first))) - slot.from;
            const qsizetype b = map.ToUtf16(int(std::min(run.start + run.length, last))) - slot.from;
            if (b <= a)
                continue;
            QTextLayout::FormatRange range;
            range.start = int(a);
            range.length = int(b - a);
            range.format.setForeground(run.colour);
            if (run.underline)
                range.format.setFontUnderline(true);
            formats.append(range);
        }
        slot.layout->setFormats(formats);
    }
    // As the plain-text document lays out a block.
    qreal height = 0;
    slot.layout->beginLayout();
    for (;;) {
        QTextLine line = slot.layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
    }
    slot.layout->endLayout();
    slot.height = height;
    // The paragraph's line count is known from now on (a long one's piece by piece).
    const int count = slot.layout->lineCount();
    if (pPieceCount(para) == 1) {
        m->lines.Set(para, count);
    } else {
        std::vector<int> &pieces = m->pieceLines[para];
        pieces.resize(size_t(pPieceCount(para)), 0);
        pieces[size_t(piece)] = count;
        const int guess =
            std::max(1, int(std::ceil(kViewPiece * QFontMetricsF(font()).averageCharWidth() / width)));
        int sum = 0;
        for (int n : pieces)
            sum += n > 0 ? n : guess;
        m->lines.Set(para, sum);
    }
    m->barsDirty = true;
    return slot;
}

// ---- Visual lines -------------------------------------------------------------------------------

EF_OwnerTextView::LineRef EF_OwnerTextView::pLineAt(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, TextView().size());
    const int para = pParaOf(position);
    position = std::min(position, pParaEnd(para));
    const int piece = pPieceOf(para, position);
    const Piece &p = pPiece(para, piece);
    const QTextLine line = p.layout->lineForTextPosition(int(position - p.from));
    return {para, piece, line.isValid() ? line.lineNumber() : std::max(0, p.layout->lineCount() - 1)};
}

bool EF_OwnerTextView::pNext(LineRef &ref)
{
    if (ref.line + 1 < pPiece(ref.para, ref.piece).layout->lineCount()) {
        ++ref.line;
        return true;
    }
    if (ref.piece + 1 < pPieceCount(ref.para)) {
        ref = {ref.para, ref.piece + 1, 0};
        return true;
    }
    if (ref.para + 1 < LineCount()) {
        ref = {ref.para + 1, 0, 0};
        return true;
    }
    return false;
}

bool EF_OwnerTextView::pPrevious(LineRef &ref)
{
    if (ref.line > 0) {
        --ref.line;
        return true;
    }
    if (ref.piece > 0) {
        --ref.piece;
    } else if (ref.para > 0) {
        --ref.para;
        ref.piece = pPieceCount(ref.para) - 1;
    } else {
        return false;
    }
    ref.line = std::max(0, pPiece(ref.para, ref.piece).layout->lineCount() - 1);
    return true;
}

bool EF_OwnerTextView::pIsLast(const LineRef &ref)
{
    LineRef next = ref;
    return !pNext(next);
}

QTextLine EF_OwnerTextView::pTextLine(const LineRef &ref)
{
    const QTextLayout *layout = pPiece(ref.para, ref.piece).layout.get();
    return layout->lineAt(std::clamp(ref.line, 0, layout->lineCount() - 1));
}

qreal EF_OwnerTextView::pHeight(const LineRef &ref)
{
    const Piece &p = pPiece(ref.para, ref.piece);
    const QTextLine line = pTextLine(ref);
    if (line.lineNumber() + 1 < p.layout->lineCount())
        return p.layout->lineAt(line.lineNumber() + 1).y() - line.y();
    return p.height - line.y();
}

qsizetype EF_OwnerTextView::pLineStartOf(const LineRef &ref)
{
    return pPiece(ref.para, ref.piece).from + pTextLine(ref).textStart();
}

qsizetype EF_OwnerTextView::pLineEndOf(const LineRef &ref)
{
    const QTextLine line = pTextLine(ref);
    return pPiece(ref.para, ref.piece).from + line.textStart() + line.textLength();
}

qreal EF_OwnerTextView::pXOf(qsizetype position)
{
    const LineRef ref = pLineAt(position);
    const Piece &p = pPiece(ref.para, ref.piece);
    return p.layout->lineAt(ref.line).cursorToX(int(std::min(position, pParaEnd(ref.para)) - p.from));
}

// A piece's last line ends where the next piece starts, on the next visual line: past its end the
// caret stops before its last character, as on any line that wraps within its paragraph.
qsizetype EF_OwnerTextView::pCursorAt(const LineRef &ref, qreal x)
{
    const Piece &p = pPiece(ref.para, ref.piece);
    const QTextLine line = pTextLine(ref);
    int at = line.xToCursor(x);
    const int end = line.textStart() + line.textLength();
    if (at >= end && ref.piece + 1 < pPieceCount(ref.para) && end > line.textStart())
        at = std::max(line.textStart(), p.layout->previousCursorPosition(end));
    return p.from + at;
}

qreal EF_OwnerTextView::pTopMargin()
{
    if (pIsFirst(m->top))
        return document()->documentMargin();
    if (m->top.line == 0 && m->top.piece == 0)
        return 0;
    // Within a paragraph the plain-text editor scrolls to the bottom of the line above (its
    // natural height, rounded down), not to the top line's own top (the next whole pixel below):
    // with most fonts the top line sits a pixel down.
    LineRef above = m->top;
    pPrevious(above);
    return pHeight(above) - std::floor(pTextLine(above).naturalTextRect().height());
}

// As the plain-text editor hits a point: a line's own place, a paragraph's start above its lines
// and its end below them.
qsizetype EF_OwnerTextView::pHit(const QPointF &point)
{
    LineRef ref = m->top;
    qreal y = pTopMargin();
    while (point.y() < y) {
        if (!pPrevious(ref))
            return 0;
        y -= pHeight(ref);
    }
    while (point.y() >= y + pHeight(ref)) {
        y += pHeight(ref);
        if (!pNext(ref))
            return TextView().size();
    }
    return pCursorAt(ref, point.x() + horizontalScrollBar()->value());
}

// ---- The text going in ----------------------------------------------------------------------

void EF_OwnerTextView::OwnerTextAppended(qsizetype from, qsizetype n)
{
    if (from == 0) {
        m->starts.assign(1, 0);
        m->lines.Clear();
        m->lines.Push(1);
        m->pieceLines.clear();
        m->directions.clear();
        m->longFormats.clear();
        m->anchor = m->position = 0;
        m->x = -1;
        m->top = {};
        pDropLayouts();
    }
    const QStringView text = TextView();
    const int lastBefore = LineCount() - 1;
    for (qsizetype i = from; i < from + n; ++i) {
        if (!IsLineBreak(text.at(i)))
            continue;
        if (text.at(i) == QLatin1Char('\n') && i > 0 && text.at(i - 1) == QLatin1Char('\r') &&
            m->starts.back() == i)
            m->starts.back() = i + 1;
        else
            m->starts.push_back(i + 1);
    }
    // The paragraph that grew and the new ones: guessed until laid out.
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * document()->documentMargin());
    const qreal average = QFontMetricsF(font()).averageCharWidth();
    const auto guess = [&](int para) {
        return std::max(1, int(std::ceil(qreal(pParaEnd(para) - pParaStart(para)) * average / width)));
    };
    for (int para = lastBefore; para < LineCount(); ++para) {
        if (para < m->lines.Size())
            m->lines.Set(para, guess(para));
        else
            m->lines.Push(guess(para));
    }
    for (auto it = m->layouts.lower_bound({lastBefore, 0}); it != m->layouts.end();)
        it = m->layouts.erase(it);
    m->pieceLines.erase(lastBefore);
    m->directions.erase(lastBefore);
    m->longFormats.erase(lastBefore);
    m->width = width;
    // Once for all the pieces going in during this pass of the event loop.
    pScheduleScrollBars();
    viewport()->update();
}

void EF_OwnerTextView::OwnerTextDropped()
{
    m->starts.assign(1, 0);
    m->lines.Clear();
    m->lines.Push(1);
    m->pieceLines.clear();
    m->directions.clear();
    m->longFormats.clear();
    m->anchor = m->position = 0;
    m->top = {};
    pDropLayouts();
    viewport()->update();
}

void EF_OwnerTextView::pDropLayouts()
{
    m->layouts.clear();
}

// Keeps the layouts of the lines on screen and the caret's.
void EF_OwnerTextView::pPruneLayouts()
{
    if (m->layouts.size() < 8)
        return;
    std::vector<std::pair<int, int>> keep;
    LineRef ref = m->top;
    qreal y = pTopMargin();
    keep.push_back({ref.para, ref.piece});
    while (y < viewport()->height()) {
        y += pHeight(ref);
        if (!pNext(ref))
            break;
        keep.push_back({ref.para, ref.piece});
    }
    const int caret = pParaOf(m->position);
    for (auto it = m->layouts.begin(); it != m->layouts.end();) {
        const bool kept =
            it->first.first == caret || std::find(keep.begin(), keep.end(), it->first) != keep.end();
        it = kept ? std::next(it) : m->layouts.erase(it);
    }
}

// Every line laid out again: the width or the font changed.
void EF_OwnerTextView::pRelayout()
{
    if (!pOwnLayout())
        return;
    pRelayoutFrom(pLineStartOf(m->top));
}

// The paragraphs' lines guessed again, the line starting at topStart on top.
void EF_OwnerTextView::pRelayoutFrom(qsizetype topStart)
{
    pDropLayouts();
    m->pieceLines.clear();
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * document()->documentMargin());
    const qreal average = QFontMetricsF(font()).averageCharWidth();
    m->lines.Clear();
    for (int para = 0; para < LineCount(); ++para)
        m->lines.Push(
            std::max(1, int(std::ceil(qreal(pParaEnd(para) - pParaStart(para)) * average / width))));
    m->width = width;
    m->top = pLineAt(topStart);
    m->barsDirty = true;
    pUpdateScrollBars();
    viewport()->update();
}

// ---- Selection --------------------------------------------------------------------------------

EF_Special_Styled::Selection16 EF_OwnerTextView::SelectionU16() const
{
    if (IsDrawing())
        return {m->anchor, m->position};
    if (m->own && m->ownEditing > 0)
        return {m->anchor, m->position};
    // The caret, where the document's cursor was left behind it and not moved since.
    if (m->own && m->docBehind) {
        const QTextCursor cursor = textCursor();
        if (cursor.anchor() == m->docAnchor && cursor.position() == m->docPosition)
            return {m->anchor, m->position};
    }
    return EF_Searchable::SelectionU16();
}

// A selection set from outside (Select, Find, the window) leaves the view where it is, as the
// ordinary field's does: the caller scrolls it into the middle where it wants it seen.
void EF_OwnerTextView::SetSelectionU16(qsizetype anchor, qsizetype position)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::SetSelectionU16(anchor, position);
        return;
    }
    pSetSelection(anchor, position);
}

void EF_OwnerTextView::pSetSelection(qsizetype anchor, qsizetype position)
{
    const qsizetype size = TextView().size();
    anchor = std::clamp<qsizetype>(anchor, 0, size);
    position = std::clamp<qsizetype>(position, 0, size);
    m->selectionChanges += anchor != m->anchor || position != m->position;
    m->anchor = anchor;
    m->position = position;
    m->x = -1;
    m->pageYValid = false;
    // The document's cursor follows only once something reads it.
    if (m->own && m->docFollowing > 0) {
        pSetDocumentCursor(m->anchor, m->position);
        pNoteDocumentCursor();
    } else if (m->own) {
        m->docBehind = m->anchor != m->docAnchor || m->position != m->docPosition;
    }
    viewport()->update();
    pCaretMoved();
    NoteSelectionMoved();
}

void EF_OwnerTextView::pMoveTo(qsizetype position, bool extend, bool keepX)
{
    const qreal x = m->x;
    const bool pageY = m->pageYValid;
    InChange([&] { pSetSelection(extend ? m->anchor : position, position); });
    if (keepX)
        m->x = x;
    m->pageYValid = pageY;
}

// The selection as the owner's text has it, as it is saved: a CR LF pair stays one, a lone CR
// is the platform's line end.
QString EF_OwnerTextView::pSelectedPlainText() const
{
    const qsizetype from = std::min(m->anchor, m->position);
    return M_TextUtils::ToPlatformLineBreaks(
        TextView().mid(from, std::max(m->anchor, m->position) - from).toString());
}

// Selecting with the mouse or the keys sets the X11 primary selection, as every text field does.
void EF_OwnerTextView::pSetPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    // As Edit > Copy gives it, as the ordinary field's does.
    if (IsDrawing()) {
        if (m->anchor != m->position)
            clipboard->setText(pSelectedPlainText(), QClipboard::Selection);
    } else if (SelLength() > 0) {
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    }
}

void EF_OwnerTextView::keyPressEvent(QKeyEvent *e)
{
    using K = QKeySequence;
    static const K::StandardKey selecting[] = {
        K::SelectNextChar,        K::SelectPreviousChar, K::SelectNextWord,     K::SelectPreviousWord,
        K::SelectNextLine,        K::SelectPreviousLine, K::SelectNextPage,     K::SelectPreviousPage,
        K::SelectStartOfLine,     K::SelectEndOfLine,    K::SelectStartOfBlock, K::SelectEndOfBlock,
        K::SelectStartOfDocument, K::SelectEndOfDocument};
    const Selection16 before = SelectionU16();
    const quint64 changes = m->selectionChanges;
    const QMetaObject::Connection counting =
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { ++m->selectionChanges; });
    EF_Searchable::keyPressEvent(e);
    disconnect(counting);
    // The selection a selecting key leaves is the primary one, whether this field or its owner's
    // key handler made it, and also where the key could not move it, as Qt's own fields do. A
    // one-character selection (or CR LF pair) the key moved and the owner put back is the caret
    // the owner shows as one character, not a selection.
    const Selection16 after = SelectionU16();
    const bool moved = after.anchor != before.anchor || after.position != before.position;
    // A key brings the caret into view, also where the owner's key handler set the selection.
    if (moved && pOwnLayout()) {
        pEnsureVisible(m->position);
        pUpdateScrollBars();
    } else if (moved) {
        ensureCursorVisible();
    }
    const qsizetype from = std::min(m->anchor, m->position);
    const qsizetype length = std::max(m->anchor, m->position) - from;
    const bool shownAsCaret = SelLength() == 1 || (length == 2 && TextView().mid(from, 2) == u"\r\n");
    const bool caret = !moved && m->selectionChanges != changes && shownAsCaret;
    if (after.anchor != after.position && !caret &&
        std::any_of(std::begin(selecting), std::end(selecting),
                    [e](K::StandardKey key) { return e->matches(key); }))
        pSetPrimarySelection();
}

// ---- Moves of the caret, as the document's cursor makes them -----------------------------------

qsizetype EF_OwnerTextView::pOutOfPair(qsizetype position, bool forward) const
{
    const QStringView text = TextView();
    if (position <= 0 || position >= text.size() || text.at(position - 1) != QLatin1Char('\r') ||
        text.at(position) != QLatin1Char('\n'))
        return position;
    return forward ? position + 1 : position - 1;
}

qsizetype EF_OwnerTextView::pCharacterStep(qsizetype position, bool forward)
{
    const int para = pParaOf(position);
    if (forward) {
        if (position >= pParaEnd(para))
            return para + 1 < LineCount() ? pParaStart(para + 1) : position;
        const Piece &p = pPiece(para, pPieceOf(para, position));
        return p.from + p.layout->nextCursorPosition(int(position - p.from));
    }
    if (position <= pParaStart(para))
        return para > 0 ? pParaEnd(para - 1) : position;
    const Piece &p = pPiece(para, pPieceOf(para, position - 1));
    return p.from + p.layout->previousCursorPosition(int(position - p.from));
}

qsizetype EF_OwnerTextView::pWordStep(qsizetype position, bool forward)
{
    const int para = pParaOf(position);
    if (forward) {
        if (position >= pParaEnd(para))
            return para + 1 < LineCount() ? pParaStart(para + 1) : position;
        const Piece &p = pPiece(para, pPieceOf(para, position));
        const qsizetype next =
            p.from + p.layout->nextCursorPosition(int(position - p.from), QTextLayout::SkipWords);
        return pAcrossPieceEdge(para, next, true);
    }
    if (position <= pParaStart(para))
        return para > 0 ? pParaEnd(para - 1) : position;
    const Piece &p = pPiece(para, pPieceOf(para, position - 1));
    const qsizetype previous =
        p.from + p.layout->previousCursorPosition(int(position - p.from), QTextLayout::SkipWords);
    return pAcrossPieceEdge(para, previous, false);
}

// A word step that ends at the edge of a piece inside a word (a long word, a line of digits) goes
// on to the word's end or start, as over a paragraph laid out whole: a word is a run of
// characters that are neither white space nor separators, followed by its white space.
qsizetype EF_OwnerTextView::pAcrossPieceEdge(int para, qsizetype at, bool forward)
{
    const qsizetype start = pParaStart(para);
    const qsizetype end = pParaEnd(para);
    if (at <= start || at >= end || pPieceStart(para, pPieceOf(para, at)) != at)
        return at;
    const QStringView text = TextView();
    const auto inWord = [&](qsizetype k) { return !text.at(k).isSpace() && !atWordSeparator(text.at(k)); };
    if (forward) {
        if (inWord(at - 1) && inWord(at)) {
            while (at < end && inWord(at))
                ++at;
        } else if (!text.at(at - 1).isSpace() || !text.at(at).isSpace()) {
            return at;
        }
        while (at < end && text.at(at).isSpace())
            ++at;
        return at;
    }
    if (!inWord(at - 1) || !inWord(at))
        return at;
    while (at > start && inWord(at - 1))
        --at;
    return at;
}

qsizetype EF_OwnerTextView::pWordStart(qsizetype position)
{
    const int para = pParaOf(position);
    const qsizetype start = pParaStart(para);
    const qsizetype end = pParaEnd(para);
    if (position == start)
        return position;
    const QStringView text = TextView();
    if (position == end && (text.at(position - 1).isSpace() || atWordSeparator(text.at(position - 1))))
        return position;
    if (position < end)
        ++position;
    const Piece &p = pPiece(para, pPieceOf(para, position - 1));
    const qsizetype word =
        p.from + p.layout->previousCursorPosition(int(position - p.from), QTextLayout::SkipWords);
    return pAcrossPieceEdge(para, word, false);
}

qsizetype EF_OwnerTextView::pWordEnd(qsizetype position)
{
    const qsizetype end = pParaEnd(pParaOf(position));
    const QStringView text = TextView();
    if (position >= end)
        return position;
    if (atWordSeparator(text.at(position))) {
        ++position;
        while (position < end && atWordSeparator(text.at(position)))
            ++position;
    } else {
        while (position < end && !text.at(position).isSpace() && !atWordSeparator(text.at(position)))
            ++position;
    }
    return position;
}

bool EF_OwnerTextView::pVertical(qsizetype &position, bool down)
{
    if (m->x < 0)
        m->x = pXOf(position);
    LineRef ref = pLineAt(position);
    if (!(down ? pNext(ref) : pPrevious(ref)))
        return false;
    // Every step goes on through the text, so a loop of steps ends.
    const qsizetype next = pCursorAt(ref, m->x);
    if (down ? next <= position : next >= position)
        return false;
    position = next;
    return true;
}

// ---- Scrolling --------------------------------------------------------------------------------

namespace
{
bool before(int aPara, int aPiece, int aLine, int bPara, int bPiece, int bLine)
{
    return std::tie(aPara, aPiece, aLine) < std::tie(bPara, bPiece, bLine);
}
} // namespace

// The lowest top: the lines from it to the end (and the margin below) fit the screen.
EF_OwnerTextView::LineRef EF_OwnerTextView::pMaxTop()
{
    const qreal margin = document()->documentMargin();
    const qreal visible = viewport()->height() - margin - 1;
    const int lastPara = LineCount() - 1;
    const int lastPiece = pPieceCount(lastPara) - 1;
    LineRef ref{lastPara, lastPiece, std::max(0, pPiece(lastPara, lastPiece).layout->lineCount() - 1)};
    qreal y = margin + pHeight(ref);
    LineRef best = ref;
    for (;;) {
        if (y > visible)
            return best;
        best = ref;
        if (!pPrevious(ref))
            return best;
        y += pHeight(ref);
    }
}

void EF_OwnerTextView::pSetTop(LineRef top)
{
    const LineRef highest = pMaxTop();
    if (before(highest.para, highest.piece, highest.line, top.para, top.piece, top.line))
        top = highest;
    if (top == m->top)
        return;
    m->top = top;
    m->barsDirty = true;
    pUpdateScrollBars();
    viewport()->update();
    pCaretMoved();
}

// As the plain-text editor keeps a position in view: a line above the screen becomes the top, a
// line reaching the bottom edge becomes the last line on screen.
void EF_OwnerTextView::pEnsureVisible(qsizetype position)
{
    const LineRef target = pLineAt(position);
    if (before(target.para, target.piece, target.line, m->top.para, m->top.piece, m->top.line)) {
        pSetTop(target);
        return;
    }
    const qreal height = viewport()->height();
    LineRef ref = m->top;
    qreal y = pTopMargin();
    while (!(ref == target)) {
        y += pHeight(ref);
        if (y >= height || !pNext(ref))
            break;
    }
    if (ref == target && y + pHeight(ref) < height)
        return;
    const qreal margin = document()->documentMargin();
    // The topmost line from which the target's bottom still fits.
    LineRef top = target;
    qreal span = pHeight(target);
    for (;;) {
        LineRef previous = top;
        if (!pPrevious(previous))
            break;
        const qreal more = span + pHeight(previous) + (pIsFirst(previous) ? margin : 0);
        if (more > height)
            break;
        span += pHeight(previous);
        top = previous;
    }
    pSetTop(top);
}

// The caret's rectangle at a position as the ordinary field gives it to an input method and to a
// context menu opened by a key: in the viewport, as high as its visual line. The line is found
// from the top one through the lines as drawn, and past a few screens of them (where a rough place
// does, as the ordinary field's off the screen) by the line counts the scroll bar uses.
QRectF EF_OwnerTextView::pCaretRect(qsizetype position)
{
    constexpr int kLinesWalked = 256;
    position = std::clamp<qsizetype>(position, 0, TextView().size());
    const LineRef target = pLineAt(position);
    const bool up = before(target.para, target.piece, target.line, m->top.para, m->top.piece, m->top.line);
    LineRef ref = m->top;
    qreal y = pTopMargin();
    for (int walked = 0; !(ref == target) && walked < kLinesWalked; ++walked) {
        if (up) {
            if (!pPrevious(ref))
                break;
            y -= pHeight(ref);
        } else {
            const qreal height = pHeight(ref);
            if (!pNext(ref))
                break;
            y += height;
        }
    }
    if (!(ref == target))
        y += qreal(pLineNumber(target) - pLineNumber(ref)) * pHeight(ref);
    const Piece &p = pPiece(target.para, target.piece);
    const QTextLine line = pTextLine(target);
    const qsizetype at = std::min(position, pParaEnd(target.para)) - p.from;
    const qreal x = line.cursorToX(int(at));
    qreal width = cursorWidth();
    if (overwriteMode()) {
        // As the text control measures it, by the position in the paragraph and the line's start.
        const qsizetype inPara = p.from - pParaStart(target.para);
        if (inPara + at < line.textLength() - (inPara + line.textStart()))
            width += line.cursorToX(int(at + 1)) - x;
        else
            width += QFontMetrics(p.layout->font()).horizontalAdvance(QLatin1Char(' '));
    }
    return QRectF(x - horizontalScrollBar()->value(), y, width, line.height());
}

void EF_OwnerTextView::ScrollSelectionIntoView()
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::ScrollSelectionIntoView();
        return;
    }
    // As the ordinary field: the selection's start is put in the middle of the lines shown whole,
    // unless it is one of them.
    const LineRef target = pLineAt(std::min(m->anchor, m->position));
    const qreal lineHeight = pHeight(target);
    const int visible = lineHeight > 0 ? std::max(1, int(viewport()->height() / lineHeight)) : 1;
    LineRef ref = m->top;
    for (int i = 0; i < visible; ++i) {
        if (ref == target)
            return;
        if (!pNext(ref))
            break;
    }
    LineRef top = target;
    for (int i = 0; i < visible / 2 && pPrevious(top); ++i) {
    }
    pSetTop(top);
}

// The visual line's number on the scroll bar: the lines counted or guessed before it.
qint64 EF_OwnerTextView::pLineNumber(const LineRef &ref) const
{
    qint64 n = m->lines.Prefix(ref.para) + ref.line;
    if (ref.piece > 0) {
        const auto known = m->pieceLines.find(ref.para);
        for (int k = 0; k < ref.piece; ++k) {
            const int count = known != m->pieceLines.end() && size_t(k) < known->second.size()
                                  ? known->second[size_t(k)]
                                  : 0;
            n += count > 0 ? count : 1;
        }
    }
    return n;
}

void EF_OwnerTextView::pScheduleScrollBars()
{
    m->barsDirty = true;
    if (m->barsScheduled)
        return;
    m->barsScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m->barsScheduled = false;
            pUpdateScrollBars();
        },
        Qt::QueuedConnection);
}

void EF_OwnerTextView::pUpdateScrollBars()
{
    // Posted after a change of the document's range, which may come before the index follows it.
    pSyncOwnText();
    // A hidden field has no width to lay its lines out at: the bars wait for it to show.
    if (!pOwnLayout() || !m->barsDirty || !isVisible())
        return;
    m->barsDirty = false;
    const LineRef highest = pMaxTop();
    const qint64 max = pLineNumber(highest);
    qint64 fromBottom = 0;
    for (LineRef ref = highest;; ++fromBottom) {
        if (!pNext(ref)) {
            ++fromBottom;
            break;
        }
    }
    m->settingBars = true;
    QScrollBar *v = verticalScrollBar();
    m->barMax = int(std::min<qint64>(max, INT_MAX));
    v->setRange(0, m->barMax);
    v->setPageStep(int(fromBottom));
    v->setSingleStep(1);
    v->setValue(int(std::min<qint64>(pLineNumber(m->top), INT_MAX)));
    m->barValue = v->value();
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, 0);
    m->settingBars = false;
}

void EF_OwnerTextView::scrollContentsBy(int dx, int dy)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::scrollContentsBy(dx, dy);
        return;
    }
    if (m->settingBars || dy == 0)
        return;
    // The base class sets the bars from its empty document now and then, and from its own
    // document (where a long line has no height) as it keeps its cursor in view: they are set
    // again.
    const bool fromUser = !m->own || m->qtScrolling == 0;
    // From where this field last put the bar: the base class may have moved it since.
    if (m->own)
        dy = m->barValue - verticalScrollBar()->value();
    if (verticalScrollBar()->maximum() != m->barMax || !fromUser) {
        m->barsDirty = true;
        pScheduleScrollBars();
        return;
    }
    // A few lines (the wheel, a step, a page) are counted through the laid-out lines; a jump of
    // the slider lands in the paragraph the line counts put there.
    LineRef top = m->top;
    if (std::abs(dy) <= 200) {
        for (int i = 0; i < std::abs(dy); ++i) {
            if (!(dy < 0 ? pNext(top) : pPrevious(top)))
                break;
        }
    } else {
        const qint64 value = verticalScrollBar()->value();
        const int para = m->lines.Find(value);
        qint64 rest = value - m->lines.Prefix(para);
        int piece = 0;
        const int pieces = pPieceCount(para);
        const auto known = m->pieceLines.find(para);
        while (piece + 1 < pieces) {
            const int count = known != m->pieceLines.end() && size_t(piece) < known->second.size()
                                  ? known->second[size_t(piece)]
                                  : 0;
            const int n = count > 0 ? count : 1;
            if (rest < n)
                break;
            rest -= n;
            ++piece;
        }
        const int lines = pPiece(para, piece).layout->lineCount();
        top = {para, piece, int(std::clamp<qint64>(rest, 0, lines - 1))};
    }
    m->top = top;
    m->barValue = verticalScrollBar()->value();
    m->barsDirty = true;
    pScheduleScrollBars();
    viewport()->update();
    pCaretMoved();
}

// The base class sets the scroll bars from its empty document when it resizes or lays out; the
// drawn text's lines are laid out again for the new width and its scroll bars set afterwards.
void EF_OwnerTextView::pKeepingPlace(const std::function<void()> &baseEvent)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        baseEvent();
        return;
    }
    const qreal width = viewport()->width();
    const QFont before = font();
    baseEvent();
    m->barsDirty = true;
    if (viewport()->width() != width || font() != before ||
        m->width != std::max<qreal>(1, viewport()->width() - 2 * document()->documentMargin()))
        pRelayout();
    else
        pUpdateScrollBars();
}

void EF_OwnerTextView::resizeEvent(QResizeEvent *e)
{
    pKeepingPlace([&] { EF_Searchable::resizeEvent(e); });
}

void EF_OwnerTextView::showEvent(QShowEvent *e)
{
    pKeepingPlace([&] { EF_Searchable::showEvent(e); });
}

void EF_OwnerTextView::changeEvent(QEvent *e)
{
    pKeepingPlace([&] {
        EF_Searchable::changeEvent(e);
        // A new font wraps every line anew; a new palette only colours it anew.
        if (e->type() == QEvent::FontChange)
            m->width = -1;
        else if (e->type() == QEvent::PaletteChange)
            pDropLayouts();
        viewport()->update();
    });
}

// ---- Painting ---------------------------------------------------------------------------------

void EF_OwnerTextView::paintEvent(QPaintEvent *e)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::paintEvent(e);
        return;
    }
    QPainter painter(viewport());
    const QPalette &pal = palette();
    painter.fillRect(viewport()->rect(), pal.base());
    painter.setPen(OrdinaryTextColor());
    const qsizetype selFrom = std::min(m->anchor, m->position);
    const qsizetype selTo = std::max(m->anchor, m->position);
    const QRectF clip = viewport()->rect();
    const qreal x = -horizontalScrollBar()->value();
    // Piece by piece from the top line down: each drawn once, where its top line falls.
    LineRef ref = m->top;
    qreal y = pTopMargin() - pTextLine(ref).y();
    for (;;) {
        const Piece &piece = pPiece(ref.para, ref.piece);
        QTextLayout *layout = piece.layout.get();
        const QPointF origin(x, y);
        QList<QTextLayout::FormatRange> selections;
        const bool paraEnd = ref.piece + 1 == pPieceCount(ref.para);
        if (selTo > selFrom && selFrom <= piece.to && selTo > piece.from) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(selFrom, piece.from) - piece.from);
            // A selected line break shows as the layout shows one past the text.
            const qsizetype end = selTo > piece.to && paraEnd ? piece.to + 1 : std::min(selTo, piece.to);
            range.length = int(end - piece.from) - range.start;
            range.format.setBackground(pal.highlight());
            range.format.setForeground(pal.highlightedText());
            if (range.length > 0)
                selections.append(range);
        }
        layout->draw(&painter, origin, selections, clip);
        const bool caretHere =
            m->position >= piece.from && (m->position < piece.to || (paraEnd && m->position <= piece.to));
        if (hasFocus() && caretHere)
            layout->drawCursor(&painter, origin, int(m->position - piece.from), cursorWidth());
        y += piece.height;
        if (y >= clip.bottom())
            break;
        const int last = layout->lineCount() - 1;
        ref.line = std::max(0, last);
        if (!pNext(ref))
            break;
    }
    pPruneLayouts();
    if (m->barsDirty)
        pScheduleScrollBars();
}

// ---- Mouse and keys ---------------------------------------------------------------------------

void EF_OwnerTextView::mousePressEvent(QMouseEvent *e)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::mousePressEvent(e);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF point = e->position();
    if (m->tripleClick.isActive() &&
        (point - m->tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A third click selects the paragraph and its line break.
        m->tripleClick.stop();
        const int para = pParaOf(m->position);
        const qsizetype end = para + 1 < LineCount() ? pParaStart(para + 1) : pParaEnd(para);
        InChange([&] { pSetSelection(pParaStart(para), end); });
        m->blockSelection = {pParaStart(para), end};
        pSetPrimarySelection();
        m->selecting = true;
        m->mouseSelected = true;
        // An editable field brings the caret into view at every press.
        if (m->own && !ReadOnly()) {
            pEnsureVisible(m->position);
            pUpdateScrollBars();
        }
        return;
    }
    const qsizetype at = pHit(point);
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    m->selecting = true;
    m->mouseSelected = false;
    if (shift) {
        // After a double or triple click Shift+click goes on by words or by paragraphs.
        pExtendTo(at, point.x());
        pEnsureVisible(m->position);
        pUpdateScrollBars();
        return;
    }
    m->wordSelection = {};
    m->blockSelection = {};
    // A press in the selection may start dragging the selected text away.
    if (m->anchor != m->position && at >= std::min(m->anchor, m->position) &&
        at <= std::max(m->anchor, m->position)) {
        m->mightStartDrag = true;
        m->selecting = false;
        m->pressPoint = point;
        return;
    }
    pMoveTo(at, false);
    pEnsureVisible(m->position);
    pUpdateScrollBars();
}

// Extends the selection to a position the mouse points at, by whole words after a double click
// and whole paragraphs after a triple click, as the document's editor does.
void EF_OwnerTextView::pExtendTo(qsizetype at, qreal x)
{
    m->mouseSelected = true;
    const auto select = [this](qsizetype anchor, qsizetype position) {
        InChange([&] { pSetSelection(anchor, position); });
    };
    // Back within the first word or paragraph: that again, its end brought into view.
    const auto reselect = [&](qsizetype anchor, qsizetype position) {
        select(anchor, position);
        pEnsureVisible(position);
    };
    if (m->blockSelection.second > m->blockSelection.first) {
        const auto [from, to] = m->blockSelection;
        if (at >= from && at <= to) {
            reselect(from, to);
        } else if (at < to) {
            select(to, pParaStart(pParaOf(at)));
        } else {
            const int para = pParaOf(at);
            select(from, para + 1 < LineCount() ? pParaStart(para + 1) : pParaEnd(para));
        }
        return;
    }
    if (m->wordSelection.second > m->wordSelection.first) {
        const auto [from, to] = m->wordSelection;
        if (at >= from && at <= to) {
            reselect(from, to);
            return;
        }
        // Only over a word: the selection ends at its nearer edge. The plain-text editor finds no
        // word start at a paragraph's start, and asks for the x between the word's start and its
        // end, so neither a paragraph's first character nor a right-to-left word (its start on the
        // right) extends it.
        if (at == pParaStart(pParaOf(at)))
            return;
        const qsizetype wordStart = pWordStart(at);
        const qsizetype wordEnd = pWordEnd(wordStart);
        const LineRef line = pLineAt(wordStart);
        if (wordEnd == wordStart || !(pLineAt(wordEnd) == line))
            return;
        x += horizontalScrollBar()->value();
        const qreal startX = pXOf(wordStart);
        const qreal endX = pXOf(wordEnd);
        if (x < startX || x > endX)
            return;
        select(at < to ? to : from, x - startX < endX - x ? wordStart : wordEnd);
        return;
    }
    if (at != m->position)
        pMoveTo(at, true);
}

void EF_OwnerTextView::mouseMoveEvent(QMouseEvent *e)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::mouseMoveEvent(e);
        return;
    }
    if (m->mightStartDrag && (e->buttons() & Qt::LeftButton)) {
        if ((e->position() - m->pressPoint).manhattanLength() > QApplication::startDragDistance()) {
            auto *drag = new QDrag(this);
            auto *data = new QMimeData;
            data->setText(pSelectedPlainText());
            drag->setMimeData(data);
            // Out of an editable field the text moves, as the ordinary field moves it.
            const bool moves = m->own && !ReadOnly();
            const Qt::DropAction done = moves ? drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction)
                                              : drag->exec(Qt::CopyAction, Qt::CopyAction);
            if (moves && done == Qt::MoveAction && drag->target() != viewport() && drag->target() != this)
                InChange([&] {
                    DocumentCursorNeeded();
                    textCursor().removeSelectedText();
                });
        }
        return;
    }
    if (!m->selecting || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint point = e->position().toPoint();
    pExtendTo(pHit(point), e->position().x());
    // Past an edge the view scrolls on its own, faster the farther the pointer is.
    if (viewport()->rect().contains(point))
        m->autoScroll.stop();
    else if (!m->autoScroll.isActive())
        m->autoScroll.start(100, this);
}

void EF_OwnerTextView::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m->tripleClick.timerId()) {
        m->tripleClick.stop();
        return;
    }
    if (e->timerId() != m->autoScroll.timerId()) {
        EF_Searchable::timerEvent(e);
        return;
    }
    const QRect visible = viewport()->rect();
    const QPoint global = QCursor::pos();
    const QPoint pos = viewport()->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, pos, viewport()->mapTo(viewport()->topLevelWidget(), pos), global,
                     Qt::LeftButton, Qt::LeftButton, QGuiApplication::keyboardModifiers());
    mouseMoveEvent(&move);
    const int deltaY = std::max(pos.y() - visible.top(), visible.bottom() - pos.y()) - visible.height();
    const int deltaX = std::max(pos.x() - visible.left(), visible.right() - pos.x()) - visible.width();
    int delta = std::max(deltaX, deltaY);
    if (delta >= 0) {
        delta = std::max(delta, 7);
        m->autoScroll.start(4900 / (delta * delta), this);
        if (deltaY > 0)
            verticalScrollBar()->triggerAction(pos.y() < visible.center().y()
                                                   ? QAbstractSlider::SliderSingleStepSub
                                                   : QAbstractSlider::SliderSingleStepAdd);
    }
}

void EF_OwnerTextView::mouseReleaseEvent(QMouseEvent *e)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::mouseReleaseEvent(e);
        return;
    }
    if (pOwnMouseRelease(e))
        return;
    m->autoScroll.stop();
    m->selecting = false;
    if (m->mightStartDrag && e->button() == Qt::LeftButton) {
        // No drag after all: the click puts the caret where it was.
        m->mightStartDrag = false;
        pMoveTo(pHit(e->position()), false);
        return;
    }
    if (e->button() == Qt::LeftButton && m->mouseSelected)
        pSetPrimarySelection();
    m->mouseSelected = false;
}

void EF_OwnerTextView::mouseDoubleClickEvent(QMouseEvent *e)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::mouseDoubleClickEvent(e);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    m->mightStartDrag = false;
    // The word at the pointer, as the document's cursor selects a word under it.
    const qsizetype at = pHit(e->position());
    const LineRef ref = pLineAt(at);
    qsizetype from = at;
    qsizetype to = at;
    if (pLineEndOf(ref) > pLineStartOf(ref)) {
        from = pWordStart(at);
        to = pWordEnd(from);
    }
    InChange([&] { pSetSelection(from, to); });
    m->wordSelection = {from, to};
    m->blockSelection = {};
    m->tripleClickPoint = e->position();
    m->tripleClick.start(QApplication::doubleClickInterval(), this);
    m->selecting = true;
    m->mouseSelected = true;
    pSetPrimarySelection();
}

// A page down or up as the plain-text editor makes it: the view by a screen, and (moveCaret) the
// caret with it to the same height on the screen.
void EF_OwnerTextView::pPageUpDown(bool down, bool extend, bool moveCaret)
{
    if (moveCaret)
        pEnsureVisible(m->position);
    const auto caretTop = [this] {
        const LineRef target = pLineAt(m->position);
        LineRef ref = m->top;
        qreal y = pTopMargin();
        if (before(target.para, target.piece, target.line, ref.para, ref.piece, ref.line)) {
            while (!(ref == target) && pPrevious(ref))
                y -= pHeight(ref);
            return y;
        }
        while (!(ref == target)) {
            y += pHeight(ref);
            if (!pNext(ref))
                break;
        }
        return y;
    };
    if (moveCaret && !m->pageYValid)
        m->pageY = caretTop();
    qreal lastY = m->pageY;
    const qreal height = viewport()->height();
    const qreal margin = document()->documentMargin();
    const qsizetype startAnchor = m->anchor;
    qsizetype position = m->position;
    if (moveCaret && m->x < 0)
        m->x = pXOf(position);
    // The caret goes line by line until it is as low (or high) on the screen as it was.
    const auto stepCaret = [&](bool downwards) {
        for (; moveCaret;) {
            qsizetype next = position;
            if (!pVertical(next, downwards))
                return;
            position = next;
            m->position = position;
            if (downwards ? caretTop() >= lastY : caretTop() <= lastY)
                return;
        }
    };
    if (down) {
        // The first line that does not fit wholly becomes the top; at the end nothing scrolls.
        LineRef ref = m->top;
        qreal y = pTopMargin();
        bool atEnd = false;
        for (;;) {
            const qreal bottom = y + pHeight(ref) + (pIsLast(ref) ? margin : 0);
            if (bottom > height)
                break;
            y += pHeight(ref);
            if (!pNext(ref)) {
                atEnd = true;
                break;
            }
        }
        if (atEnd)
            lastY = height + (pIsFirst(m->top) ? -margin : 0);
        else
            pSetTop(ref);
        stepCaret(true);
    } else {
        // The lines of the page above: the first that starts at most a screen above the top.
        LineRef ref = m->top;
        qreal y = pTopMargin();
        if (pIsFirst(ref))
            lastY = -margin;
        while (pPrevious(ref)) {
            y -= pHeight(ref);
            if (y < -height) {
                pNext(ref);
                break;
            }
        }
        pSetTop(ref);
        stepCaret(false);
    }
    if (!moveCaret)
        return;
    const qreal x = m->x;
    InChange([&] { pSetSelection(extend ? startAnchor : position, position); });
    m->x = x;
    m->pageYValid = true;
    if (extend && startAnchor != position)
        pSetPrimarySelection();
}

void EF_OwnerTextView::DefaultKeyAction(QKeyEvent *e)
{
    pSyncOwnText();
    if (!pOwnLayout()) {
        EF_Searchable::DefaultKeyAction(e);
        return;
    }
    using K = QKeySequence;
    const auto is = [e](K::StandardKey key) { return e->matches(key); };
    if (is(K::MoveToNextPage) || is(K::MoveToPreviousPage) || is(K::SelectNextPage) ||
        is(K::SelectPreviousPage)) {
        e->accept();
        pPageUpDown(is(K::MoveToNextPage) || is(K::SelectNextPage),
                    is(K::SelectNextPage) || is(K::SelectPreviousPage), true);
        pUpdateScrollBars();
        return;
    }
    // A caret set between the CR and the LF of a pair stands, and moves, before the pair.
    const qsizetype position = pOutOfPair(m->position, false);
    const bool rtl = pDirection(pParaOf(position)) == Qt::RightToLeft;
    const bool hasSelection = m->anchor != m->position;
    qsizetype target = position;
    bool extend = false;
    bool keepX = false;
    bool moved = true;
    if (is(K::MoveToNextChar) || is(K::MoveToPreviousChar) || is(K::SelectNextChar) ||
        is(K::SelectPreviousChar)) {
        extend = is(K::SelectNextChar) || is(K::SelectPreviousChar);
        const bool forward = (is(K::MoveToNextChar) || is(K::SelectNextChar)) != rtl;
        if (!extend && hasSelection)
            target = forward ? std::max(m->anchor, m->position) : std::min(m->anchor, m->position);
        else
            target = pCharacterStep(position, forward);
    } else if (is(K::MoveToNextWord) || is(K::MoveToPreviousWord) || is(K::SelectNextWord) ||
               is(K::SelectPreviousWord)) {
        extend = is(K::SelectNextWord) || is(K::SelectPreviousWord);
        const bool forward = (is(K::MoveToNextWord) || is(K::SelectNextWord)) != rtl;
        target = pWordStep(position, forward);
    } else if (is(K::MoveToStartOfLine) || is(K::SelectStartOfLine)) {
        extend = is(K::SelectStartOfLine);
        target = pLineStartOf(pLineAt(position));
    } else if (is(K::MoveToEndOfLine) || is(K::SelectEndOfLine)) {
        extend = is(K::SelectEndOfLine);
        const LineRef ref = pLineAt(position);
        target = pLineEndOf(ref);
        const bool lastOfPara = ref.piece + 1 == pPieceCount(ref.para) &&
                                ref.line + 1 == pPiece(ref.para, ref.piece).layout->lineCount();
        if (target > pLineStartOf(ref) && !lastOfPara && TextView().at(target - 1).isSpace())
            --target;
        target = std::min(target, TextView().size());
    } else if (is(K::MoveToStartOfDocument) || is(K::SelectStartOfDocument)) {
        extend = is(K::SelectStartOfDocument);
        target = 0;
    } else if (is(K::MoveToEndOfDocument) || is(K::SelectEndOfDocument)) {
        extend = is(K::SelectEndOfDocument);
        target = TextView().size();
    } else if (is(K::MoveToNextLine) || is(K::MoveToPreviousLine) || is(K::SelectNextLine) ||
               is(K::SelectPreviousLine)) {
        extend = is(K::SelectNextLine) || is(K::SelectPreviousLine);
        const bool down = is(K::MoveToNextLine) || is(K::SelectNextLine);
        keepX = true;
        moved = pVertical(target, down);
        // Shift+Up on the first line goes to the start, Shift+Down on the last to the end.
        if (!moved && extend) {
            target = down ? TextView().size() : 0;
            moved = true;
            keepX = false;
        }
    } else if (m->own && !ReadOnly()) {
        pOwnEditKey(e);
        return;
    } else if (e->key() == Qt::Key_Space && !(e->modifiers() & ~Qt::ShiftModifier)) {
        e->accept();
        verticalScrollBar()->triggerAction((e->modifiers() & Qt::ShiftModifier)
                                               ? QAbstractSlider::SliderPageStepSub
                                               : QAbstractSlider::SliderPageStepAdd);
        return;
    } else if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        // Other arrows scroll, as in a scroll area.
        e->accept();
        verticalScrollBar()->triggerAction(e->key() == Qt::Key_Up ? QAbstractSlider::SliderSingleStepSub
                                                                  : QAbstractSlider::SliderSingleStepAdd);
        return;
    } else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_PageUp ||
               e->key() == Qt::Key_PageDown) {
        e->accept();
        return;
    } else {
        e->ignore();
        return;
    }
    e->accept();
    if (!moved)
        return;
    // Never into a CR LF pair (a selection set from outside may end there).
    target = pOutOfPair(target, target > position);
    pMoveTo(target, extend, keepX);
    pEnsureVisible(m->position);
    pUpdateScrollBars();
}

// Qt asks both: the widget's query event (and a menu key's window) the first, the input method
// by name the second.
QVariant EF_OwnerTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return inputMethodQuery(query, QVariant());
}

// Where the field draws its own caret, the caret's and the anchor's rectangles are its own: Qt's
// are the document's cursor's, left behind the caret (in a long line Qt does not lay out, that
// line's top-left corner), and bringing the cursor to the caret would analyse the whole line. An
// input method places its window there, and a context menu opened by a key opens there.
QVariant EF_OwnerTextView::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const
{
    // Not inside an edit of the field's own, whose text the paragraphs do not follow yet.
    if ((query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) && m->ownEditing == 0) {
        auto *self = const_cast<EF_OwnerTextView *>(this);
        self->pSyncOwnText();
        if (pOwnLayout())
            return self->pCaretRect(query == Qt::ImCursorRectangle ? m->position : m->anchor);
    }
    return EF_Searchable::inputMethodQuery(query, argument);
}

// A context menu opened by a key opens at the caret as drawn, brought into view first: the plain
// text editor's opens at its document's cursor, brought into view, which here is left behind the
// caret (in a long line, at its top-left corner) and would be laid out whole to be shown. Past
// that editor's own handling, which would move the menu there.
bool EF_OwnerTextView::event(QEvent *e)
{
    if (e->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(e)->reason() == QContextMenuEvent::Keyboard) {
        pSyncOwnText();
        if (pOwnLayout() && m->ownEditing == 0) {
            pEnsureVisible(m->position);
            const QPoint at = pCaretRect(m->position).toRect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
            menu.setAccepted(e->isAccepted());
            const bool handled = QAbstractScrollArea::event(&menu);
            e->setAccepted(menu.isAccepted());
            return handled;
        }
    }
    return EF_Searchable::event(e);
}

// The input method asks for the caret's rectangle again when told it moved, as the text control
// tells it of its cursor's moves.
void EF_OwnerTextView::pCaretMoved()
{
    if (pOwnLayout() && QGuiApplication::focusObject() == this)
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void EF_OwnerTextView::inputMethodEvent(QInputMethodEvent *e)
{
    if (IsDrawing()) {
        e->ignore();
        return;
    }
    DocumentCursorNeeded();
    EF_Searchable::inputMethodEvent(e);
}

void EF_OwnerTextView::focusInEvent(QFocusEvent *e)
{
    EF_Searchable::focusInEvent(e);
    viewport()->update();
}

void EF_OwnerTextView::focusOutEvent(QFocusEvent *e)
{
    EF_Searchable::focusOutEvent(e);
    viewport()->update();
}

// ---- Menus ------------------------------------------------------------------------------------

bool EF_OwnerTextView::_EditCopy_Action()
{
    pSyncOwnText();
    if (!pOwnLayout())
        return EF_Searchable::_EditCopy_Action();
    if (SelLength() == 0)
        return true;
    QGuiApplication::clipboard()->setText(pSelectedPlainText());
    return true;
}

bool EF_OwnerTextView::_EditSelectAll_Action()
{
    pSyncOwnText();
    if (!pOwnLayout())
        return EF_Searchable::_EditSelectAll_Action();
    Select(0, TextLength());
    pSetPrimarySelection();
    return true;
}

void EF_OwnerTextView::EnableMenuItems()
{
    EF_Searchable::EnableMenuItems();
    // Automatic enabling reads the document's selection, which a drawn text does not have and
    // a cursor left behind the caret does not hold yet.
    if (IsDrawing() && SelLength() > 0) {
        if (QAction *copy = MenuItem(QStringLiteral("EditCopy")))
            copy->setEnabled(true);
    }
    if (m->own && m->docBehind) {
        const bool selected = SelLength() > 0;
        if (QAction *copy = MenuItem(QStringLiteral("EditCopy")))
            copy->setEnabled(selected);
        for (const char *name : {"EditCut", "EditClear"}) {
            if (QAction *item = MenuItem(QString::fromLatin1(name)))
                item->setEnabled(selected && !ReadOnly());
        }
    }
}
