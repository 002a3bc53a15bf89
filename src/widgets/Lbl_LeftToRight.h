#pragma once

#include <QLabel>

// A label of plain text that always reads left to right. QLabel gives plain text the direction of
// its first strong character, so a line that begins with a Hebrew or Arabic letter would be laid
// out right to left, its items in reverse order.
class Lbl_LeftToRight : public QLabel
{
    Q_OBJECT

public:
    explicit Lbl_LeftToRight(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
