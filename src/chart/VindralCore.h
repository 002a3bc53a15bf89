#pragma once

#include "chart/VindralRangeSet.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

class VindralEvents;
class VindralRows;
struct VindralGeometry;

// The widget-free core of LB_Vindral: a list of any number of data rows shown through only the
// native rows that fit. It keeps the three row spaces (data rows, virtual rows in the sort order,
// visible rows on screen), the scroll position, the selection per data row (as ranges), the sort
// order, the counted holds on change events and data refreshes, and the change dispatch. It
// reaches the rows on screen and the scroll bar through VindralRows and raises the owner's events
// through VindralEvents.
//
// Every hold and guard is a scope guard: when an owner's event throws, the list is left working
// (counts and guards restored, no refresh run on the way out) and the exception passes on.
class VindralCore
{
public:
    VindralCore(VindralRows &rows, VindralEvents &events);
    VindralCore(const VindralCore &) = delete;
    VindralCore &operator=(const VindralCore &) = delete;

    // The owner's settings.
    bool ForwardRequestsOnly = false;
    bool UseBlankCellBkgdPaint = false;
    qint64 VisibleRowRoundingPref = -1;
    bool UseAltCaseInsensitiveSort = false;

    // Row spaces. Each gives -1 for a row without a counterpart.
    qint64 DataRowToVirtualRow(qint64 dataRow) const;
    qint64 VirtualRowToDataRow(qint64 virtualRow) const;
    qint64 VisibleRowToVirtualRow(qint64 visibleRow) const;
    qint64 VirtualRowToVisibleRow(qint64 virtualRow) const;
    qint64 DataRowToVisibleRow(qint64 dataRow) const;
    qint64 VisibleRowToDataRow(qint64 visibleRow) const;
    bool DataRowIsVisible(qint64 dataRow) const { return DataRowToVisibleRow(dataRow) >= 0; }
    bool VirtualRowIsVisible(qint64 virtualRow) const { return VirtualRowToVisibleRow(virtualRow) >= 0; }
    qint64 ListCountVDL() const { return zDataRowCount; }
    qint64 VisibleRowCount() const { return zVisibleRowCount; }

    // Loading a data set: the count, the virtual row to show first (negative: the default), whether
    // to leave the rows in data order, and the data rows to select.
    void Reset(qint64 count, qint64 topRow, bool skipSort, const std::vector<qint64> &selection);
    void Reset(qint64 count, qint64 topRow, bool skipSort);
    void DeleteAllRows() { Reset(0, 0, false); }
    // Fills the rows on screen from the owner (RequestRowData), after fitting them when asked.
    void RefreshData(bool adjustRows);

    // Scrolling in virtual rows, kept between 0 and the last full page.
    qint64 ScrollPosition() const { return zFirstVirtualRow; }
    void SetScrollPosition(qint64 virtualRow);
    qint64 ScrollPositionDataRow() const { return VirtualRowToDataRow(zFirstVirtualRow); }
    void SetScrollPositionDataRow(qint64 dataRow) { SetScrollPosition(DataRowToVirtualRow(dataRow)); }
    // Brings the external scroll bar in line with the data (also after one is attached).
    void AdjustScrollbar() { pAdjustScrollbar(); }
    // The control's size, header or horizontal scroll bar changed: refits the rows and refreshes
    // them once, or as soon as a running refresh or a hold ends.
    void GeometryChanged();

    // Selection by data row.
    bool Selected(qint64 dataRow) const;
    void SetSelected(qint64 dataRow, bool value);
    qint64 ListIndexVDL();
    void SetListIndexVDL(bool keepScrollPosition, qint64 dataRow);
    qint64 SelCountVDL();
    // Every selected data row, in display order.
    std::vector<qint64> SelectedRows();
    void SetSelectedRows(bool keepScrollPosition, const std::vector<qint64> &dataRows);
    void SetSelectedRange(qint64 firstDataRow, qint64 secondDataRow, bool value);
    void SelectAll();
    bool HasFocus() const { return zHasFocus; }

    // Hit tests in the control's coordinates.
    qint64 CoordinatesToVisibleRow(qint64 x, qint64 y) const;
    qint64 CoordinatesToVirtualRow(qint64 x, qint64 y) const;
    qint64 CoordinatesToDataRow(qint64 x, qint64 y) const;
    qint64 CoordinatesToColumn(qint64 x, qint64 y) const;
    qint64 CoordinatesToHeader(qint64 x, qint64 y) const;
    qint64 pCellGlobalToLocalXCoordinate(qint64 column, qint64 x) const;

    // How the view paints the cells of a native row.
    enum class CellPaintKind {
        Suppressed, // the native rows are being fitted: paint nothing
        DataRow,    // the row shows data row Row: raise the owner's paint events
        Blank,      // no data row; the owner paints its background (visible row Row, blank)
        Empty,      // no data row: paint the row empty, raise nothing
    };
    struct CellPaint {
        CellPaintKind Kind;
        qint64 Row;
    };
    CellPaint CellPaintFor(qint64 visibleRow) const;

    // The native events that the view passes on.
    void Event_Change() { pDoChange(); }
    void Event_GotFocus();
    void Event_LostFocus();
    // The cell editor opened or closed.
    void pEditingCell(bool editing);
    bool CellHasFocus() const { return zEditingCell; }

    // The counted holds: change events, and data refreshes (whose last release refreshes).
    void pDisableChangeEvent(bool disable);
    bool pDisableChangeEvent() const { return zDisableChangeEventCount > 0; }
    void pDisableDataRefresh(bool disable);
    bool pDisableDataRefresh() const { return zRefreshingDataCount > 0; }

    // State, as the list keeps it.
    qint64 AllVisibleRowCount() const { return zAllVisibleRowCount; }
    qint64 LastHeight() const { return zLastHeight; }
    qint64 TopSelectedDataRow() const { return zTopSelectedDataRow; }
    qint64 BottomSelectedDataRow() const { return zBottomSelectedDataRow; }
    qint64 LastSelectedDataRow() const { return zLastSelectedDataRow; }
    qint64 SelectionAnchorDataRow() const { return zSelectionAnchorDataRow; }
    bool UpdateSelectedProperties() const { return zUpdateSelectedProperties; }
    qint64 ThisClickedVisibleRow() const { return zThisClickedVisibleRow; }
    void SetThisClickedVisibleRow(qint64 visibleRow) { zThisClickedVisibleRow = visibleRow; }
    bool RequestDataDescending() const { return zRequestDataDescending; }
    bool Resetting() const { return zResetting; }
    bool Sorting() const { return zSorting; }
    bool AdjustingRows() const { return zAdjustingRows; }
    bool UseInternalSorting() const { return zUseInternalSorting; }
    const VindralRangeSet &Selection() const { return mSelection; }
    // Bytes held per data row set (the sort maps while a sort order is in force).
    qint64 HeldBytes() const;

    // Sorting by a column (-1: back to data order) with the owner's keys (RequestSortData);
    // the native list is told the sort is done (true) on every path.
    bool Event_SortColumn(qint64 column);
    // A press on a header column; Shift removes the sort. With reverseIfSorted, a press on the
    // column already sorted turns its direction round first, as the table's header does.
    bool Event_HeaderPressed(qint64 column, bool shift, bool reverseIfSorted = false);

    // The mouse, in the control's coordinates, with the keys held at the event. The press says
    // who acts on it: the list (Handled), the table (Native), or the table's cell editor.
    enum class PressAnswer { Handled, Native, NativeEdit };
    PressAnswer Event_MouseDown(qint64 x, qint64 y, bool shift, bool control, bool contextual);
    void Event_MouseUp(qint64 x, qint64 y, bool shift, bool control) { pDoMouseUp(x, y, shift, control); }
    void Event_MouseDrag(qint64 x, qint64 y, bool shift, bool control);
    bool Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);
    // A double click that the table reports for a press it handled itself.
    void Event_DoubleClick(qint64 x, qint64 y);
    bool Event_CellClick(qint64 visibleRow, qint64 column, qint64 x, qint64 y);
    // A row drag starts at a visible row: settles the waiting click and gives the dragged data row.
    qint64 Event_DragRow(qint64 visibleRow);
    // A visible row expanded or collapsed: the owner hears it with the data row.
    void Event_ExpandRow(qint64 visibleRow);
    void Event_CollapseRow(qint64 visibleRow);
    // A key as a string (Home 1, End 4, Page Up 11, Page Down 12, Up 30, Down 31); true: handled.
    bool Event_KeyDown(const QString &key, bool shift, bool control);
    bool ExpectingMouseUp() const { return zExpectingMouseUp; }
    bool HandleMouseEvents() const { return zHandleMouseEvents; }
    bool UserHandlingMouseEvents() const { return zUserHandlingMouseEvents; }
    bool SelectDuringMouseEvent() const { return zSelectDuringMouseEvent; }
    bool ThisClickInHeader() const { return zThisClickInHeader; }

    // Cell editing: EditCell scrolls the data row into view and gives the visible row to edit.
    qint64 EditCell(qint64 dataRow, qint64 column);
    void Event_CellGotFocus(qint64 visibleRow, qint64 column);
    void Event_CellLostFocus(qint64 visibleRow, qint64 column);
    void Event_CellTextChange(qint64 visibleRow, qint64 column);
    bool Event_CellKeyDown(qint64 visibleRow, qint64 column, const QString &key);
    // The table reported a cell action; the view converts the row when it happens.
    void Event_CellActionForDataRow(qint64 dataRow, qint64 column);
    // Closing: a cell action still owed is raised.
    void Event_Close();
    bool NeedCellAction() const { return zNeedCellAction; }
    qint64 CellActionDataRow() const { return zCellActionDataRow; }
    qint64 CellActionColumn() const { return zCellActionColumn; }

private:
    // Scope guards of the holds and flags (defined in the source).
    class ChangeHold;
    class RefreshHold;
    class FlagGuard;

    void pCalculateVisibleRows();
    qint64 pFitCount(const VindralGeometry &g) const;
    void pAdjustRows();
    void pAdjustScrollbar();
    void pResetDataArrays(bool fill);
    void pUpdateSelectedProperties();
    void pDoChange();
    quint64 pRefreshPass();
    void pSelectRangeInDataOrder(qint64 low, qint64 high, bool value);
    void pDoMouseUp(qint64 x, qint64 y, bool shift, bool command);
    void pArrowUp(bool extend);
    void pArrowDown(bool extend);
    void pDoCellAction(qint64 dataRow, qint64 column);
    void pSortVirtualRows(qint64 column);
    void pRestoreViewAfterSort(qint64 oldFirstRow);

    VindralRows &mRows;
    VindralEvents &mEvents;

    qint64 zDataRowCount = 0;
    qint64 zFirstVirtualRow = 0;
    qint64 zVisibleRowCount = 0;
    qint64 zAllVisibleRowCount = 0;
    qint64 zLastHeight = 0;
    qint64 zDisableChangeEventCount = 0;
    qint64 zRefreshingDataCount = 0;
    bool zAdjustingRows = false;
    bool zResetting = false;
    bool zSorting = false;
    bool zEditingCell = false;
    bool zHasFocus = false;
    bool zRequestDataDescending = false;

    // The sort order; empty while the data rows are shown in data order.
    bool zUseInternalSorting = false;
    std::vector<std::int32_t> zVirtual2DataRowArray;
    std::vector<std::int32_t> zData2VirtualRowArray;
    std::vector<std::int32_t> zRandomDataRowsArray;

    // The selection: the selected data rows as ranges.
    VindralRangeSet mSelection;
    qint64 zTopSelectedDataRow = 0;
    qint64 zBottomSelectedDataRow = 0;
    qint64 zLastSelectedDataRow = 0;
    qint64 zSelectionAnchorDataRow = 0;
    bool zUpdateSelectedProperties = false;
    qint64 zThisClickedVisibleRow = 0;

    // The current mouse gesture and the last release the list handled.
    bool zUserHandlingMouseEvents = false;
    bool zHandleMouseEvents = false;
    bool zSelectDuringMouseEvent = false;
    bool zThisClickInHeader = false;
    bool zExpectingMouseUp = false;
    qint64 zLastMouseUpTicks = 0;
    qint64 zLastMouseUpX = 0;
    qint64 zLastMouseUpY = 0;
    qint64 zLastMouseUpDataRow = 0;

    // The cell action owed to the owner for the cell whose editor last got the focus.
    bool zNeedCellAction = false;
    qint64 zCellActionDataRow = 0;
    qint64 zCellActionColumn = 0;

    // Counts every change of what the rows on screen stand for (scroll, refit, reset, sort), so
    // a refresh sees a change made by the owner while it asked for row data.
    quint64 mViewGeneration = 0;
    // A refit that arrived while a refresh ran or was held.
    bool mPendingFit = false;
    // Counts data sets (Resets), so a sort notices one loaded by the owner while it asked for keys.
    quint64 mDataSetGeneration = 0;
};
