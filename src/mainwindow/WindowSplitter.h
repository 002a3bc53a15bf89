#pragma once

#include "widgets/ControlOpening.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// The main window's splitter bar. A bar wider than tall lies across the window and is dragged up
// and down; a taller one is dragged sideways. Each drag step moves the bar, resizes or moves the
// controls registered on either side and reports the step as a delta (SplitterMoved). Minimum
// areas keep the bar that far from the top (left) and bottom (right) of the parent's contents
// rectangle; a drag never makes a shortfall worse. Moving the bar by code moves nothing else.
class WindowSplitter : public QWidget
{
    Q_OBJECT

public:
    explicit WindowSplitter(QWidget *parent = nullptr);
    ~WindowSplitter() override;

    bool IsHorizontal() const { return width() >= height(); }

    // Registers a control on the side before (above, left of) or after the bar: a resized one
    // follows the bar with its near edge, a moved one keeps its size and moves along.
    void AddControl(QWidget *control, bool before, bool resize = true);
    void AddControlNoResize(QWidget *control, bool before) { AddControl(control, before, false); }
    void RemoveAllControls();

    // Where the grip's middle lies across a bar `thickness` pixels thick, given the spans
    // [first, end) across the bar that labels lying under its grip cover: the middle of the
    // longest uncovered run when the grip fits in it, else the bar's middle.
    static int GripCentre(int thickness, const QList<std::pair<int, int>> &covered);

    // A user's drag step of `delta` pixels along the bar's axis, clamped by the minimum areas.
    // Returns the step actually taken (0: nothing moved, no event).
    int DragBy(int delta);

    int MinBeforeArea = 0;
    int MinAfterArea = 0;
    // Kept for the designed settings; this bar never docks and always moves live.
    bool DockBefore = false;
    int DockBeforeSize = 0;
    bool DockAfter = false;
    int DockAfterSize = 0;
    int DoubleClickAction = 0;
    bool CursorSmoothing = true;
    bool WinLiveMove = true;
    int WinStyle = 1;
    int MacStyle = 3;
    int LinuxStyle = 3;

signals:
    void Open();
    // The step's move in x and y (one of them 0).
    void SplitterMoved(int x, int y);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Registered {
        QPointer<QWidget> control;
        bool before;
        bool resize;
    };
    int clamp(int delta) const;
    int along(const QPoint &global) const;

    QList<Registered> mControls;
    int mGripCentre = -1; // where the last paint put the grip
    bool mDragging = false;
    int mDragOrigin = 0; // pointer position along the axis where the bar stood still
    ControlOpening mOpening;
};
