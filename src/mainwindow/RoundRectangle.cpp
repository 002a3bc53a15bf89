/*
 * Stores the shape's colours and sizes, with negative sizes raised to 0, and schedules a repaint
 * after each change.
 */
#include "mainwindow/RoundRectangle.h"

#include <QPainter>

RoundRectangle::RoundRectangle(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void RoundRectangle::SetBorderColor(const QColor &color)
{
    mBorderColor = color;
    update();
}

void RoundRectangle::SetFillColor(const QColor &color)
{
    mFillColor = color;
    update();
}

void RoundRectangle::SetBorderWidth(int width)
{
    mBorderWidth = qMax(0, width);
    update();
}

void RoundRectangle::SetCornerSize(int width, int height)
{
    mCornerWidth = qMax(0, width);
    mCornerHeight = qMax(0, height);
    update();
}

void RoundRectangle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Width 0 needs an explicit NoPen, since Qt draws a pen of width 0 as a one-pixel line.
    p.setPen(mBorderWidth > 0 ? QPen(mBorderColor, mBorderWidth) : QPen(Qt::NoPen));
    p.setBrush(mFillColor);
    // A pen is centred on its path, so moving in by half its width keeps the border inside the
    // widget: 1.5 for width 3.
    const qreal inset = mBorderWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), mCornerWidth / 2.0,
                      mCornerHeight / 2.0);
}
