/*
 * Declares a widget that keeps its look in plain fields, which the setters change and paintEvent
 * reads.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A filled rectangle with rounded corners and a border, drawn behind other controls.
class RoundRectangle : public QWidget
{
    Q_OBJECT

public:
    explicit RoundRectangle(QWidget *parent = nullptr);

    QColor BorderColor() const { return mBorderColor; }
    void SetBorderColor(const QColor &color);
    QColor FillColor() const { return mFillColor; }
    void SetFillColor(const QColor &color);
    int BorderWidth() const { return mBorderWidth; }
    void SetBorderWidth(int width);
    int CornerWidth() const { return mCornerWidth; }
    int CornerHeight() const { return mCornerHeight; }
    void SetCornerSize(int width, int height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor mBorderColor = QColor(0, 0, 0);
    QColor mFillColor = QColor(255, 255, 255);
    int mBorderWidth = 1;
    // The corner sizes are full ellipse diameters, which painting halves into radii: 20 gives a
    // radius of 10, and the initial 0 gives square corners.
    int mCornerWidth = 0;
    int mCornerHeight = 0;
};
