#include "mainwindow/WindowSplitter.h"

#include <QMouseEvent>
#include <QPainter>

WindowSplitter::WindowSplitter(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::SplitVCursor);
}

WindowSplitter::~WindowSplitter() = default;

void WindowSplitter::AddControl(QWidget *control, bool before, bool resize)
{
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

void WindowSplitter::paintEvent(QPaintEvent *)
{
    // A grip of three short lines across the middle of the bar.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const QPoint c = rect().center();
    for (int i = -1; i <= 1; ++i) {
        if (IsHorizontal())
            p.drawLine(c.x() - 10, c.y() + 3 * i, c.x() + 10, c.y() + 3 * i);
        else
            p.drawLine(c.x() + 3 * i, c.y() - 10, c.x() + 3 * i, c.y() + 10);
    }
}
