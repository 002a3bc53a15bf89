/*
 * Shows the match list and turns Qt's selection, focus, mouse and key events into the list's own
 * signals. Selection changes from code, keys or clicks meet in one selectionChanged handler, which
 * raises Change at once or, while a key is being handled, notes it for keyPressEvent to raise
 * afterwards. Opening and closing a row is only requested here: SetExpanded raises a signal, and
 * the open state is read back from the model. Calls that select or scroll to a row flush the
 * model's added rows first, so that they work with the current row count.
 */
#include "mainwindow/LB_Special.h"

#include "mainwindow/MatchListDelegate.h"
#include "mainwindow/MatchListModel.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScrollBar>

LB_Special::LB_Special(QWidget *parent) : QTableView(parent)
{
    // The model must be set before the selectionModel() connection below: setModel gives the view
    // a new selection model, and a connection made earlier would listen to the old one. The
    // columns sized below also come from the model.
    mModel = new MatchListModel(this);
    setModel(mModel);
    mDelegate = new MatchListDelegate(this);
    setItemDelegate(mDelegate);

    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    SetColumnWidths(135);
    pFitRowHeight();

    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Scrolling by item makes the scroll bar's value a row number. ScrollPosition and
    // SetScrollPosition depend on this; scrolling by pixel would break both.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabKeyNavigation(false);
    // Clicks give it the focus; Tab never does.
    setFocusPolicy(Qt::ClickFocus);

    // Rows inserted or removed above the selected one move it: Qt reports that as a selection
    // change with nothing selected or deselected, which is no Change of the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                if (selected.isEmpty() && deselected.isEmpty())
                    return;
                // While QTableView handles a key, a change is only noted, and keyPressEvent raises
                // it when the list has scrolled.
                if (mHoldChange)
                    mChangeHeld = true;
                else
                    emit Change();
            });
}

LB_Special::~LB_Special() = default;

bool LB_Special::IsEventImplemented(const QString &name) const
{
    // Starting at methodOffset() leaves out signals inherited from QTableView and its bases. Case
    // is ignored, so "change" finds Change; a name that matches no signal gives false.
    const QMetaObject *meta = metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal &&
            QString::fromLatin1(method.name()).compare(name, Qt::CaseInsensitive) == 0)
            return isSignalConnected(method);
    }
    return false;
}

int LB_Special::ListCount() const
{
    return mModel->ListCount();
}

int LB_Special::ListIndex() const
{
    // selectedRows() lists rows selected in every column, which is why the selecting code here
    // passes the Rows flag. Single selection leaves at most one entry.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void LB_Special::SetListIndex(int row)
{
    // The flush comes before rowCount() is read, so the range check and the index use the count
    // after it. With 5 rows, 0 to 4 select; -1 or 5 clears the selection.
    mModel->FlushAddedRows();
    if (row < 0 || row >= mModel->rowCount()) {
        if (selectionModel()->hasSelection())
            selectionModel()->clearSelection();
        return;
    }
    // Selecting from code leaves the list where it is scrolled to.
    const bool scrolls = hasAutoScroll();
    // With auto scroll on, the view would scroll to the new current row. Change is raised inside
    // setCurrentIndex, so its handlers run before the old setting is restored.
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(mModel->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setAutoScroll(scrolls);
}

// Selecting replaces the selection, as in SetListIndex. Deselecting acts only on a row that is
// selected, so another row's selection is left alone.
void LB_Special::SetSelected(int row, bool selected)
{
    if (selected) {
        SetListIndex(row);
        return;
    }
    mModel->FlushAddedRows();
    if (row >= 0 && row < mModel->rowCount() && Selected(row))
        selectionModel()->select(mModel->index(row, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

bool LB_Special::Selected(int row) const
{
    return row >= 0 && row < mModel->rowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

int LB_Special::ScrollPosition() const
{
    return verticalScrollBar()->value();
}

void LB_Special::SetScrollPosition(int row)
{
    mModel->FlushAddedRows();
    // Rows added a moment ago are in the scroll range only after the view has laid them out.
    executeDelayedItemsLayout();
    // Recomputes the scroll bar's range, to which setValue then limits the row. If the range ends
    // at 90, asking for 95 gives 90, and asking for -3 gives 0.
    updateGeometries();
    verticalScrollBar()->setValue(qMax(0, row));
}

bool LB_Special::Expanded(int row) const
{
    return mModel->IsExpanded(row);
}

// Changes no state itself: Expanded(row) differs afterwards only if a handler of the signal has
// updated the model.
void LB_Special::SetExpanded(int row, bool expanded)
{
    if (expanded && mModel->IsExpandable(row) && !mModel->IsExpanded(row))
        emit ExpandRow(row);
    else if (!expanded && mModel->IsExpanded(row))
        emit CollapseRow(row);
}

QString LB_Special::Cell(int row, int column) const
{
    if (row < 0 || row >= mModel->ListCount())
        return QString();
    // Column 0 comes from the model's Label; any other column number reads column 1. A row outside
    // the list gives an empty string.
    if (column == 0)
        return mModel->Label(row);
    return mModel->data(mModel->index(row, 1)).toString();
}

void LB_Special::SetColumnWidths(int firstColumn)
{
    setColumnWidth(0, qMax(1, firstColumn));
}

int LB_Special::FirstColumnWidth() const
{
    return columnWidth(0);
}

int LB_Special::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

QRect LB_Special::DisclosureRect(int row) const
{
    // The strip starts at the cell's left edge and takes the row's full height, so a click above
    // or below the triangle still counts.
    const QRect cell = visualRect(mModel->index(row, 0));
    return QRect(cell.left(), cell.top(), MatchListDelegate::kDisclosureWidth, cell.height());
}

void LB_Special::keyboardSearch(const QString &) {}

// A font height of 14 gives rows of 20. The constructor calls this once and changeEvent again for
// each new font.
void LB_Special::pFitRowHeight()
{
    // The list's own choice of row height for its font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

// An override that does not call this one keeps the GotFocus signal from being raised;
// Event_LostFocus works the same way for LostFocus.
void LB_Special::Event_GotFocus()
{
    emit GotFocus();
}

void LB_Special::Event_LostFocus()
{
    emit LostFocus();
}

void LB_Special::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // A popup such as a context menu takes the focus only for a while, so neither its opening nor
    // its closing counts. The flag keeps the events paired: no second GotFocus without a LostFocus
    // between.
    if (event->reason() != Qt::PopupFocusReason && !zHasFocus) {
        zHasFocus = true;
        Event_GotFocus();
    }
}

void LB_Special::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && zHasFocus) {
        // Cleared before the event, so a handler that asks HasFocus() already gets false.
        zHasFocus = false;
        Event_LostFocus();
    }
}

void LB_Special::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // A press on the triangle does not reach QTableView, so it toggles the row without selecting
    // it. The focus is therefore set here, if the policy allows clicks to give it.
    if (event->button() == Qt::LeftButton && at.isValid() && at.column() == 0 &&
        mModel->IsExpandable(at.row()) && DisclosureRect(at.row()).contains(event->position().toPoint())) {
        if (focusPolicy() & Qt::ClickFocus)
            setFocus(Qt::MouseFocusReason);
        SetExpanded(at.row(), !Expanded(at.row()));
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void LB_Special::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // The button is not tested here: mousePressEvent tests it and passes any but the left one on
    // to QTableView.
    if (at.isValid() && at.column() == 0 && mModel->IsExpandable(at.row()) &&
        DisclosureRect(at.row()).contains(event->position().toPoint())) {
        // The second click on the triangle toggles it again, as the first did.
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void LB_Special::keyPressEvent(QKeyEvent *event)
{
    const int row = ListIndex();
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        // Right on an open row and Left on a closed one fall through to the view's own key
        // handling.
        if (event->key() == Qt::Key_Right && mModel->IsExpandable(row) && !Expanded(row)) {
            SetExpanded(row, true);
            return;
        }
        if (event->key() == Qt::Key_Left && Expanded(row)) {
            SetExpanded(row, false);
            return;
        }
    }
    // The view scrolls to the new row only after the selection has changed; the owner reads the
    // top row in Change, so Change waits until the key has moved the list.
    mHoldChange = true;
    mChangeHeld = false;
    QTableView::keyPressEvent(event);
    mHoldChange = false;
    // Several selection changes during one key give a single Change. Both flags are reset before
    // it is raised, so a handler that selects another row raises its own Change at once.
    if (mChangeHeld) {
        mChangeHeld = false;
        emit Change();
    }
}

void LB_Special::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // A removed selected row leaves no row selected; the view would select a neighbour as if the
    // user had chosen it.
    const int row = ListIndex();
    // Clearing the current index too leaves the base class no current row to move to a neighbour,
    // so this must come first. Removing rows 3 to 5 with row 4 selected raises Change while the
    // rows are still in the model; with row 7 selected, the selection moves to row 4 without one.
    if (!parent.isValid() && row >= start && row <= end)
        selectionModel()->clear();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void LB_Special::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // The row height derives from the font, so it has to be fitted again.
    if (event->type() == QEvent::FontChange)
        pFitRowHeight();
}
