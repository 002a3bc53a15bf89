#pragma once

#include <QtGlobal>
#include <vector>

// The measures of the list that fitting and hit tests read, in the control's own coordinates
// (origin at the top-left corner of the header; rows follow the header without a gap).
struct VindralGeometry {
    qint64 Width = 0;
    qint64 Height = 0;
    bool HasHeader = false;
    // The header as it is laid out; fitting and hit tests both use it.
    qint64 HeaderHeight = 0;
    bool HasHorizontalScrollbar = false;
    qint64 HorizontalScrollbarHeight = 16;
    // One height for every row.
    qint64 RowHeight = 0;
    // The laid-out width of each column, from the left edge.
    std::vector<qint64> ColumnWidths;
};

// What the list's core asks of the rows on screen (the native rows, one per visible row) and of
// the external scroll bar. The view implements it over a Qt table; tests implement it with a fake.
class VindralRows
{
public:
    virtual ~VindralRows() = default;

    // Native rows.
    virtual qint64 RowCount() const = 0;
    virtual void AppendRow() = 0;
    virtual void RemoveLastRow() = 0;
    // Selects or deselects one native row; rows it does not hold are ignored.
    virtual void SetRowSelected(qint64 visibleRow, bool selected) = 0;
    // Leaves no native row selected.
    virtual void ClearRowSelection() = 0;
    // The lowest selected native row, -1 when none is.
    virtual qint64 SelectedRow() const = 0;
    virtual VindralGeometry Geometry() const = 0;

    // The external scroll bar; the setters do nothing without one. Setting the range never
    // reports a value change, even when it moves the thumb.
    virtual bool HasScrollBar() const = 0;
    virtual qint64 ScrollBarValue() const = 0;
    virtual void SetScrollBarValue(qint64 value) = 0;
    virtual void SetScrollBarRange(qint64 maximum, qint64 pageStep, qint64 lineStep, bool enabled) = 0;
    virtual void SetScrollBarEnabled(bool enabled) = 0;

    // Sorting: the sorted column (-1 none) and each column's direction (1 up, -1 down, 0 none).
    virtual qint64 HeadingIndex() const = 0;
    virtual void SetHeadingIndex(qint64 column) = 0;
    virtual qint64 ColumnSortDirection(qint64 column) const = 0;
    virtual void SetColumnSortDirection(qint64 column, qint64 direction) = 0;

    // Mouse and keyboard: 0 single selection, 1 several rows; row dragging; cell types
    // (0 default, 2 check box, 3 editable); horizontal scrolling; focus; the system beep.
    virtual qint64 RowSelectionType() const = 0;
    virtual bool AllowRowDragging() const = 0;
    virtual qint64 NativeCellType(qint64 visibleRow, qint64 column) const = 0;
    virtual qint64 ColumnType(qint64 column) const = 0;
    virtual qint64 ScrollPositionX() const = 0;
    virtual void SetScrollPositionX(qint64 x) = 0;
    virtual void TakeFocus() = 0;
    virtual void Beep() = 0;
};
