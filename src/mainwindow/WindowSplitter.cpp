/*
 * Turns a left-button drag into clamped steps along the bar's axis and takes the registered
 * neighbours along. A press records the pointer's place, a move hands the distance from there to
 * DragBy, and DragBy lets clamp cut it down, moves the bar and its controls, then emits
 * SplitterMoved. Painting is separate: it finds the labels that lie under the grip and places the
 * grip where they leave room.
 */
#include "mainwindow/WindowSplitter.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

WindowSplitter::WindowSplitter(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::SplitVCursor);
}

WindowSplitter::~WindowSplitter() = default;

void WindowSplitter::AddControl(QWidget *control, bool before, bool resize)
{
    // A null control is not registered. One destroyed later turns null in its QPointer, which
    // DragBy skips.
    if (control)
        mControls.append({control, before, resize});
}

void WindowSplitter::RemoveAllControls()
{
    mControls.clear();
}

int WindowSplitter::clamp(int delta) const
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return delta;
    const QRect area = parent->contentsRect();
    const int start = IsHorizontal() ? y() - area.top() : x() - area.left();
    const int length = IsHorizontal() ? height() : width();
    const int extent = IsHorizontal() ? area.height() : area.width();
    // With contents 600 high, a bar 10 high at 300, and minimum areas of 233 before and 297 after,
    // lowest is -67 and highest is -7. The bar is already inside the lower area, so the upper
    // bound becomes 0: it can go up by 67 and not down.
    const int lowest = MinBeforeArea - start;                   // step that reaches the minimum before
    const int highest = extent - MinAfterArea - length - start; // step that reaches the minimum after
    // A bar already inside a minimum area may only move out of it.
    return qBound(qMin(0, lowest), delta, qMax(0, highest));
}

int WindowSplitter::DragBy(int delta)
{
    const int step = clamp(delta);
    if (step == 0)
        return 0;
    const bool horizontal = IsHorizontal();
    const QPoint offset = horizontal ? QPoint(0, step) : QPoint(step, 0);
    move(pos() + offset);
    for (const Registered &r : std::as_const(mControls)) {
        QWidget *c = r.control;
        if (!c)
            continue;
        QRect frame = c->geometry();
        // A resized control keeps its far edge and stops at size 0: the edge next to the bar goes
        // at most one past the opposite one, which QRect counts as empty.
        if (!r.resize)
            frame.translate(offset);
        else if (r.before && horizontal)
            frame.setHeight(qMax(0, frame.height() + step));
        else if (r.before)
            frame.setWidth(qMax(0, frame.width() + step));
        else if (horizontal)
            frame.setTop(qMin(frame.bottom() + 1, frame.top() + step));
        else
            frame.setLeft(qMin(frame.right() + 1, frame.left() + step));
        c->setGeometry(frame);
    }
    emit SplitterMoved(offset.x(), offset.y());
    return step;
}

int WindowSplitter::along(const QPoint &global) const
{
    return IsHorizontal() ? global.y() : global.x();
}

bool WindowSplitter::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (mOpening.IsOpeningEvent(event))
        emit Open();
    return result;
}

void WindowSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mDragging = true;
    mDragOrigin = along(event->globalPosition().toPoint());
    event->accept();
}

void WindowSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!mDragging)
        return;
    // The origin advances by the step taken, not by the pointer's travel. If the pointer goes from
    // 100 to 130 and the bar can take 20, the origin becomes 120, and the bar turns back once the
    // pointer is above 120 again.
    const int now = along(event->globalPosition().toPoint());
    // The bar follows the pointer only as far as the minimum areas let it.
    mDragOrigin += DragBy(now - mDragOrigin);
    event->accept();
}

void WindowSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (mDragging && event->button() == Qt::LeftButton)
        mDragging = false;
    event->accept();
}

void WindowSplitter::resizeEvent(QResizeEvent *event)
{
    setCursor(IsHorizontal() ? Qt::SplitVCursor : Qt::SplitHCursor);
    QWidget::resizeEvent(event);
}

namespace
{
constexpr int kGripHalfLength = 10; // along the bar
constexpr int kGripHalfWidth = 3;   // across it: three lines, 3 apart
} // namespace

int WindowSplitter::GripCentre(int thickness, const QList<std::pair<int, int>> &covered)
{
    int bestStart = 0;
    int bestLength = -1;
    int runStart = 0;
    // The extra pass at i == thickness counts as covered, so a run that reaches the far edge is
    // closed too. With thickness 12 and [0, 4) covered, the free run starts at 4 and is 8 long;
    // the grip needs 7, so its centre is 4 + 7 / 2 = 7 and its lines lie at 4, 7 and 10.
    for (int i = 0; i <= thickness; ++i) {
        const bool free = i < thickness &&
                          std::none_of(covered.begin(), covered.end(),
                                       [i](const auto &span) { return i >= span.first && i < span.second; });
        if (free)
            continue;
        if (i - runStart > bestLength) {
            bestStart = runStart;
            bestLength = i - runStart;
        }
        runStart = i + 1;
    }
    if (bestLength < 2 * kGripHalfWidth + 1)
        return (thickness - 1) / 2;
    return bestStart + (bestLength - 1) / 2;
}

void WindowSplitter::paintEvent(QPaintEvent *)
{
    // A grip of three short lines across the bar. The window's rules let a bar reach over the top
    // of the label below it, so the grip keeps to the part no label lies under.
    const bool horizontal = IsHorizontal();
    const QPoint c = rect().center();
    QList<std::pair<int, int>> covered;
    if (const QWidget *parent = parentWidget()) {
        const QRect grip = horizontal
                               ? QRect(x() + c.x() - kGripHalfLength, y(), 2 * kGripHalfLength + 1, height())
                               : QRect(x(), y() + c.y() - kGripHalfLength, width(), 2 * kGripHalfLength + 1);
        for (const QObject *child : parent->children()) {
            const auto *label = qobject_cast<const QLabel *>(child);
            if (!label || !label->isVisible() || !label->geometry().intersects(grip))
                continue;
            const QRect g = label->geometry();
            covered.append(horizontal ? std::pair(g.top() - y(), g.bottom() + 1 - y())
                                      : std::pair(g.left() - x(), g.right() + 1 - x()));
        }
    }
    const int centre = GripCentre(horizontal ? height() : width(), covered);
    if (centre != mGripCentre && mGripCentre != -1)
        update(); // a label moved under a bar that stood still: the old grip may lie outside this paint
    mGripCentre = centre;

    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    for (int i = -1; i <= 1; ++i) {
        const int across = centre + kGripHalfWidth * i;
        if (horizontal)
            p.drawLine(c.x() - kGripHalfLength, across, c.x() + kGripHalfLength, across);
        else
            p.drawLine(across, c.y() - kGripHalfLength, across, c.y() + kGripHalfLength);
    }
}
