/*
 * Paints the current colour inside a rounded frame and lets a click replace it. The press is
 * merely accepted; a release inside the widget opens the dialog, and a valid answer goes through
 * SetValue, which repaints before it raises ValueChanged.
 */
#include "widgets/ColorPicker_HVN.h"

#include "platform/DialogSeams.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

ColorPicker_HVN::ColorPicker_HVN(QWidget *parent) : QWidget(parent) {}

void ColorPicker_HVN::SetValue(const QColor &color)
{
    zColor = color;
    update();
    emit ValueChanged();
}

void ColorPicker_HVN::mousePressEvent(QMouseEvent *event)
{
    // Claims the click so that the release comes here; no pressed look.
    event->accept();
}

void ColorPicker_HVN::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // Both edges count as inside.
    if (at.x() < 0 || at.x() > width() || at.y() < 0 || at.y() > height())
        return;
    const QColor chosen = DialogSeams::ExecColorDialog(zColor, this, PromptText);
    // An invalid colour means no choice: the value stays and no signal is raised.
    if (chosen.isValid())
        SetValue(chosen);
}

void ColorPicker_HVN::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    const double w = width();
    const double h = height();
    g.setPen(Qt::NoPen);
    g.setBrush(zColor);
    // The fill starts 4 pixels in from each side, so a widget 8 pixels wide shows its frame alone.
    const double fillWidth = std::trunc(w - 8);
    const double fillHeight = std::trunc(h - 8);
    if (fillWidth > 0 && fillHeight > 0)
        g.drawRoundedRect(QRectF(4, 4, fillWidth, fillHeight), 2, 2);
    g.setPen(QPen(QColor(0, 0, 0), 1));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
}
