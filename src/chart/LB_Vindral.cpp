/*
 * Shows a long list through a QTableWidget that holds just the rows on screen, while mCore maps
 * data rows to visible rows and decides what a press, key, drag or wheel turn means. Qt's events
 * arrive in the overridden handlers, are put into list coordinates where needed and go to mCore's
 * Event_ methods inside pGuarded(). Cell texts and attributes live on the table's items, and the
 * owner addresses them by data row. Painting runs from the delegate back into the list, which
 * offers background and text to the owner before drawing its own. Event_Open() has to come before
 * geometry changes are passed on, and Event_Close() takes effect once.
 */
#include "chart/LB_Vindral.h"

#include "core/M_Keyboard.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"
#include "platform/UnhandledException.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

namespace
{
// Cell attributes kept on the table's items, beside their text and check state.
enum Role {
    // The numbers start above Qt::UserRole, so they cannot collide with the roles Qt itself reads
    // from an item. An attribute that was not written yields an empty QVariant, which the getters
    // turn into 0, false or a null pixmap.
    TagRole = Qt::UserRole + 1,
    BorderTopRole,
    BorderBottomRole,
    BorderLeftRole,
    BorderRightRole,
    AlignmentRole,
    AlignmentOffsetRole,
    CellTypeRole,
    BoldRole,
    ItalicRole,
    UnderlineRole,
    RowPictureRole,
};

// Cell types and alignments as the owner numbers them.
constexpr qint64 kTypeDefault = 0;
// Type 2 gives a cell a check state, types 3 and 4 make it editable; pMakeItem() applies both. A
// cell of type 0 takes the type of its column.
constexpr qint64 kTypeCheckBox = 2;
constexpr qint64 kTypeEditable = 3;
constexpr qint64 kTypeEditableArea = 4;
// Alignments other than these three, 0 for an unset one included, are drawn from the left. Decimal
// alignment is drawn like right alignment.
constexpr qint64 kAlignCenter = 2;
constexpr qint64 kAlignRight = 3;
constexpr qint64 kAlignDecimal = 4;
// Border styles: 0 default, 1 none, 2 thin dotted, 3 thin solid, 4 thick solid, 5 double.
constexpr qint64 kBorderThinDotted = 2;
// Style 3 has no constant because it needs no special case: drawBorder() starts from a solid pen
// one pixel wide.
constexpr qint64 kBorderThickSolid = 4;
constexpr qint64 kBorderDouble = 5;

// Being noreturn lets a function with a result, such as LastIndex(), end in this call without a
// return statement.
[[noreturn]] void refuse(const char *message)
{
    RuntimeException error;
    error.SetMessage(QString::fromLatin1(message));
    throw error;
}

// Scroll positions are 64 bit here and int in Qt. A value of 3,000,000,000 becomes 2,147,483,647,
// where a plain cast could wrap to a negative position.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void drawBorder(QPainter &painter, const QLine &line, qint64 style, const QColor &color)
{
    // Both "default" and "none" draw nothing, so a cell whose border was not set gets no line.
    if (style <= 1)
        return;
    QPen pen(color);
    pen.setWidth(style == kBorderThickSolid ? 2 : 1);
    if (style == kBorderThinDotted)
        pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawLine(line);
    if (style == kBorderDouble) {
        const QPoint inward =
            line.dx() == 0 ? QPoint(line.x1() == 0 ? 2 : -2, 0) : QPoint(0, line.y1() == 0 ? 2 : -2);
        painter.drawLine(line.translated(inward));
    }
}
} // namespace

// Paints every cell through the list, which hands the painting to its owner.
class LB_Vindral::CellDelegate : public QStyledItemDelegate
{
public:
    // The list is also the QObject parent, which is what deletes the delegate: setItemDelegate()
    // takes no ownership.
    explicit CellDelegate(LB_Vindral *list) : QStyledItemDelegate(list), mList(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        mList->pPaintCell(painter, option, index);
    }

    // The list hears of the editor before the view fills, shows and focuses it, so the event
    // filter it installs is in place for the first FocusIn.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        mList->pEditorCreated(editor, index);
        return editor;
    }

    // The editor takes the cell's text when it opens; a refresh while the user types (the owner
    // writing the cell again) does not wipe out what was typed.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The mark sits on the editor widget itself, so the next editor starts without it and is
        // filled once in its turn.
        if (editor->property("vindralFilled").toBool())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
        editor->setProperty("vindralFilled", true);
    }

    // A check box the user toggles is a cell action.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // The base class toggles the box through the model, so the state is compared before and
        // after. A click beside the box changes nothing and queues nothing, and a cell without a
        // check state is left out by isValid().
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool result = QStyledItemDelegate::editorEvent(event, model, option, index);
        if (before.isValid() && index.data(Qt::CheckStateRole) != before)
            mList->pQueueCellAction(index.row(), index.column());
        return result;
    }

    using QStyledItemDelegate::initStyleOption;

private:
    LB_Vindral *mList;
};

LB_Vindral::LB_Vindral(QWidget *parent) : QTableWidget(parent), mCore(*this, *this)
{
    setColumnCount(1);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    // No height is set yet, so this is the font's height plus 4.
    verticalHeader()->setDefaultSectionSize(int(pRowHeight()));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // QHeaderView is a scroll area, whose mouse events go to its viewport; a filter on the header
    // itself would miss them.
    horizontalHeader()->viewport()->installEventFilter(this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The table opens no editor on its own. Editors come from editItem(), called in pPress() and
    // EditCell().
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list scrolls through its data itself; the table never moves on its own.
    setAutoScroll(false);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new CellDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &LB_Vindral::pHeaderClicked);
    // A click the table handled itself (the list raises CellClick at the press of its own).
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // The signal is emitted inside the table's own release handling, after mouseReleaseEvent()
        // has stored mReleasePoint, so the point belongs to this click and is already in list
        // coordinates.
        if (!mPressHandled)
            pGuarded([&] { mCore.Event_CellClick(row, column, mReleasePoint.x(), mReleasePoint.y()); });
    });

    // Selection changes made by the list itself, in SetRowSelected() for example, come through
    // here as well as the user's. The connection is to the present selection model and would not
    // follow a replacement.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { pGuarded([this] { mCore.Event_Change(); }); });
    // The table's own vertical bar is held at 0, because a table row's number is taken as its
    // place on screen. Setting 0 emits the signal once more, and the test for 0 ends it there.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0)
            verticalScrollBar()->setValue(0);
    });

    MenuDispatch::AddMenuHandler(this, QStringLiteral("EditSelectAll"),
                                 [this] { return _EditSelectAll_Action(); });
    MenuDispatch::AddEnabler(this, [this] { pGuarded([this] { EnableMenuItemsToo(); }); });
}

LB_Vindral::~LB_Vindral()
{
    // No owner's event runs from a destructor: the owner may be half gone. The cell editor is
    // deleted with the table's children after this object's members are gone, so its
    // destroyed() must no longer reach us.
    zMyScrollBar = nullptr;
    if (mEditor)
        disconnect(mEditor, nullptr, this, nullptr);
}

// Exceptions must not travel through Qt's event code, so handlers run their work in here. Being
// noexcept, it ends the program if Guard() lets one out. Callers that need a result set a default
// first, which stands when the work breaks off early.
template <class Work> void LB_Vindral::pGuarded(Work &&work) noexcept
{
    UnhandledException::Guard(std::forward<Work>(work));
}

// ---------------------------------------------------------------------------------------------
// Settings

void LB_Vindral::SetUseBlankCellBkgdPaint(bool value)
{
    // paintEvent() reads the setting on the next paint, so the viewport is asked to repaint at
    // once.
    mCore.UseBlankCellBkgdPaint = value;
    viewport()->update();
}

// Zero or a negative height means the font decides: a font 16 pixels high gives rows of 20.
qint64 LB_Vindral::pRowHeight() const
{
    return mDefaultRowHeight > 0 ? mDefaultRowHeight : fontMetrics().height() + 4;
}

void LB_Vindral::SetDefaultRowHeight(qint64 height)
{
    pApplyRowHeight(height);
    // Before the opening the height is just stored and applied to the table; Event_Open() brings
    // the core up to date later.
    if (mOpening.IsOpen())
        pGuarded([this] { mCore.GeometryChanged(); });
}

// The height is stored as given, even when negative, because Event_Open() looks at the raw value.
// The table gets the usable one from pRowHeight().
void LB_Vindral::pApplyRowHeight(qint64 height)
{
    mDefaultRowHeight = height;
    const int rowHeight = int(pRowHeight());
    verticalHeader()->setDefaultSectionSize(rowHeight);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, rowHeight);
}

bool LB_Vindral::HasVerticalScrollbar() const
{
    // Answers from the policy, not from what is on screen: an allowed bar may be hidden for lack
    // of need and still counts as one here.
    return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void LB_Vindral::SetHasVerticalScrollbar(bool shown)
{
    setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void LB_Vindral::SetRowSelectionType(qint64 type)
{
    mRowSelectionType = type;
    // Only type 1 lets the user select several rows; other values mean one row at a time.
    setSelectionMode(type == 1 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void LB_Vindral::SetAllowRowDragging(bool allow)
{
    // pMakeItem() reads this when it sets a cell's flags, since the table starts a drag only from
    // items that carry the drag flag.
    mAllowRowDragging = allow;
    setDragEnabled(allow);
    setDragDropMode(allow ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

qint64 LB_Vindral::ColumnType(qint64 column) const
{
    // A column without a type of its own answers with the default, so callers need no range check.
    if (column < 0 || column >= qint64(mColumnTypes.size()))
        return kTypeDefault;
    return mColumnTypes[size_t(column)];
}

void LB_Vindral::SetColumnType(qint64 column, qint64 type)
{
    if (column < 0)
        return;
    // The vector grows to reach the column. Setting column 4 on an empty vector makes five
    // entries, the first four of them default. The column need not exist in the table yet.
    if (column >= qint64(mColumnTypes.size()))
        mColumnTypes.resize(size_t(column + 1), kTypeDefault);
    mColumnTypes[size_t(column)] = type;
    // The cells take the column's box or editor.
    for (int row = 0; row < rowCount(); ++row)
        pMakeItem(row, column);
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// The rows on screen (VindralRows)

qint64 LB_Vindral::RowCount() const
{
    return rowCount();
}

void LB_Vindral::AppendRow()
{
    const int row = rowCount();
    insertRow(row);
    setRowHeight(row, int(pRowHeight()));
    // Columns with a type need their item at once, so that a box shows before anything is written
    // to the cell. In the others the item is made by the first write.
    for (qint64 column = 0; column < qint64(mColumnTypes.size()); ++column) {
        if (mColumnTypes[size_t(column)] != kTypeDefault)
            pMakeItem(row, column);
    }
}

void LB_Vindral::RemoveLastRow()
{
    if (rowCount() > 0)
        removeRow(rowCount() - 1);
}

void LB_Vindral::SetRowSelected(qint64 visibleRow, bool selected)
{
    if (visibleRow < 0 || visibleRow >= rowCount() || columnCount() == 0)
        return;
    // The range covers the row from first to last column because selectedRows(), which
    // SelectedRow() uses, reports only rows selected in full.
    const QItemSelection row(model()->index(int(visibleRow), 0),
                             model()->index(int(visibleRow), columnCount() - 1));
    // Going to the selection model directly passes by the view's selection mode: rows selected
    // before stay selected until they are deselected or cleared.
    selectionModel()->select(row, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void LB_Vindral::ClearRowSelection()
{
    selectionModel()->clearSelection();
}

// Qt promises no order for selectedRows(), so the lowest is searched for: rows 5, 2 and 7 give 2.
// Without a selection the answer is -1.
qint64 LB_Vindral::SelectedRow() const
{
    qint64 lowest = -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &index : rows) {
        if (lowest < 0 || index.row() < lowest)
            lowest = index.row();
    }
    return lowest;
}

VindralGeometry LB_Vindral::Geometry() const
{
    VindralGeometry g;
    const QHeaderView *header = horizontalHeader();
    g.HasHeader = !header->isHidden();
    g.HeaderHeight = g.HasHeader ? header->height() : 0;
    const QScrollBar *bar = horizontalScrollBar();
    // isVisibleTo() asks whether the bar would show together with the list, so the answer is also
    // right while the list's window is still hidden.
    g.HasHorizontalScrollbar = bar->isVisibleTo(this);
    g.HorizontalScrollbarHeight = g.HasHorizontalScrollbar ? bar->height() : 0;
    g.Width = viewport()->width();
    // The height is that of the whole control, not of the rows: a header of 24, a viewport of 300
    // and a bar of 16 make 340.
    g.Height = g.HeaderHeight + viewport()->height() + g.HorizontalScrollbarHeight;
    g.RowHeight = pRowHeight();
    g.ColumnWidths.reserve(size_t(columnCount()));
    // A hidden column is reported with width 0 rather than left out, so that positions in
    // ColumnWidths stay column numbers.
    for (int column = 0; column < columnCount(); ++column)
        g.ColumnWidths.push_back(header->isSectionHidden(column) ? 0 : header->sectionSize(column));
    return g;
}

// The core measures from the top of the header, the viewport from below it. With a header of 24, a
// point at y 10 in the viewport is at y 34 for the core.
QPoint LB_Vindral::ControlPoint(const QPoint &viewportPoint) const
{
    const QHeaderView *header = horizontalHeader();
    return viewportPoint + QPoint(0, header->isHidden() ? 0 : header->height());
}

// The bar comes from the owner through Open() and is held in a QPointer, so a bar that was deleted
// reads as none and the position as 0.
qint64 LB_Vindral::ScrollBarValue() const
{
    return zMyScrollBar ? zMyScrollBar->value() : 0;
}

void LB_Vindral::SetScrollBarValue(qint64 value)
{
    if (zMyScrollBar)
        zMyScrollBar->setValue(clampToInt(value));
}

void LB_Vindral::SetScrollBarRange(qint64 maximum, qint64 pageStep, qint64 lineStep, bool enabled)
{
    if (!zMyScrollBar)
        return;
    {
        // A thumb cut to the new range is no move of the user's.
        const QSignalBlocker quiet(zMyScrollBar.data());
        // setRange() also pulls the current value into the new range, which would emit
        // valueChanged. Blocking reaches listeners alone; the bar still redraws its thumb. The
        // block ends here so that later signals get through.
        zMyScrollBar->setRange(0, clampToInt(maximum));
    }
    zMyScrollBar->setPageStep(clampToInt(pageStep));
    zMyScrollBar->setSingleStep(clampToInt(lineStep));
    zMyScrollBar->setEnabled(enabled);
}

void LB_Vindral::SetScrollBarEnabled(bool enabled)
{
    if (zMyScrollBar)
        zMyScrollBar->setEnabled(enabled);
}

// Reports the cell's own setting alone. A cell of type 0 in a check box column answers 0, although
// pMakeItem() gives it a box.
qint64 LB_Vindral::NativeCellType(qint64 visibleRow, qint64 column) const
{
    const QTableWidgetItem *cell = pItem(visibleRow, column);
    return cell ? cell->data(CellTypeRole).toLongLong() : kTypeDefault;
}

// Counted in pixels, since the table was set to scroll per pixel sideways.
qint64 LB_Vindral::ScrollPositionX() const
{
    return horizontalScrollBar()->value();
}

void LB_Vindral::SetScrollPositionX(qint64 x)
{
    horizontalScrollBar()->setValue(clampToInt(x));
}

void LB_Vindral::TakeFocus()
{
    setFocus(Qt::MouseFocusReason);
}

void LB_Vindral::Beep()
{
    QApplication::beep();
}

// ---------------------------------------------------------------------------------------------
// Cells by data row

QTableWidgetItem *LB_Vindral::pItem(qint64 visibleRow, qint64 column) const
{
    // The range is tested in 64 bits before the casts, so a large row number cannot be cut down to
    // a valid one. The result is also null for a cell in range that has no item yet.
    if (visibleRow < 0 || visibleRow >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return item(int(visibleRow), int(column));
}

// Returns the cell's item, making it if needed, and brings its box and flags into line with its
// type. Call it again after anything that changes the type. Outside the table it returns null.
QTableWidgetItem *LB_Vindral::pMakeItem(qint64 visibleRow, qint64 column)
{
    QTableWidgetItem *cell = pItem(visibleRow, column);
    if (!cell) {
        if (visibleRow < 0 || visibleRow >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        // setItem() hands the item to the table, which deletes it with the row.
        cell = new QTableWidgetItem;
        setItem(int(visibleRow), int(column), cell);
    }
    // The cell's type, or its column's, decides whether it has a box or an editor.
    qint64 type = cell->data(CellTypeRole).toLongLong();
    // The cell's own type wins over the column's: type 3 in a column of type 2 is an editable cell
    // without a box.
    if (type == kTypeDefault)
        type = ColumnType(column);
    // The flags are worked out afresh, so the editable flag that EditCell() adds by hand lasts
    // only until the next pass through here.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (mAllowRowDragging)
        flags |= Qt::ItemIsDragEnabled;
    if (type == kTypeCheckBox) {
        flags |= Qt::ItemIsUserCheckable;
        // A box needs a valid check state to be drawn. A state already there is kept, so
        // refreshing a ticked cell does not untick it.
        if (!cell->data(Qt::CheckStateRole).isValid())
            cell->setData(Qt::CheckStateRole, Qt::Unchecked);
    } else if (cell->data(Qt::CheckStateRole).isValid()) {
        // An empty QVariant removes the box altogether, where Unchecked would leave an empty one.
        cell->setData(Qt::CheckStateRole, QVariant());
    }
    if (type == kTypeEditable || type == kTypeEditableArea)
        flags |= Qt::ItemIsEditable;
    // setFlags() reports an item change even for equal flags, so it is called only for a
    // difference.
    if (cell->flags() != flags)
        cell->setFlags(flags);
    return cell;
}

QVariant LB_Vindral::pCellData(qint64 row, qint64 column, int role) const
{
    // A data row that is not on screen asks for row -1, which the table does not have.
    const QTableWidgetItem *cell = pItem(mCore.DataRowToVisibleRow(row), column);
    return cell ? cell->data(role) : QVariant();
}

// A write to a data row that is not on screen is dropped silently, as the table holds no item for
// it. The item is made or refreshed before the value is stored.
void LB_Vindral::pSetCellData(qint64 row, qint64 column, int role, const QVariant &value)
{
    const qint64 visibleRow = mCore.DataRowToVisibleRow(row);
    if (visibleRow < 0)
        return;
    if (QTableWidgetItem *cell = pMakeItem(visibleRow, column))
        cell->setData(role, value);
}

// Unlike the attribute getters, this throws for a data row off screen, so that missing text is not
// taken for an empty cell. A column out of range still gives an empty string.
QString LB_Vindral::Cell(qint64 row, qint64 column) const
{
    const qint64 visibleRow = mCore.DataRowToVisibleRow(row);
    if (visibleRow < 0)
        refuse("You are attempting to access Cell of a DataRow that is not currently visible.");
    return CellValueAt(visibleRow, column);
}

void LB_Vindral::SetCell(qint64 row, qint64 column, const QString &text)
{
    // QTableWidgetItem keeps display and edit text as one value, so a cell editor opens with the
    // text written here.
    pSetCellData(row, column, Qt::DisplayRole, text);
}

bool LB_Vindral::CellCheck(qint64 row, qint64 column) const
{
    // A cell without a box has no state, which converts to 0 and so reads as unchecked.
    return pCellData(row, column, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void LB_Vindral::SetCellCheck(qint64 row, qint64 column, bool checked)
{
    pSetCellData(row, column, Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

bool LB_Vindral::CellBold(qint64 row, qint64 column) const
{
    return pCellData(row, column, BoldRole).toBool();
}

void LB_Vindral::SetCellBold(qint64 row, qint64 column, bool bold)
{
    pSetCellData(row, column, BoldRole, bold);
}

bool LB_Vindral::CellItalic(qint64 row, qint64 column) const
{
    return pCellData(row, column, ItalicRole).toBool();
}

void LB_Vindral::SetCellItalic(qint64 row, qint64 column, bool italic)
{
    pSetCellData(row, column, ItalicRole, italic);
}

bool LB_Vindral::CellUnderline(qint64 row, qint64 column) const
{
    return pCellData(row, column, UnderlineRole).toBool();
}

void LB_Vindral::SetCellUnderline(qint64 row, qint64 column, bool underline)
{
    pSetCellData(row, column, UnderlineRole, underline);
}

qint64 LB_Vindral::CellAlignment(qint64 row, qint64 column) const
{
    return pCellData(row, column, AlignmentRole).toLongLong();
}

void LB_Vindral::SetCellAlignment(qint64 row, qint64 column, qint64 alignment)
{
    pSetCellData(row, column, AlignmentRole, alignment);
}

// The offset is in pixels; pPaintCell() moves the text right by it, or left when it is negative.
qint64 LB_Vindral::CellAlignmentOffset(qint64 row, qint64 column) const
{
    return pCellData(row, column, AlignmentOffsetRole).toLongLong();
}

void LB_Vindral::SetCellAlignmentOffset(qint64 row, qint64 column, qint64 offset)
{
    pSetCellData(row, column, AlignmentOffsetRole, offset);
}

qint64 LB_Vindral::CellBorderTop(qint64 row, qint64 column) const
{
    return pCellData(row, column, BorderTopRole).toLongLong();
}

void LB_Vindral::SetCellBorderTop(qint64 row, qint64 column, qint64 border)
{
    pSetCellData(row, column, BorderTopRole, border);
}

qint64 LB_Vindral::CellBorderBottom(qint64 row, qint64 column) const
{
    return pCellData(row, column, BorderBottomRole).toLongLong();
}

void LB_Vindral::SetCellBorderBottom(qint64 row, qint64 column, qint64 border)
{
    pSetCellData(row, column, BorderBottomRole, border);
}

qint64 LB_Vindral::CellBorderLeft(qint64 row, qint64 column) const
{
    return pCellData(row, column, BorderLeftRole).toLongLong();
}

void LB_Vindral::SetCellBorderLeft(qint64 row, qint64 column, qint64 border)
{
    pSetCellData(row, column, BorderLeftRole, border);
}

qint64 LB_Vindral::CellBorderRight(qint64 row, qint64 column) const
{
    return pCellData(row, column, BorderRightRole).toLongLong();
}

void LB_Vindral::SetCellBorderRight(qint64 row, qint64 column, qint64 border)
{
    pSetCellData(row, column, BorderRightRole, border);
}

qint64 LB_Vindral::CellType(qint64 row, qint64 column) const
{
    return pCellData(row, column, CellTypeRole).toLongLong();
}

void LB_Vindral::SetCellType(qint64 row, qint64 column, qint64 type)
{
    // pSetCellData() refreshes the item before it stores the new type, with the old type still in
    // place. That is why pMakeItem() has to run a second time below. For a row off screen both do
    // nothing.
    pSetCellData(row, column, CellTypeRole, type);
    // The flags follow the type.
    pMakeItem(mCore.DataRowToVisibleRow(row), column);
}

QVariant LB_Vindral::CellTag(qint64 row, qint64 column) const
{
    const qint64 visibleRow = mCore.DataRowToVisibleRow(row);
    if (visibleRow < 0)
        refuse("You cannot retrieve CellTag data from a row that isn't visible.");
    return CellTagAt(visibleRow, column);
}

// A tag for a row off screen would be lost, so this throws where the other setters ignore the
// call.
void LB_Vindral::SetCellTag(qint64 row, qint64 column, const QVariant &tag)
{
    const qint64 visibleRow = mCore.DataRowToVisibleRow(row);
    if (visibleRow < 0)
        refuse("You cannot assign CellTag data to a row that isn't visible.");
    if (QTableWidgetItem *cell = pMakeItem(visibleRow, column))
        cell->setData(TagRole, tag);
}

// The picture belongs to the row but is kept on the item of column 0, the one column where
// pPaintCell() looks for it.
QPixmap LB_Vindral::RowPicture(qint64 row) const
{
    return pCellData(row, 0, RowPictureRole).value<QPixmap>();
}

void LB_Vindral::SetRowPicture(qint64 row, const QPixmap &picture)
{
    // A null picture is stored as an empty value, which takes away the one set before.
    pSetCellData(row, 0, RowPictureRole, picture.isNull() ? QVariant() : QVariant(picture));
}

// Text i goes to firstColumn + i: three texts from column 2 fill columns 2, 3 and 4. Texts past
// the table's last column are dropped.
void LB_Vindral::AssignToCells(qint64 row, qint64 firstColumn, const QStringList &texts)
{
    for (qsizetype i = 0; i < texts.size(); ++i)
        SetCell(row, firstColumn + i, texts[i]);
}

void LB_Vindral::InvalidateCell(qint64 row, qint64 column)
{
    if (row < 0) {
        // A negative row stands for every row.
        viewport()->update();
        return;
    }
    const qint64 visibleRow = mCore.DataRowToVisibleRow(row);
    if (visibleRow < 0)
        return;
    // A column out of range, such as -1, stands for the whole row, repainted across the full
    // width.
    if (column < 0 || column >= columnCount()) {
        viewport()->update(0, rowViewportPosition(int(visibleRow)), viewport()->width(),
                           rowHeight(int(visibleRow)));
        return;
    }
    // The rectangle comes from the model index, so a cell without an item is repainted too.
    viewport()->update(visualRect(model()->index(int(visibleRow), int(column))));
}

// Takes a visible row, not a data row, and does not throw: a place outside the table gives an
// empty string.
QString LB_Vindral::CellValueAt(qint64 visibleRow, qint64 column) const
{
    const QTableWidgetItem *cell = pItem(visibleRow, column);
    return cell ? cell->text() : QString();
}

QVariant LB_Vindral::CellTagAt(qint64 visibleRow, qint64 column) const
{
    const QTableWidgetItem *cell = pItem(visibleRow, column);
    return cell ? cell->data(TagRole) : QVariant();
}

// ---------------------------------------------------------------------------------------------
// Refused row operations

void LB_Vindral::AddRow(const QString &)
{
    refuse("You cannot use AddRow with a Vindral ListBox. Use Reset instead.");
}

void LB_Vindral::InsertRow(qint64, const QString &)
{
    refuse("You cannot use InsertRow with a Vindral ListBox. Use Reset instead.");
}

void LB_Vindral::RemoveRow(qint64)
{
    refuse("You cannot use RemoveRow with a Vindral ListBox. Use Reset instead.");
}

void LB_Vindral::AddFolder(const QString &)
{
    refuse("AddFolder is not supported by the Vindral ListBox.");
}

void LB_Vindral::InsertFolder(qint64, const QString &)
{
    refuse("InsertFolder is not supported by the Vindral ListBox.");
}

qint64 LB_Vindral::LastIndex()
{
    refuse("You cannot use LastIndex with a Vindral ListBox.");
}

// ---------------------------------------------------------------------------------------------
// Sorting

void LB_Vindral::SetHeadingIndex(qint64 column)
{
    mHeadingIndex = column;
    pShowSortIndicator();
}

// A negative direction is descending, a positive one ascending, and 0 unsorted, which is also the
// answer for a column that was not set.
qint64 LB_Vindral::ColumnSortDirection(qint64 column) const
{
    if (column < 0 || column >= qint64(mSortDirections.size()))
        return 0;
    return mSortDirections[size_t(column)];
}

void LB_Vindral::SetColumnSortDirection(qint64 column, qint64 direction)
{
    if (column < 0)
        return;
    if (column >= qint64(mSortDirections.size()))
        mSortDirections.resize(size_t(column + 1), 0);
    mSortDirections[size_t(column)] = direction;
    pShowSortIndicator();
}

void LB_Vindral::pShowSortIndicator()
{
    QHeaderView *header = horizontalHeader();
    const qint64 direction = ColumnSortDirection(mHeadingIndex);
    // The arrow needs a heading column that exists and a direction. Heading index 2 with direction
    // -1 shows a descending arrow on column 2; direction 0 hides it.
    const bool shown = mHeadingIndex >= 0 && mHeadingIndex < columnCount() && direction != 0;
    header->setSortIndicatorShown(shown);
    if (shown)
        header->setSortIndicator(int(mHeadingIndex),
                                 direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void LB_Vindral::Sort()
{
    mCore.Event_SortColumn(mHeadingIndex);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool LB_Vindral::event(QEvent *event)
{
    // The table handles the event first, so the owner's Open() finds the widget already past Qt's
    // own work for it.
    const bool result = QTableWidget::event(event);
    if (mOpening.IsOpeningEvent(event))
        pGuarded([this] { Event_Open(); });
    return result;
}

void LB_Vindral::Event_Open()
{
    // A negative height set before the opening is replaced by the font's. The test for -1 further
    // down therefore catches one that was set during Open().
    if (mDefaultRowHeight < 0)
        pApplyRowHeight(fontMetrics().height() + 4);
    SetHasVerticalScrollbar(false);
    // The core starts empty before Open() runs; resetting it afterwards would throw away rows the
    // owner set up there.
    mCore.Reset(0, 0, false);
    // The list watches its window to learn of the closing. A list that is a window itself gets
    // closeEvent() instead.
    if (QWidget *top = window(); top && top != this) {
        mWatchedWindow = top;
        top->installEventFilter(this);
    }
    QScrollBar *scrollBar = nullptr;
    Open(scrollBar);
    // Both checks follow Open() because the owner may change these settings in it. A refusal
    // leaves the function by exception, so the scroll bar is not taken over.
    if (mDefaultRowHeight == -1)
        refuse("The VDL ListBox cannot use a DefaultRowHeight of -1.");
    if (HasVerticalScrollbar())
        refuse("The VDL ListBox cannot have a visible vertical scrollbar.");
    // An owner that gives no bar leaves the pointer empty, and the scroll bar methods then do
    // nothing.
    if (scrollBar)
        zMyScrollBar = scrollBar;
    // This comes last: without zMyScrollBar in place, SetScrollBarRange() would return without
    // setting anything.
    mCore.AdjustScrollbar();
}

void LB_Vindral::Event_Close()
{
    if (mClosed)
        return;
    // The list's closeEvent() and the hiding of its window can both lead here. The mark is set
    // before the handlers run, so a close they cause in turn ends at the test above.
    mClosed = true;
    // The bar has to stay usable during Event_Close() and Close(), then be let go. A destructor
    // does this even if one of them throws.
    struct Drop {
        QPointer<QScrollBar> &bar;
        ~Drop() { bar = nullptr; }
    } drop{zMyScrollBar};
    mCore.Event_Close();
    Close();
}

void LB_Vindral::closeEvent(QCloseEvent *event)
{
    QTableWidget::closeEvent(event);
    pGuarded([this] { Event_Close(); });
}

bool LB_Vindral::eventFilter(QObject *watched, QEvent *event)
{
    // True from a filter withholds the event from the watched widget. The window's events further
    // down are only observed and go on to the base class.
    if (watched == horizontalHeader()->viewport())
        return pFilterHeader(event) || QTableWidget::eventFilter(watched, event);
    if (watched == mEditor && mEditor)
        return pFilterEditor(event) || QTableWidget::eventFilter(watched, event);
    if (watched == mWatchedWindow && mWatchedWindow) {
        switch (event->type()) {
        case QEvent::Close:
            // An accepted close hides the window at once; a refused one leaves it shown.
            mWindowClosing = true;
            // After a refused close no Hide follows at once, so the mark is taken back on the next
            // turn of the event loop. Otherwise a later plain hide would pass for a close.
            QTimer::singleShot(0, this, [this] { mWindowClosing = false; });
            break;
        case QEvent::Hide:
            // A hide without a close just before it leaves the list open, since the window may be
            // shown again.
            if (mWindowClosing) {
                mWindowClosing = false;
                pGuarded([this] { Event_Close(); });
            }
            break;
        default:
            break;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Geometry and painting

void LB_Vindral::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    if (mOpening.IsOpen())
        pGuarded([this] { mCore.GeometryChanged(); });
}

void LB_Vindral::updateGeometries()
{
    QTableWidget::updateGeometries();
    // A header or a horizontal scroll bar that came or went changes the rows that fit.
    if (mOpening.IsOpen())
        pGuarded([this] { mCore.GeometryChanged(); });
}

void LB_Vindral::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Horizontally as the table likes; vertically the rows stay where the list put them.
    QTableWidget::scrollTo(index, hint);
    verticalScrollBar()->setValue(0);
}

void LB_Vindral::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    // The blank rows come after the base class is done, when its painter on the viewport is gone;
    // two painters may not be active on one widget.
    if (mCore.UseBlankCellBkgdPaint)
        pPaintBlankRows();
}

void LB_Vindral::pPaintBlankRows()
{
    const qint64 rowHeight = pRowHeight();
    QPainter painter(viewport());
    // These rows lie below the table's last one and have no items. With 6 table rows and 10
    // visible places, w runs from 6 to 9.
    for (qint64 w = rowCount(); w < mCore.AllVisibleRowCount(); ++w) {
        const VindralCore::CellPaint paint = mCore.CellPaintFor(w);
        if (paint.Kind != VindralCore::CellPaintKind::Blank)
            continue;
        for (int column = 0; column < columnCount(); ++column) {
            // The place is computed from the row height, as the table has no row to ask: with rows
            // of 20, place 7 starts at y 140.
            const QRect cell(columnViewportPosition(column), int(w * rowHeight), columnWidth(column),
                             int(rowHeight));
            // The owner paints with the cell's corner as origin and cannot draw outside the cell.
            // The restore() stands outside the guarded call, so the painter is set back even when
            // the owner's code throws.
            painter.save();
            painter.translate(cell.topLeft());
            painter.setClipRect(QRect(QPoint(), cell.size()));
            pGuarded([&] { CellBackgroundPaint(painter, cell.size(), paint.Row, column, true); });
            painter.restore();
        }
    }
}

// Draws in a fixed order: background, borders, check box, row picture, text. Later parts lie over
// earlier ones. The owner can replace the background and the text by returning true from the two
// paint events.
void LB_Vindral::pPaintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const VindralCore::CellPaint paint = mCore.CellPaintFor(index.row());
    if (paint.Kind == VindralCore::CellPaintKind::Suppressed ||
        paint.Kind == VindralCore::CellPaintKind::Empty)
        return; // a native row without a data row shows nothing, whatever it held before
    const int column = index.column();
    QStyleOptionViewItem opt = option;
    // Fills in what the item holds, such as text and check state. The method is protected in Qt;
    // the delegate's using declaration opens it for this call.
    static_cast<CellDelegate *>(itemDelegate())->initStyleOption(&opt, index);
    const QRect cell = opt.rect;
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();

    bool painted = false;
    painter->save();
    painter->translate(cell.topLeft());
    painter->setClipRect(QRect(QPoint(), cell.size()));
    pGuarded([&] {
        painted = CellBackgroundPaint(*painter, cell.size(), paint.Row, column,
                                      paint.Kind == VindralCore::CellPaintKind::Blank);
    });
    painter->restore();
    // A blank row shows what the owner painted and nothing else, not even the default background.
    if (paint.Kind == VindralCore::CellPaintKind::Blank)
        return;
    if (!painted) {
        QStyleOptionViewItem background = opt;
        // Only the panel with its selection color is wanted here. Text and box are taken out
        // because they are drawn separately below.
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, opt.widget);
    }

    const QTableWidgetItem *cellItem = pItem(index.row(), column);
    const bool selected = opt.state & QStyle::State_Selected;
    // The Normal group is used whatever the widget's state, so the text color does not change when
    // the list loses the focus.
    const QColor textColor =
        opt.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text);

    // Borders.
    if (cellItem) {
        const QColor lineColor = opt.palette.color(QPalette::Mid);
        painter->save();
        const QRect r = cell.adjusted(0, 0, -1, -1);
        drawBorder(*painter, QLine(r.topLeft(), r.topRight()), cellItem->data(BorderTopRole).toLongLong(),
                   lineColor);
        drawBorder(*painter, QLine(r.bottomLeft(), r.bottomRight()),
                   cellItem->data(BorderBottomRole).toLongLong(), lineColor);
        drawBorder(*painter, QLine(r.topLeft(), r.bottomLeft()), cellItem->data(BorderLeftRole).toLongLong(),
                   lineColor);
        drawBorder(*painter, QLine(r.topRight(), r.bottomRight()),
                   cellItem->data(BorderRightRole).toLongLong(), lineColor);
        painter->restore();
    }

    // The check box is the table's own.
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem box = opt;
        // The base delegate asks the style for this same rectangle when it tests a click, so the
        // box is drawn where it can be clicked.
        box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        box.state = box.state & ~QStyle::State_HasFocus;
        box.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
    }

    // The style leaves room for the box, because opt still carries the check indicator here.
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    if (column == 0 && cellItem) {
        const QPixmap picture = cellItem->data(RowPictureRole).value<QPixmap>();
        if (!picture.isNull()) {
            // The picture is centered in height: 16 pixels in a cell of 20 leave 2 above.
            const QRect pictureRect(textRect.left(), cell.top() + (cell.height() - picture.height()) / 2,
                                    picture.width(), picture.height());
            painter->drawPixmap(pictureRect, picture);
            // right() is the last pixel inside the picture. One starting at 3 and 16 wide ends at
            // 18, so the text area starts at 22, after a gap of 3 pixels.
            textRect.setLeft(pictureRect.right() + 4);
        }
    }
    QFont font = opt.font;
    if (cellItem) {
        // An unset attribute reads false and is applied too, so a cell is drawn plain even if the
        // list's font is bold.
        font.setBold(cellItem->data(BoldRole).toBool());
        font.setItalic(cellItem->data(ItalicRole).toBool());
        font.setUnderline(cellItem->data(UnderlineRole).toBool());
    }
    const qint64 alignment = cellItem ? cellItem->data(AlignmentRole).toLongLong() : 0;
    const qint64 offset = cellItem ? cellItem->data(AlignmentOffsetRole).toLongLong() : 0;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == kAlignCenter)
        horizontal = Qt::AlignHCenter;
    else if (alignment == kAlignRight || alignment == kAlignDecimal)
        horizontal = Qt::AlignRight;
    // The whole rectangle moves before the text is placed, so the offset acts on each alignment
    // alike and does not change the width available.
    textRect.translate(int(offset), 0);
    const QFontMetrics metrics(font);
    // The text is cut to the width first and measured afterwards, so centering and right alignment
    // use what is really drawn.
    const QString text =
        metrics.elidedText(cellItem ? cellItem->text() : QString(), Qt::ElideRight, textRect.width());
    const int textWidth = metrics.horizontalAdvance(text);
    // For a text 40 wide in a rectangle from 4 with width 100, x is 4 from the left, 34 centered
    // and 63 from the right, where right() is 103.
    int x = textRect.left();
    if (horizontal == Qt::AlignHCenter)
        x = textRect.left() + (textRect.width() - textWidth) / 2;
    else if (horizontal == Qt::AlignRight)
        x = textRect.right() - textWidth;
    // drawText() with a point wants the baseline. In a cell of 20, a font 16 high with an ascent
    // of 12 gives 2 + 12, so 14 below the cell's top.
    const int baseline = cell.top() + (cell.height() - metrics.height()) / 2 + metrics.ascent();

    painter->save();
    painter->translate(cell.topLeft());
    painter->setClipRect(QRect(QPoint(), cell.size()));
    painter->setPen(textColor);
    painter->setFont(font);
    // The variable still holds the answer about the background and must not count as one about the
    // text, should the owner's code throw.
    painted = false;
    pGuarded([&] {
        painted =
            CellTextPaint(*painter, cell.size(), paint.Row, column, x - cell.left(), baseline - cell.top());
    });
    if (!painted) // with the pen and font the owner left
        painter->drawText(QPoint(x - cell.left(), baseline - cell.top()), text);
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void LB_Vindral::mousePressEvent(QMouseEvent *event)
{
    // Stays set until the release, so that mouseDoubleClickEvent() can tell whether this press was
    // already reported.
    mPressOpen = true;
    pPress(event);
}

void LB_Vindral::pPress(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Cleared before the guarded part, so a press whose handling breaks off counts as left to the
    // table.
    mPressHandled = false;
    // startDrag() gets no position from Qt, so the pressed row is kept for it. Below the last row
    // rowAt() gives -1.
    mPressedVisibleRow = rowAt(position.y());
    pGuarded([&] {
        const QPoint at = ControlPoint(position);
        const Qt::KeyboardModifiers keys = event->modifiers();
        const bool contextual = event->button() == Qt::RightButton;
        const VindralCore::PressAnswer answer = mCore.Event_MouseDown(
            at.x(), at.y(), keys & Qt::ShiftModifier, keys & Qt::ControlModifier, contextual);
        mPressHandled = answer == VindralCore::PressAnswer::Handled;
        // A contextual click selects nothing; the menu comes with its own event.
        if (mPressHandled || contextual)
            return;
        // For a press the core did not take, the table selects the row and gets ready for a drag
        // or a click.
        QTableWidget::mousePressEvent(event);
        if (answer == VindralCore::PressAnswer::NativeEdit) {
            const QModelIndex index = indexAt(position);
            // The press above can change the selection and so run mCore.Event_Change(). The editor
            // opens only if the cell under the point lies in the row the core holds as the clicked
            // one.
            if (index.isValid() && index.row() == mCore.ThisClickedVisibleRow())
                if (QTableWidgetItem *cell = pMakeItem(index.row(), index.column()))
                    editItem(cell);
        }
    });
    event->accept();
}

void LB_Vindral::mouseMoveEvent(QMouseEvent *event)
{
    // A move after a press left to the table stays with the table, which starts its row drags from
    // here. The core sees drags only for presses it took.
    if (!mPressHandled || event->buttons() == Qt::NoButton) {
        pGuarded([&] { QTableWidget::mouseMoveEvent(event); });
        return;
    }
    pGuarded([&] {
        const QPoint at = ControlPoint(event->position().toPoint());
        const Qt::KeyboardModifiers keys = event->modifiers();
        mCore.Event_MouseDrag(at.x(), at.y(), keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
    });
    event->accept();
}

void LB_Vindral::mouseReleaseEvent(QMouseEvent *event)
{
    // Stored first, because the table's release handling below can emit cellClicked, whose handler
    // reads it.
    mReleasePoint = ControlPoint(event->position().toPoint());
    pGuarded([&] {
        const QPoint at = mReleasePoint;
        const Qt::KeyboardModifiers keys = event->modifiers();
        // The core hears of the release before the table does, so MouseUp comes ahead of a click
        // that the table reports.
        mCore.Event_MouseUp(at.x(), at.y(), keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
        if (!mPressHandled)
            QTableWidget::mouseReleaseEvent(event);
    });
    mPressOpen = false;
    event->accept();
}

void LB_Vindral::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click comes as this event alone, or after a press event of
    // its own on some platforms: it is one press either way. A press the list handled reports
    // the double click at its release; one left to the table is reported here. So the owner
    // hears of one double click once.
    if (!mPressOpen) {
        mPressOpen = true;
        pPress(event);
    }
    // pPress() may just have set mPressHandled anew, so it is read only now.
    if (!mPressHandled && event->button() == Qt::LeftButton) {
        pGuarded([&] {
            const QPoint at = ControlPoint(event->position().toPoint());
            mCore.Event_DoubleClick(at.x(), at.y());
        });
    }
    event->accept();
}

void LB_Vindral::startDrag(Qt::DropActions supportedActions)
{
    pGuarded([&] {
        const qint64 row = mCore.Event_DragRow(mPressedVisibleRow);
        // Until the drag object takes it, the data belongs to this pointer, which frees it when
        // DragRow() declines or throws.
        auto data = std::make_unique<QMimeData>();
        if (!DragRow(*data, row))
            return;
        auto *drag = new QDrag(this);
        // QDrag owns its data from here on, hence the release().
        drag->setMimeData(data.release());
        drag->exec(supportedActions);
    });
}

void LB_Vindral::Event_ExpandRow(qint64 nativeRow)
{
    pGuarded([&] { mCore.Event_ExpandRow(nativeRow); });
}

void LB_Vindral::Event_CollapseRow(qint64 nativeRow)
{
    pGuarded([&] { mCore.Event_CollapseRow(nativeRow); });
}

// Returns true for an event the core took. The header then does not see it, so a handled press
// leads to no sectionClicked and no column resizing.
bool LB_Vindral::pFilterHeader(QEvent *event)
{
    // A press on the header reaches the owner's MouseDown first, as every press does.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        // No ControlPoint() here: the header lies at the top of the list, so its coordinates
        // already are the list's.
        const QPoint at = press->position().toPoint();
        const Qt::KeyboardModifiers keys = press->modifiers();
        mHeaderModifiers = keys;
        // Stays false if the core's work throws, which leaves the press to the header.
        bool handled = false;
        pGuarded([&] {
            handled = mCore.Event_MouseDown(at.x(), at.y(), keys & Qt::ShiftModifier,
                                            keys & Qt::ControlModifier, press->button() == Qt::RightButton) ==
                      VindralCore::PressAnswer::Handled;
        });
        mHeaderPressHandled = handled;
        return handled;
    }
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // Moves after an unhandled press go on to the header, which needs them for resizing a
        // column.
        if (!mHeaderPressHandled || move->buttons() == Qt::NoButton)
            return false;
        const QPoint at = move->position().toPoint();
        pGuarded([&] {
            mCore.Event_MouseDrag(at.x(), at.y(), move->modifiers() & Qt::ShiftModifier,
                                  move->modifiers() & Qt::ControlModifier);
        });
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *release = static_cast<QMouseEvent *>(event);
        // sectionClicked carries no modifiers and is emitted at the release, so pHeaderClicked()
        // gets the keys held now instead of those at the press.
        mHeaderModifiers = release->modifiers();
        if (!mHeaderPressHandled)
            return false;
        // Cleared before the core is called, so later moves belong to the header again.
        mHeaderPressHandled = false;
        const QPoint at = release->position().toPoint();
        pGuarded([&] {
            mCore.Event_MouseUp(at.x(), at.y(), release->modifiers() & Qt::ShiftModifier,
                                release->modifiers() & Qt::ControlModifier);
        });
        return true;
    }
    default:
        return false;
    }
}

void LB_Vindral::pHeaderClicked(int column)
{
    pGuarded([&] { mCore.Event_HeaderPressed(column, mHeaderModifiers & Qt::ShiftModifier, true); });
    // The header turned its own arrow; the list's sort order is what it shows.
    pShowSortIndicator();
}

void LB_Vindral::wheelEvent(QWheelEvent *event)
{
    // Whole rows toward later rows, and pixels to the right; a fine wheel's parts add up.
    mWheelRows += -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
    mWheelPixels += -event->angleDelta().x() / 120.0 * 20.0;
    // Only whole units are passed on and the rest is kept. At three lines a notch, a turn of -30
    // is 0.75 rows: the first moves nothing, the second makes 1.5, moves one row and keeps 0.5.
    // The cast cuts toward zero, so upward turns work the same way.
    const qint64 rows = qint64(mWheelRows);
    const qint64 pixels = qint64(mWheelPixels);
    mWheelRows -= double(rows);
    mWheelPixels -= double(pixels);
    pGuarded([&] {
        const QPoint at = ControlPoint(event->position().toPoint());
        mCore.Event_MouseWheel(at.x(), at.y(), pixels, rows);
    });
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Keys, focus, menu

QString LB_Vindral::pKeyString(const QKeyEvent *event) const
{
    // Navigation keys come as their codes (Home 1, End 4, Page Up 11, Page Down 12, Up 30, Down 31).
    QString text = M_Keyboard::KeyText(event);
    // Control with a letter is that letter, not a control character that reads as Home or End.
    if (!text.isEmpty() && text.at(0).unicode() < 32 && event->key() >= Qt::Key_A &&
        event->key() <= Qt::Key_Z)
        text = QString(QChar(event->key() - Qt::Key_A + 'a'));
    // With Ctrl+D, a text of character 4, the code of End, becomes "d". The letter is lower case
    // even with Shift; the key events get Shift as a separate argument.
    return text;
}

void LB_Vindral::keyPressEvent(QKeyEvent *event)
{
    // A key the cell editor did not want is no key of the list's.
    if (mCore.CellHasFocus()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Select all is answered before the owner's KeyDown, which therefore does not see this
    // shortcut.
    if (event->matches(QKeySequence::SelectAll)) {
        _EditSelectAll_Action();
        event->accept();
        return;
    }
    // A key whose handler throws counts as not handled and goes on to QWidget.
    bool handled = false;
    pGuarded([&] {
        const Qt::KeyboardModifiers keys = event->modifiers();
        handled =
            mCore.Event_KeyDown(pKeyString(event), keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
    });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event); // the table's own keys would move its rows
}

void LB_Vindral::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    pGuarded([this] { mCore.Event_GotFocus(); });
}

void LB_Vindral::focusOutEvent(QFocusEvent *event)
{
    QTableWidget::focusOutEvent(event);
    pGuarded([this] { mCore.Event_LostFocus(); });
}

// The table's version would select only the rows it holds; the core knows of those off screen too.
void LB_Vindral::selectAll()
{
    pGuarded([this] { mCore.SelectAll(); });
}

bool LB_Vindral::_EditSelectAll_Action()
{
    pGuarded([this] { mCore.SelectAll(); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cell editing

void LB_Vindral::EditCell(qint64 row, qint64 column)
{
    // The core answers with the visible row to edit; if that row or the column is not in the
    // table, pMakeItem() gives null and no editor opens. There is no guard here, so an exception
    // reaches the caller.
    const qint64 visibleRow = mCore.EditCell(row, column);
    QTableWidgetItem *cell = pMakeItem(visibleRow, column);
    if (!cell)
        return;
    // editItem() opens nothing on an item without this flag, and the cell's type may not have
    // given it.
    cell->setFlags(cell->flags() | Qt::ItemIsEditable);
    editItem(cell);
}

void LB_Vindral::pEditorCreated(QWidget *editor, const QModelIndex &index)
{
    mEditor = editor;
    // The editor's own events do not say which cell they belong to, so its place is remembered
    // here for pFilterEditor() and commitData().
    mEditorRow = index.row();
    mEditorColumn = index.column();
    mEditorFocused = false;
    editor->installEventFilter(this);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // textEdited comes only from the user's typing, not from filling the editor with the
        // cell's text, so opening an editor reports no change.
        connect(line, &QLineEdit::textEdited, this,
                [this] { pGuarded([this] { mCore.Event_CellTextChange(mEditorRow, mEditorColumn); }); });
    }
    // An editor that goes away with the focus still ends the edit.
    connect(editor, &QObject::destroyed, this, [this, row = mEditorRow, column = mEditorColumn] {
        // If FocusOut was already reported, the mark is down and the loss is not reported twice.
        if (!mEditorFocused)
            return;
        mEditorFocused = false;
        pGuarded([&] { mCore.Event_CellLostFocus(row, column); });
    });
}

bool LB_Vindral::pFilterEditor(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // The mark pairs the two reports: a repeated FocusIn is ignored, and a loss is reported
        // only after a gain.
        if (!mEditorFocused) {
            mEditorFocused = true;
            pGuarded([this] { mCore.Event_CellGotFocus(mEditorRow, mEditorColumn); });
        }
        // The editor needs its focus events itself, so they are passed on in both cases.
        return false;
    case QEvent::FocusOut:
        if (mEditorFocused) {
            mEditorFocused = false;
            pGuarded([this] { mCore.Event_CellLostFocus(mEditorRow, mEditorColumn); });
        }
        return false;
    case QEvent::KeyPress: {
        bool handled = false;
        pGuarded([&] {
            handled = mCore.Event_CellKeyDown(mEditorRow, mEditorColumn,
                                              pKeyString(static_cast<QKeyEvent *>(event)));
        });
        // True keeps the key from the editor, so a key the owner handled types nothing.
        return handled;
    }
    default:
        return false;
    }
}

void LB_Vindral::commitData(QWidget *editor)
{
    // The base class writes the editor's content into the cell first, so the queued action finds
    // the new text there.
    QTableWidget::commitData(editor);
    if (editor == mEditor)
        pQueueCellAction(mEditorRow, mEditorColumn);
}

void LB_Vindral::pQueueCellAction(qint64 visibleRow, qint64 column)
{
    // The owner hears of it from the event loop, not from inside the table's editor handling,
    // which goes on with the editor after this returns. The data row is the one edited now.
    const qint64 row = mCore.VisibleRowToDataRow(visibleRow);
    // With the list as context object, Qt drops the call if the list is destroyed before it is
    // due.
    QTimer::singleShot(
        0, this, [this, row, column] { pGuarded([&] { mCore.Event_CellActionForDataRow(row, column); }); });
}
