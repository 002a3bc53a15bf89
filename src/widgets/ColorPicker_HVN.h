#pragma once

#include <QColor>
#include <QWidget>

// A framed colour swatch; a click opens the colour dialog and a confirmed choice becomes its
// value.
class ColorPicker_HVN : public QWidget
{
    Q_OBJECT

public:
    explicit ColorPicker_HVN(QWidget *parent = nullptr);

    QString PromptText = QStringLiteral("Select a color:");

    QColor Value() const { return zColor; }
    // Stores, repaints and raises ValueChanged, also for the same colour.
    void SetValue(const QColor &color);

signals:
    void ValueChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor zColor = QColor(0, 0, 0);
};
