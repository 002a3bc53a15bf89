#pragma once

#include "chart/LB_Vindral.h"

#include <functional>

// The character chart's list: an LB_Vindral whose owner's events go to handlers that the chart
// window connects, each receiving the list first. It adds no behaviour of its own: an event with
// no handler connected does what it does in an LB_Vindral.
class LB_KV_VDL : public LB_Vindral
{
    Q_OBJECT

public:
    explicit LB_KV_VDL(QWidget *parent = nullptr);
    ~LB_KV_VDL() override;

    // The events the chart connects, in the order it connects them.
    struct Handlers {
        std::function<bool(LB_KV_VDL *, qint64 column)> SortColumn;
        std::function<void(LB_KV_VDL *, QScrollBar *&scrollBar)> Open;
        std::function<void(LB_KV_VDL *, qint64 row)> RequestRowData;
        std::function<bool(LB_KV_VDL *, QMimeData &drag, qint64 row)> DragRow;
        std::function<void(LB_KV_VDL *)> Change;
        std::function<bool(LB_KV_VDL *, const QString &key)> KeyDown;
        std::function<bool(LB_KV_VDL *, QPainter &g, qint64 row, qint64 column, qint64 x, qint64 y)>
            CellTextPaint;
    };
    void Connect(Handlers handlers) { mHandlers = std::move(handlers); }

    bool SortColumn(qint64 column) override;
    void Open(QScrollBar *&scrollBar) override;
    void RequestRowData(qint64 row) override;
    bool DragRow(QMimeData &data, qint64 row) override;
    void Change() override;
    bool KeyDown(const QString &key) override;
    bool CellTextPaint(QPainter &g, const QSize &size, qint64 row, qint64 column, qint64 x,
                       qint64 y) override;

private:
    Handlers mHandlers;
};
