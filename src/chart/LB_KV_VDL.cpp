/*
 * A list whose events can be answered from outside: each override looks in mHandlers for a
 * function of its own name and calls it with this list as the first argument. Where none is set,
 * the LB_Vindral behaviour runs instead.
 */
#include "chart/LB_KV_VDL.h"

LB_KV_VDL::LB_KV_VDL(QWidget *parent) : LB_Vindral(parent) {}

LB_KV_VDL::~LB_KV_VDL() = default;

bool LB_KV_VDL::SortColumn(qint64 column)
{
    return mHandlers.SortColumn ? mHandlers.SortColumn(this, column) : LB_Vindral::SortColumn(column);
}

void LB_KV_VDL::Open(QScrollBar *&scrollBar)
{
    // A handler replaces the base step rather than adding to it: LB_Vindral::Open is not called
    // from here when one is set.
    if (mHandlers.Open)
        mHandlers.Open(this, scrollBar);
    else
        LB_Vindral::Open(scrollBar);
}

void LB_KV_VDL::RequestRowData(qint64 row)
{
    if (mHandlers.RequestRowData)
        mHandlers.RequestRowData(this, row);
    else
        LB_Vindral::RequestRowData(row);
}

bool LB_KV_VDL::DragRow(QMimeData &data, qint64 row)
{
    return mHandlers.DragRow ? mHandlers.DragRow(this, data, row) : LB_Vindral::DragRow(data, row);
}

void LB_KV_VDL::Change()
{
    if (mHandlers.Change)
        mHandlers.Change(this);
    else
        LB_Vindral::Change();
}

bool LB_KV_VDL::KeyDown(const QString &key)
{
    return mHandlers.KeyDown ? mHandlers.KeyDown(this, key) : LB_Vindral::KeyDown(key);
}

bool LB_KV_VDL::CellTextPaint(QPainter &g, const QSize &size, qint64 row, qint64 column, qint64 x, qint64 y)
{
    // The size goes only to the base version; a handler is called without it.
    return mHandlers.CellTextPaint ? mHandlers.CellTextPaint(this, g, row, column, x, y)
                                   : LB_Vindral::CellTextPaint(g, size, row, column, x, y);
}
