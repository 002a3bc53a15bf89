#pragma once

#include <QTableView>

class MatchListDelegate;
class MatchListModel;

// The match list: a two-column list without a header whose rows come from a MatchListModel and
// whose cells MatchListDelegate paints. Match rows with capture groups show a disclosure
// triangle; opening one (a click on the triangle, the Right key, or Expanded from code) raises
// ExpandRow, closing it CollapseRow, and the owner's handlers insert or remove the group rows.
//
// It offers the list-box operations the window's rules use: ListCount, ListIndex (the one
// selected row, -1 for none), Selected, ScrollPosition (the top visible row), Expanded and Cell,
// and raises Change at once, inside the call that changed the selection (for a key, once the
// list has scrolled to the new row). Rows inserted or removed
// elsewhere move the selected row without a Change; removing the selected row leaves none
// selected (a Change). HasFocus follows the keyboard focus. Rows are one at a time; the user
// cannot resize columns or drag rows.
class LB_Special : public QTableView
{
    Q_OBJECT
public:
    explicit LB_Special(QWidget *parent = nullptr);
    ~LB_Special() override;

    MatchListModel *Rows() const { return mModel; }
    MatchListDelegate *Painter() const { return mDelegate; }

    bool HasFocus() const { return zHasFocus; }
    // Whether the owner handles the event of that name (a signal of this class).
    bool IsEventImplemented(const QString &name) const;

    int ListCount() const;
    int ListIndex() const;
    // Selects that row alone (-1: none); raises Change when the selection changes. Never scrolls.
    void SetListIndex(int row);
    void SetSelected(int row, bool selected);
    bool Selected(int row) const;
    // The row at the top of the list, and scrolling to put a row there (as far as it goes).
    int ScrollPosition() const;
    void SetScrollPosition(int row);
    bool Expanded(int row) const;
    // Opening raises ExpandRow, closing CollapseRow; nothing for a row that cannot open or is
    // already in that state.
    void SetExpanded(int row, bool expanded);
    QString Cell(int row, int column) const;
    // Column 0's width; column 1 takes the rest.
    void SetColumnWidths(int firstColumn);
    int FirstColumnWidth() const;
    // The rows' height, from the font.
    int RowHeight() const;
    // Where the disclosure triangle of a row lies, in the viewport.
    QRect DisclosureRect(int row) const;
    // Typing does not look for a row: that would read the text of every row.
    void keyboardSearch(const QString &search) override;

signals:
    void Change();
    void ExpandRow(int row);
    void CollapseRow(int row);
    void GotFocus();
    void LostFocus();

protected:
    virtual void Event_GotFocus();
    virtual void Event_LostFocus();

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    void pFitRowHeight();

    MatchListModel *mModel = nullptr;
    MatchListDelegate *mDelegate = nullptr;
    bool zHasFocus = false;
    bool mHoldChange = false; // a key is moving the selection: Change waits for its scroll
    bool mChangeHeld = false;
};
