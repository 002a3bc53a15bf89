#include "editors/EF_OwnerTextView.h"

#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{

// A line longer than this is laid out only around what is on screen, in pieces of this size: a
// layout of a whole line of megabytes takes seconds.
constexpr qsizetype kLongLine = 1 << 14;

} // namespace

// The laid-out part of a line: all of it, or for a long line a piece around the horizontal
// scroll position, placed at the x its characters would have at the average character width.
struct EF_OwnerTextView::Segment {
    std::unique_ptr<QTextLayout> layout;
    qsizetype from = 0; // UTF-16, in the text
    qsizetype to = 0;
    qreal x = 0; // from the line's origin
};

struct EF_OwnerTextView::Lines {
    // Where each line starts, in UTF-16 units of the text; a CR LF pair is one line break.
    std::vector<qsizetype> starts{0};
    // Layouts of the lines on screen only.
    std::map<int, Segment> layouts;
    std::function<QList<ColourRun>(qint64, qint64)> colours;
    qsizetype anchor = 0;
    qsizetype position = 0;
    qreal widest = 0;
    bool selecting = false;
};

EF_OwnerTextView::EF_OwnerTextView(QWidget *parent) : EF_Searchable(parent), m(std::make_unique<Lines>())
{
    MenuDispatch::AddMenuHandler(this, QStringLiteral("EditSelectAll"), [this] {
        if (!IsDrawing())
            return false;
        Select(0, TextLength());
        return true;
    });
}

EF_OwnerTextView::~EF_OwnerTextView() = default;

void EF_OwnerTextView::SetColourSource(std::function<QList<ColourRun>(qint64, qint64)> source)
{
    m->colours = std::move(source);
    ColoursChanged();
}

void EF_OwnerTextView::ColoursChanged()
{
    if (!IsDrawing())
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
    for (const auto &[line, segment] : m->layouts)
        n += segment.to - segment.from;
    return n;
}

int EF_OwnerTextView::LineOf(qsizetype position16) const
{
    const auto after = std::upper_bound(m->starts.begin(), m->starts.end(), position16);
    return int(std::max<qsizetype>(0, (after - m->starts.begin()) - 1));
}

qsizetype EF_OwnerTextView::pLineStart(int line) const
{
    return m->starts[size_t(line)];
}

qsizetype EF_OwnerTextView::pLineEnd(int line) const
{
    if (line + 1 >= LineCount())
        return TextView().size();
    return m->starts[size_t(line) + 1] - 1;
}

// ---- The text going in ----------------------------------------------------------------------

void EF_OwnerTextView::OwnerTextAppended(qsizetype from, qsizetype n)
{
    if (from == 0) {
        m->starts.assign(1, 0);
        m->anchor = m->position = 0;
        m->widest = 0;
        pDropLayouts();
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    const QStringView text = TextView();
    for (qsizetype i = from; i < from + n; ++i) {
        if (IsLineBreak(text.at(i)))
            m->starts.push_back(i + 1);
    }
    // The line laid out last may have grown.
    if (!m->layouts.empty() && m->layouts.rbegin()->first >= LineOf(from))
        m->layouts.erase(m->layouts.lower_bound(LineOf(from)), m->layouts.end());
    pUpdateScrollBars();
    viewport()->update();
}

void EF_OwnerTextView::OwnerTextDropped()
{
    m->starts.assign(1, 0);
    m->anchor = m->position = 0;
    m->widest = 0;
    pDropLayouts();
    viewport()->update();
}

void EF_OwnerTextView::pDropLayouts()
{
    m->layouts.clear();
}

// ---- Selection --------------------------------------------------------------------------------

EF_Special_Styled::Selection16 EF_OwnerTextView::SelectionU16() const
{
    if (!IsDrawing())
        return EF_Searchable::SelectionU16();
    return {m->anchor, m->position};
}

void EF_OwnerTextView::SetSelectionU16(qsizetype anchor, qsizetype position)
{
    if (!IsDrawing()) {
        EF_Searchable::SetSelectionU16(anchor, position);
        return;
    }
    const qsizetype size = TextView().size();
    m->anchor = std::clamp<qsizetype>(anchor, 0, size);
    m->position = std::clamp<qsizetype>(position, 0, size);
    viewport()->update();
    NoteSelectionMoved();
}

void EF_OwnerTextView::pMoveTo(qsizetype position, bool extend)
{
    SetSelectionU16(extend ? m->anchor : position, position);
}

qsizetype EF_OwnerTextView::pStep(qsizetype position, int direction) const
{
    const QStringView text = TextView();
    if (direction > 0) {
        if (position >= text.size())
            return text.size();
        const bool pair = position + 1 < text.size() && text.at(position).isHighSurrogate() &&
                          text.at(position + 1).isLowSurrogate();
        return position + (pair ? 2 : 1);
    }
    if (position <= 0)
        return 0;
    const bool pair =
        position >= 2 && text.at(position - 1).isLowSurrogate() && text.at(position - 2).isHighSurrogate();
    return position - (pair ? 2 : 1);
}

// ---- Geometry ---------------------------------------------------------------------------------

int EF_OwnerTextView::pLineHeight() const
{
    return std::max(1, int(std::ceil(QFontMetricsF(font()).height())));
}

int EF_OwnerTextView::pVisibleLines() const
{
    const int margin = int(document()->documentMargin());
    return std::max(1, (viewport()->height() - 2 * margin) / pLineHeight());
}

QPointF EF_OwnerTextView::pLineOrigin(int line) const
{
    const qreal margin = document()->documentMargin();
    return {margin - horizontalScrollBar()->value(),
            margin + qreal(line - verticalScrollBar()->value()) * pLineHeight()};
}

void EF_OwnerTextView::pUpdateScrollBars()
{
    if (!IsDrawing())
        return;
    const int visible = pVisibleLines();
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, std::max(0, LineCount() - visible));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar *h = horizontalScrollBar();
    const int width = int(std::ceil(m->widest + 2 * document()->documentMargin()));
    h->setRange(0, std::max(0, width - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(20);
}

qreal EF_OwnerTextView::pAverageWidth() const
{
    return std::max(1.0, QFontMetricsF(font()).averageCharWidth());
}

EF_OwnerTextView::Segment &EF_OwnerTextView::pLayout(int line)
{
    const qsizetype start = pLineStart(line);
    const qsizetype end = pLineEnd(line);
    qsizetype from = start;
    qsizetype to = end;
    const qreal average = pAverageWidth();
    if (end - start > kLongLine) {
        // The pieces before and after the one the view starts in.
        const qsizetype visible = qsizetype(horizontalScrollBar()->value() / average);
        const qsizetype piece = std::clamp<qsizetype>(visible / kLongLine, 0, (end - start) / kLongLine);
        from = start + std::max<qsizetype>(0, piece - 1) * kLongLine;
        to = std::min(end, start + (piece + 2) * kLongLine);
        const QStringView text = TextView();
        // Never between the halves of a character.
        if (from > start && text.at(from).isLowSurrogate())
            --from;
        if (to < end && text.at(to).isLowSurrogate())
            ++to;
    }
    Segment &slot = m->layouts[line];
    if (slot.layout && slot.from == from && slot.to == to)
        return slot;
    slot.from = from;
    slot.to = to;
    slot.x = from == start ? 0 : qreal(from - start) * average;
    slot.layout =
        std::make_unique<QTextLayout>(TextView().mid(from, to - from).toString(), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStopDistance());
    slot.layout->setTextOption(option);
    if (m->colours) {
        const PositionMap &map = Positions();
        const qint64 first = map.ToCodePoint(int(from));
        const qint64 last = map.ToCodePoint(int(to));
        QList<QTextLayout::FormatRange> formats;
        for (const ColourRun &run : m->colours(first, last)) {
            const qsizetype a = map.ToUtf16(int(std::max(run.start, first))) - from;
            const qsizetype b = map.ToUtf16(int(std::min(run.start + run.length, last))) - from;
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
    slot.layout->beginLayout();
    QTextLine textLine = slot.layout->createLine();
    if (textLine.isValid())
        textLine.setLineWidth(qreal(1 << 24));
    slot.layout->endLayout();
    const qreal width = from == start && to == end ? (textLine.isValid() ? textLine.naturalTextWidth() : 0)
                                                   : qreal(end - start) * average;
    if (width > m->widest) {
        m->widest = width;
        pUpdateScrollBars();
    }
    return slot;
}

qreal EF_OwnerTextView::pXOf(int line, qsizetype position)
{
    const Segment &segment = pLayout(line);
    if (position < segment.from || position > segment.to || segment.layout->lineCount() == 0)
        return qreal(position - pLineStart(line)) * pAverageWidth();
    return segment.x + segment.layout->lineAt(0).cursorToX(int(position - segment.from));
}

qsizetype EF_OwnerTextView::pCursorAt(int line, qreal x)
{
    const Segment &segment = pLayout(line);
    const qsizetype start = pLineStart(line);
    const qsizetype end = pLineEnd(line);
    if (segment.layout->lineCount() == 0)
        return start;
    const qreal inside = x - segment.x;
    if (inside < 0 && segment.from > start)
        return std::clamp<qsizetype>(start + qsizetype(x / pAverageWidth()), start, segment.from);
    if (inside > segment.layout->lineAt(0).naturalTextWidth() && segment.to < end)
        return std::clamp<qsizetype>(start + qsizetype(x / pAverageWidth()), segment.to, end);
    return segment.from +
           std::clamp<qsizetype>(segment.layout->lineAt(0).xToCursor(inside), 0, segment.to - segment.from);
}

qsizetype EF_OwnerTextView::pHit(const QPoint &point)
{
    const int margin = int(document()->documentMargin());
    const int row = int(std::floor(qreal(point.y() - margin) / pLineHeight()));
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, LineCount() - 1);
    return pCursorAt(line, point.x() - pLineOrigin(line).x());
}

// ---- Scrolling --------------------------------------------------------------------------------

void EF_OwnerTextView::ScrollSelectionIntoView()
{
    if (!IsDrawing()) {
        EF_Searchable::ScrollSelectionIntoView();
        return;
    }
    const qsizetype start = std::min(m->anchor, m->position);
    const int line = LineOf(start);
    const int visible = pVisibleLines();
    QScrollBar *v = verticalScrollBar();
    if (line < v->value() || line > v->value() + visible - 1)
        v->setValue(line - visible / 2);
    const int x = int(pXOf(line, start));
    QScrollBar *h = horizontalScrollBar();
    const int width = viewport()->width() - 2 * int(document()->documentMargin());
    if (x < h->value() || x > h->value() + width)
        h->setValue(x - width / 3);
}

void EF_OwnerTextView::scrollContentsBy(int dx, int dy)
{
    if (!IsDrawing()) {
        EF_Searchable::scrollContentsBy(dx, dy);
        return;
    }
    // Only the lines on screen keep their layouts.
    const int first = verticalScrollBar()->value();
    const int last = first + pVisibleLines();
    for (auto it = m->layouts.begin(); it != m->layouts.end();)
        it = (it->first < first || it->first > last) ? m->layouts.erase(it) : std::next(it);
    viewport()->update();
}

// The base class sets the scroll bars from its empty document when it resizes or lays out; the
// drawn text's place is put back afterwards.
void EF_OwnerTextView::pKeepingPlace(const std::function<void()> &baseEvent)
{
    if (!IsDrawing()) {
        baseEvent();
        return;
    }
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    baseEvent();
    pUpdateScrollBars();
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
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
        if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) {
            m->widest = 0;
            pDropLayouts();
            viewport()->update();
        }
    });
}

// ---- Painting ---------------------------------------------------------------------------------

void EF_OwnerTextView::paintEvent(QPaintEvent *e)
{
    if (!IsDrawing()) {
        EF_Searchable::paintEvent(e);
        return;
    }
    QPainter painter(viewport());
    const QPalette &pal = palette();
    painter.fillRect(viewport()->rect(), pal.base());
    painter.setPen(OrdinaryTextColor());
    const qsizetype selFrom = std::min(m->anchor, m->position);
    const qsizetype selTo = std::max(m->anchor, m->position);
    const int first = verticalScrollBar()->value();
    const int last = std::min(LineCount() - 1, first + pVisibleLines());
    const int height = pLineHeight();
    const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    for (int line = first; line <= last; ++line) {
        const Segment &segment = pLayout(line);
        QTextLayout *layout = segment.layout.get();
        const QPointF origin = pLineOrigin(line) + QPointF(segment.x, 0);
        const qsizetype start = segment.from;
        const qsizetype end = segment.to;
        QList<QTextLayout::FormatRange> selections;
        if (selTo > selFrom && selFrom <= end && selTo >= start) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(selFrom, start) - start);
            range.length = int(std::min(selTo, end) - start) - range.start;
            range.format.setBackground(pal.highlight());
            range.format.setForeground(pal.highlightedText());
            if (range.length > 0)
                selections.append(range);
            // A selected line break shows as a space's width.
            if (selTo > end && end == pLineEnd(line) && layout->lineCount() > 0)
                painter.fillRect(
                    QRectF(origin.x() + layout->lineAt(0).naturalTextWidth(), origin.y(), space, height),
                    pal.highlight());
        }
        layout->draw(&painter, origin, selections);
        if (hasFocus() && selTo == selFrom && m->position >= start && m->position <= end)
            layout->drawCursor(&painter, origin, int(m->position - start), cursorWidth());
    }
}

// ---- Mouse and keys ---------------------------------------------------------------------------

void EF_OwnerTextView::mousePressEvent(QMouseEvent *e)
{
    if (!IsDrawing()) {
        EF_Searchable::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton)
        return;
    const qsizetype at = pHit(e->position().toPoint());
    InChange([&] { pMoveTo(at, e->modifiers() & Qt::ShiftModifier); });
    m->selecting = true;
}

void EF_OwnerTextView::mouseMoveEvent(QMouseEvent *e)
{
    if (!IsDrawing()) {
        EF_Searchable::mouseMoveEvent(e);
        return;
    }
    if (!m->selecting || !(e->buttons() & Qt::LeftButton))
        return;
    // Dragging past an edge scrolls a line at a time.
    const QPoint point = e->position().toPoint();
    if (point.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (point.y() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    const qsizetype at = pHit(point);
    InChange([&] { pMoveTo(at, true); });
}

void EF_OwnerTextView::mouseReleaseEvent(QMouseEvent *e)
{
    if (!IsDrawing()) {
        EF_Searchable::mouseReleaseEvent(e);
        return;
    }
    m->selecting = false;
}

void EF_OwnerTextView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (!IsDrawing()) {
        EF_Searchable::mouseDoubleClickEvent(e);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // The word under the pointer: letters, digits and underscores around it.
    const qsizetype at = pHit(e->position().toPoint());
    const QStringView text = TextView();
    const auto isWord = [](QChar ch) {
        return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch.isSurrogate();
    };
    qsizetype from = at;
    qsizetype to = at;
    while (from > 0 && isWord(text.at(from - 1)))
        --from;
    while (to < text.size() && isWord(text.at(to)))
        ++to;
    InChange([&] { SetSelectionU16(from, to); });
}

void EF_OwnerTextView::DefaultKeyAction(QKeyEvent *e)
{
    if (!IsDrawing()) {
        EF_Searchable::DefaultKeyAction(e);
        return;
    }
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    const bool control = e->modifiers() & Qt::ControlModifier;
    const qsizetype from = std::min(m->anchor, m->position);
    const qsizetype to = std::max(m->anchor, m->position);
    const int line = LineOf(m->position);
    // The same x on another line.
    const auto onLine = [this, line](int target) {
        target = std::clamp(target, 0, LineCount() - 1);
        return pCursorAt(target, pXOf(line, m->position));
    };
    qsizetype target = m->position;
    switch (e->key()) {
    case Qt::Key_Left:
        target = (!extend && to > from) ? from : pStep(m->position, -1);
        break;
    case Qt::Key_Right:
        target = (!extend && to > from) ? to : pStep(m->position, 1);
        break;
    case Qt::Key_Up:
        target = line == 0 ? 0 : onLine(line - 1);
        break;
    case Qt::Key_Down:
        target = line + 1 >= LineCount() ? TextView().size() : onLine(line + 1);
        break;
    case Qt::Key_PageUp:
        target = onLine(line - pVisibleLines());
        break;
    case Qt::Key_PageDown:
        target = onLine(line + pVisibleLines());
        break;
    case Qt::Key_Home:
        target = control ? 0 : pLineStart(line);
        break;
    case Qt::Key_End:
        target = control ? TextView().size() : pLineEnd(line);
        break;
    default:
        e->ignore();
        return;
    }
    e->accept();
    pMoveTo(target, extend);
    // The caret's line comes into view, scrolling no more than needed.
    const int caretLine = LineOf(m->position);
    QScrollBar *v = verticalScrollBar();
    if (caretLine < v->value())
        v->setValue(caretLine);
    else if (caretLine >= v->value() + pVisibleLines())
        v->setValue(caretLine - pVisibleLines() + 1);
}

void EF_OwnerTextView::inputMethodEvent(QInputMethodEvent *e)
{
    if (IsDrawing()) {
        e->ignore();
        return;
    }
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
    if (!IsDrawing())
        return EF_Searchable::_EditCopy_Action();
    if (SelLength() == 0)
        return true;
    // As the document would give it: each line break the platform's line end.
    const qsizetype from = std::min(m->anchor, m->position);
    QString text = TextView().mid(from, std::max(m->anchor, m->position) - from).toString();
    for (QChar &ch : text) {
        if (IsLineBreak(ch))
            ch = QLatin1Char('\n');
    }
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void EF_OwnerTextView::EnableMenuItems()
{
    EF_Searchable::EnableMenuItems();
    // Automatic enabling reads the document's selection, which a drawn text does not have.
    if (IsDrawing() && SelLength() > 0) {
        if (QAction *copy = MenuItem(QStringLiteral("EditCopy")))
            copy->setEnabled(true);
    }
}
