#pragma once

#include "chart/VindralCore.h"
#include "chart/VindralEvents.h"
#include "chart/VindralRows.h"
#include "widgets/ControlOpening.h"

#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QVariant>
#include <vector>

class QMimeData;
class QPainter;

class QStyleOptionViewItem;

// A list that shows a data set of any size (the character chart's 1,114,112 code points) while
// its table holds only the rows that fit, asking its owner for each data row as it comes into
// view (RequestRowData). The owner speaks in data rows; the list keeps the scroll position, the
// sort order and the selection per data row in its core (VindralCore) and drives an external
// scroll bar that the owner hands over in Open. The table itself never scrolls vertically.
//
// The owner's events are the virtual hooks of VindralEvents and those declared below; a subclass
// overrides the ones it needs. An exception that a hook raises leaves the list working and goes
// to the application's handler (UnhandledException), never through Qt's event dispatch.
class LB_Vindral : public QTableWidget, public VindralEvents, private VindralRows
{
    Q_OBJECT

public:
    explicit LB_Vindral(QWidget *parent = nullptr);
    ~LB_Vindral() override;

    VindralCore &Core() { return mCore; }
    const VindralCore &Core() const { return mCore; }

    // The owner's settings.
    bool ForwardRequestsOnly() const { return mCore.ForwardRequestsOnly; }
    void SetForwardRequestsOnly(bool value) { mCore.ForwardRequestsOnly = value; }
    bool UseBlankCellBkgdPaint() const { return mCore.UseBlankCellBkgdPaint; }
    void SetUseBlankCellBkgdPaint(bool value);
    qint64 VisibleRowRoundingPref() const { return mCore.VisibleRowRoundingPref; }
    void SetVisibleRowRoundingPref(qint64 value) { mCore.VisibleRowRoundingPref = value; }
    bool UseAltCaseInsensitiveSort() const { return mCore.UseAltCaseInsensitiveSort; }
    void SetUseAltCaseInsensitiveSort(bool value) { mCore.UseAltCaseInsensitiveSort = value; }

    // Native settings: the row height (-1 until the list opens: then the font's height + 4), the
    // native vertical scroll bar (refused), selection type (0 one row, 1 several), row dragging.
    qint64 DefaultRowHeight() const { return mDefaultRowHeight; }
    void SetDefaultRowHeight(qint64 height);
    bool HasVerticalScrollbar() const;
    void SetHasVerticalScrollbar(bool shown);
    qint64 RowSelectionType() const override { return mRowSelectionType; }
    void SetRowSelectionType(qint64 type);
    bool AllowRowDragging() const override { return mAllowRowDragging; }
    void SetAllowRowDragging(bool allow);
    qint64 ColumnType(qint64 column) const override;
    void SetColumnType(qint64 column, qint64 type);

    // Data set, refresh, scrolling.
    void Reset(qint64 count, qint64 topRow, bool skipSort, const std::vector<qint64> &selection)
    {
        mCore.Reset(count, topRow, skipSort, selection);
    }
    void Reset(qint64 count, qint64 topRow, bool skipSort) { mCore.Reset(count, topRow, skipSort); }
    void DeleteAllRows() { mCore.DeleteAllRows(); }
    void RefreshData(bool adjustRows) { mCore.RefreshData(adjustRows); }
    qint64 ListCountVDL() const { return mCore.ListCountVDL(); }
    qint64 VisibleRowCount() const { return mCore.VisibleRowCount(); }
    qint64 ScrollPosition() const { return mCore.ScrollPosition(); }
    void SetScrollPosition(qint64 virtualRow) { mCore.SetScrollPosition(virtualRow); }
    qint64 ScrollPositionDataRow() const { return mCore.ScrollPositionDataRow(); }
    void SetScrollPositionDataRow(qint64 dataRow) { mCore.SetScrollPositionDataRow(dataRow); }
    // The external scroll bar, or nullptr.
    QScrollBar *ExternalScrollBar() const { return zMyScrollBar; }

    // Row spaces.
    qint64 DataRowToVirtualRow(qint64 row) const { return mCore.DataRowToVirtualRow(row); }
    qint64 VirtualRowToDataRow(qint64 row) const { return mCore.VirtualRowToDataRow(row); }
    qint64 DataRowToVisibleRow(qint64 row) const { return mCore.DataRowToVisibleRow(row); }
    qint64 VisibleRowToDataRow(qint64 row) const { return mCore.VisibleRowToDataRow(row); }
    qint64 VisibleRowToVirtualRow(qint64 row) const { return mCore.VisibleRowToVirtualRow(row); }
    qint64 VirtualRowToVisibleRow(qint64 row) const { return mCore.VirtualRowToVisibleRow(row); }
    bool DataRowIsVisible(qint64 row) const { return mCore.DataRowIsVisible(row); }
    bool VirtualRowIsVisible(qint64 row) const { return mCore.VirtualRowIsVisible(row); }

    // Selection by data row.
    bool Selected(qint64 row) const { return mCore.Selected(row); }
    void SetSelected(qint64 row, bool value) { mCore.SetSelected(row, value); }
    qint64 ListIndexVDL() { return mCore.ListIndexVDL(); }
    void SetListIndexVDL(bool keepScrollPosition, qint64 row)
    {
        mCore.SetListIndexVDL(keepScrollPosition, row);
    }
    qint64 SelCountVDL() { return mCore.SelCountVDL(); }
    std::vector<qint64> SelectedRows() { return mCore.SelectedRows(); }
    void SetSelectedRows(bool keepScrollPosition, const std::vector<qint64> &rows)
    {
        mCore.SetSelectedRows(keepScrollPosition, rows);
    }
    void SetSelectedRange(qint64 first, qint64 second, bool value)
    {
        mCore.SetSelectedRange(first, second, value);
    }
    void SelectAll() { mCore.SelectAll(); }
    bool HasFocus() const { return mCore.HasFocus(); }
    bool CellHasFocus() const { return mCore.CellHasFocus(); }
    bool _EditSelectAll_Action();

    // Hit tests, in the control's coordinates: the header's top-left corner is 0, 0, and the
    // rows follow the header.
    qint64 CoordinatesToVisibleRow(qint64 x, qint64 y) const { return mCore.CoordinatesToVisibleRow(x, y); }
    qint64 CoordinatesToVirtualRow(qint64 x, qint64 y) const { return mCore.CoordinatesToVirtualRow(x, y); }
    qint64 CoordinatesToDataRow(qint64 x, qint64 y) const { return mCore.CoordinatesToDataRow(x, y); }
    qint64 CoordinatesToColumn(qint64 x, qint64 y) const { return mCore.CoordinatesToColumn(x, y); }
    qint64 CoordinatesToHeader(qint64 x, qint64 y) const { return mCore.CoordinatesToHeader(x, y); }
    // A point of the table's viewport in the control's coordinates.
    QPoint ControlPoint(const QPoint &viewportPoint) const;

    // Cells by data row. A setter drops its value for a data row that is not on screen; a getter
    // asks the table for row -1 (a default value), except Cell and CellTag, which refuse.
    QString Cell(qint64 row, qint64 column) const;
    void SetCell(qint64 row, qint64 column, const QString &text);
    QString List(qint64 row) const { return Cell(row, 0); }
    void SetList(qint64 row, const QString &text) { SetCell(row, 0, text); }
    bool CellCheck(qint64 row, qint64 column) const;
    void SetCellCheck(qint64 row, qint64 column, bool checked);
    bool CellBold(qint64 row, qint64 column) const;
    void SetCellBold(qint64 row, qint64 column, bool bold);
    bool CellItalic(qint64 row, qint64 column) const;
    void SetCellItalic(qint64 row, qint64 column, bool italic);
    bool CellUnderline(qint64 row, qint64 column) const;
    void SetCellUnderline(qint64 row, qint64 column, bool underline);
    qint64 CellAlignment(qint64 row, qint64 column) const;
    void SetCellAlignment(qint64 row, qint64 column, qint64 alignment);
    qint64 CellAlignmentOffset(qint64 row, qint64 column) const;
    void SetCellAlignmentOffset(qint64 row, qint64 column, qint64 offset);
    qint64 CellBorderTop(qint64 row, qint64 column) const;
    void SetCellBorderTop(qint64 row, qint64 column, qint64 border);
    qint64 CellBorderBottom(qint64 row, qint64 column) const;
    void SetCellBorderBottom(qint64 row, qint64 column, qint64 border);
    qint64 CellBorderLeft(qint64 row, qint64 column) const;
    void SetCellBorderLeft(qint64 row, qint64 column, qint64 border);
    qint64 CellBorderRight(qint64 row, qint64 column) const;
    void SetCellBorderRight(qint64 row, qint64 column, qint64 border);
    qint64 CellType(qint64 row, qint64 column) const;
    void SetCellType(qint64 row, qint64 column, qint64 type);
    QVariant CellTag(qint64 row, qint64 column) const;
    void SetCellTag(qint64 row, qint64 column, const QVariant &tag);
    QPixmap RowPicture(qint64 row) const;
    void SetRowPicture(qint64 row, const QPixmap &picture);
    void AssignToCells(qint64 row, qint64 firstColumn, const QStringList &texts);
    void AssignToCells(qint64 row, const QStringList &texts) { AssignToCells(row, 0, texts); }
    void InvalidateCell(qint64 row, qint64 column);

    // The table's own cells, by visible row.
    QString CellValueAt(qint64 visibleRow, qint64 column) const;
    QVariant CellTagAt(qint64 visibleRow, qint64 column) const;

    // Row operations that do not fit a list of visible rows: each refuses with its message.
    [[deprecated("something that is supported by Vindral ListBox")]] void AddRow(const QString &text);
    [[deprecated("something that is supported by Vindral ListBox")]] void InsertRow(qint64 row,
                                                                                    const QString &text);
    [[deprecated("something that is supported by Vindral ListBox")]] void RemoveRow(qint64 row);
    [[deprecated("something that is supported by Vindral ListBox")]] void AddFolder(const QString &text);
    [[deprecated("something that is supported by Vindral ListBox")]] void InsertFolder(qint64 row,
                                                                                       const QString &text);
    [[deprecated("something that is supported by Vindral ListBox")]] qint64 LastIndex();

    double Version() const { return 2.43; }

    // Sorting: the sorted column (-1: none) and each column's direction (1 up, -1 down, 0 none).
    qint64 HeadingIndex() const override { return mHeadingIndex; }
    void SetHeadingIndex(qint64 column) override;
    qint64 ColumnSortDirection(qint64 column) const override;
    void SetColumnSortDirection(qint64 column, qint64 direction) override;
    // Sorts the data rows by the sorted column.
    void Sort();

    // Horizontally as the table likes; vertically the rows stay where the list put them.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // The owner's events that need the table (the others are those of VindralEvents).
    // Open hands back the external scroll bar, if any.
    virtual void Open(QScrollBar *&scrollBar) { Q_UNUSED(scrollBar) }
    virtual void Close() {}
    // Painting a cell: the painter's origin is the cell's top-left corner and size its size.
    // True: the owner painted, the list draws nothing of its own. For a blank row (no data row
    // below the last one, only with UseBlankCellBkgdPaint) row is the visible row.
    virtual bool CellBackgroundPaint(QPainter &g, const QSize &size, qint64 row, qint64 column, bool blank)
    {
        Q_UNUSED(g)
        Q_UNUSED(size)
        Q_UNUSED(row)
        Q_UNUSED(column)
        Q_UNUSED(blank)
        return false;
    }
    // The painter holds the pen and font the list will draw the text with; x and y are where.
    virtual bool CellTextPaint(QPainter &g, const QSize &size, qint64 row, qint64 column, qint64 x, qint64 y)
    {
        Q_UNUSED(g)
        Q_UNUSED(size)
        Q_UNUSED(row)
        Q_UNUSED(column)
        Q_UNUSED(x)
        Q_UNUSED(y)
        return false;
    }
    virtual void EnableMenuItemsToo() {}
    // A row drag starts on a data row: the owner fills the drag's data; true lets it go ahead.
    virtual bool DragRow(QMimeData &data, qint64 row)
    {
        Q_UNUSED(data)
        Q_UNUSED(row)
        return false;
    }

    // The native list's row expand and collapse events, by native (visible) row: the owner's
    // ExpandRow and CollapseRow hear them with the data row. The table has no expandable rows of
    // its own, so these are the way in for whatever expands one.
    void Event_ExpandRow(qint64 nativeRow);
    void Event_CollapseRow(qint64 nativeRow);

    // Opens the table's editor on a cell, after scrolling its data row into view.
    void EditCell(qint64 row, qint64 column);
    // The editor open on a cell, or nullptr.
    QWidget *CellEditor() const { return mEditor; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

public slots:
    void selectAll() override;

protected slots:
    void commitData(QWidget *editor) override;

private:
    class CellDelegate;
    friend class CellDelegate;

    // VindralRows over the table.
    qint64 RowCount() const override;
    void AppendRow() override;
    void RemoveLastRow() override;
    void SetRowSelected(qint64 visibleRow, bool selected) override;
    void ClearRowSelection() override;
    qint64 SelectedRow() const override;
    VindralGeometry Geometry() const override;
    bool HasScrollBar() const override { return !zMyScrollBar.isNull(); }
    qint64 ScrollBarValue() const override;
    void SetScrollBarValue(qint64 value) override;
    void SetScrollBarRange(qint64 maximum, qint64 pageStep, qint64 lineStep, bool enabled) override;
    void SetScrollBarEnabled(bool enabled) override;
    qint64 NativeCellType(qint64 visibleRow, qint64 column) const override;
    qint64 ScrollPositionX() const override;
    void SetScrollPositionX(qint64 x) override;
    void TakeFocus() override;
    void Beep() override;

    void pPress(QMouseEvent *event);
    void Event_Open();
    void Event_Close();
    void pPaintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    void pPaintBlankRows();
    qint64 pRowHeight() const;
    void pApplyRowHeight(qint64 height);
    QTableWidgetItem *pItem(qint64 visibleRow, qint64 column) const;
    QTableWidgetItem *pMakeItem(qint64 visibleRow, qint64 column);
    QVariant pCellData(qint64 row, qint64 column, int role) const;
    void pSetCellData(qint64 row, qint64 column, int role, const QVariant &value);
    void pShowSortIndicator();
    void pHeaderClicked(int column);
    bool pFilterHeader(QEvent *event);
    bool pFilterEditor(QEvent *event);
    void pEditorCreated(QWidget *editor, const QModelIndex &index);
    void pQueueCellAction(qint64 visibleRow, qint64 column);
    QString pKeyString(const QKeyEvent *event) const;
    // Runs a piece of an event handler; an owner's exception goes to the application's handler.
    template <class Work> void pGuarded(Work &&work) noexcept;

    VindralCore mCore;
    ControlOpening mOpening;
    QPointer<QScrollBar> zMyScrollBar;
    QPointer<QWidget> mWatchedWindow;
    bool mClosed = false;
    bool mWindowClosing = false;
    qint64 mDefaultRowHeight = -1;
    qint64 mRowSelectionType = 0;
    bool mAllowRowDragging = false;
    qint64 mHeadingIndex = -1;
    std::vector<qint64> mSortDirections;
    std::vector<qint64> mColumnTypes;

    // The press in progress: whether the list took it (its drag and release are the list's).
    bool mPressHandled = false;
    bool mPressOpen = false;
    bool mHeaderPressHandled = false;
    Qt::KeyboardModifiers mHeaderModifiers;
    qint64 mPressedVisibleRow = -1;
    QPoint mReleasePoint;
    double mWheelRows = 0;
    double mWheelPixels = 0;

    // The cell editor and the cell it edits.
    QPointer<QWidget> mEditor;
    qint64 mEditorRow = -1;
    qint64 mEditorColumn = -1;
    bool mEditorFocused = false;
};
