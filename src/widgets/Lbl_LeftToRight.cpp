/*
 * Draws the label's text itself, placed as QLabel would place it but with its direction forced to
 * left to right. The contents rectangle loses the margin on all sides and the indent on the
 * aligned sides before the style draws in it.
 */
#include "widgets/Lbl_LeftToRight.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

Lbl_LeftToRight::Lbl_LeftToRight(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void Lbl_LeftToRight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    // Where QLabel places its text, for a left-to-right text.
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    int indentation = indent();
    // A negative indent means automatic: with an x 8 pixels wide and margin 1, a framed label gets
    // 8 / 2 - 1 = 3.
    if (indentation < 0 && frameWidth() > 0)
        indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (indentation > 0) {
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indentation);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indentation);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indentation);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indentation);
    }
    style()->drawItemText(&painter, area, int(align) | Qt::TextForceLeftToRight, palette(), isEnabled(),
                          text(), foregroundRole());
}
