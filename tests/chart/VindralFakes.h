/*
 * Plain vectors and maps take the place of native rows, and an owner logs what it is told, so a
 * VindralCore can run without a window. Calls from the core land in FakeRows, which updates its
 * state and then reports selection changes and scroll bar moves straight back to the core. Data
 * requests land in FakeOwner, which notes in the rows' shows vector which data row each native row
 * now holds. The harness ties the three together through back pointers and compares both vectors
 * with the core's own view of its rows.
 */
#pragma once

#include "chart/VindralCore.h"
#include "chart/VindralEvents.h"
#include "chart/VindralRows.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

// Rows on screen as a plain list: native selection per row, what each row was last filled with,
// a scroll bar that cuts its value to its range, and the native Change that a selection change
// raises before the call returns.
struct FakeRows : VindralRows {
    // The core takes this object at construction, so the pointer can only be set afterwards. While
    // it is null, selection changes and bar moves stay local.
    VindralCore *core = nullptr;
    VindralGeometry geometry;
    // Matches the size of selected and shows, which are indexed by native row. Change it through
    // AppendRow and RemoveLastRow so that the three stay in step.
    qint64 rows = 0;
    // The native list may hold fewer rows than it is asked for (rows being added).
    qint64 rowLimit = -1;
    std::vector<bool> selected;
    std::vector<qint64> shows; // the data row each native row was last filled with, -1 none
    qint64 nativeChanges = 0;

    bool hasBar = false;
    qint64 barValue = 0, barMaximum = 0, barPage = 0, barLine = 0;
    bool barEnabled = true;
    // The owner forwards the bar's value changes to ScrollPosition, as the chart does.
    bool forwardBar = true;
    // Holds only values that SetScrollBarValue really changed, after clamping. A value cut by a
    // new range is not recorded here.
    std::vector<qint64> barValuesSeen;

    qint64 heading = -1;
    std::map<qint64, qint64> directions;
    qint64 selectionType = 1;
    bool dragging = false;
    std::map<std::pair<qint64, qint64>, qint64> cellTypes;
    std::map<qint64, qint64> columnTypes;
    qint64 scrollX = 0;
    int focusTaken = 0;
    int beeps = 0;

    // With rows at 10 and rowLimit at 6 this reports 6, while the vectors still hold 10 entries. A
    // negative limit means no limit.
    qint64 RowCount() const override { return rowLimit >= 0 ? std::min(rows, rowLimit) : rows; }
    void AppendRow() override
    {
        // A new row starts unselected and unfilled, so no native Change is raised.
        ++rows;
        selected.push_back(false);
        shows.push_back(-1);
    }
    void RemoveLastRow() override
    {
        // Needs at least one row, because back() and pop_back() are undefined on an empty vector.
        --rows;
        // Read before the pop, so that the Change can be raised after the row is gone and the core
        // sees the shortened list.
        const bool was = selected.back();
        selected.pop_back();
        shows.pop_back();
        if (was)
            nativeChange();
    }
    void SetRowSelected(qint64 w, bool value) override
    {
        // The range test comes first because it guards the index. Setting a row to the state it
        // already has raises no Change.
        if (w < 0 || w >= rows || selected[size_t(w)] == value)
            return;
        selected[size_t(w)] = value;
        nativeChange();
    }
    void ClearRowSelection() override
    {
        if (std::find(selected.begin(), selected.end(), true) == selected.end())
            return;
        // Clearing three selected rows raises one Change, not three.
        std::fill(selected.begin(), selected.end(), false);
        nativeChange();
    }
    qint64 SelectedRow() const override
    {
        const auto it = std::find(selected.begin(), selected.end(), true);
        return it == selected.end() ? -1 : qint64(it - selected.begin());
    }
    VindralGeometry Geometry() const override { return geometry; }

    bool HasScrollBar() const override { return hasBar; }
    qint64 ScrollBarValue() const override { return barValue; }
    void SetScrollBarValue(qint64 value) override
    {
        // Clamping before the comparison matters: with the bar at its maximum of 50, a request for
        // 80 becomes 50 and ends as no change. Until a range is set the maximum is 0, so each
        // request becomes 0.
        value = std::clamp<qint64>(value, 0, barMaximum);
        if (value == barValue)
            return;
        // Stored before the core is told, so a nested call with the same value stops at the check
        // above.
        barValue = value;
        barValuesSeen.push_back(value);
        if (forwardBar && core)
            core->SetScrollPosition(value);
    }
    void SetScrollBarRange(qint64 maximum, qint64 page, qint64 line, bool enabled) override
    {
        barMaximum = std::max<qint64>(0, maximum);
        barPage = std::max<qint64>(0, page);
        barLine = line;
        barEnabled = enabled;
        // Runs after the new maximum is stored: a value of 40 under a new maximum of 25 becomes
        // 25. The core is not called for this.
        barValue = std::clamp<qint64>(barValue, 0, barMaximum);
    }
    void SetScrollBarEnabled(bool enabled) override { barEnabled = enabled; }

    qint64 HeadingIndex() const override { return heading; }
    void SetHeadingIndex(qint64 column) override { heading = column; }
    qint64 ColumnSortDirection(qint64 column) const override
    {
        const auto it = directions.find(column);
        return it == directions.end() ? 0 : it->second;
    }
    void SetColumnSortDirection(qint64 column, qint64 direction) override { directions[column] = direction; }

    qint64 RowSelectionType() const override { return selectionType; }
    bool AllowRowDragging() const override { return dragging; }
    qint64 NativeCellType(qint64 w, qint64 column) const override
    {
        // The key is the native row first, then the column. An unset cell reads as 0.
        const auto it = cellTypes.find({w, column});
        return it == cellTypes.end() ? 0 : it->second;
    }
    qint64 ColumnType(qint64 column) const override
    {
        const auto it = columnTypes.find(column);
        return it == columnTypes.end() ? 0 : it->second;
    }
    qint64 ScrollPositionX() const override { return scrollX; }
    void SetScrollPositionX(qint64 x) override { scrollX = x; }
    void TakeFocus() override { ++focusTaken; }
    void Beep() override { ++beeps; }

    std::vector<bool> nativeSelection() const { return selected; }

private:
    void nativeChange()
    {
        // Counts even without a core. Callers change the selection first, because Event_Change
        // runs before this returns and may read it.
        ++nativeChanges;
        if (core)
            core->Event_Change();
    }
};

// An owner that records its events ("Request 5", "Change", ...) and can act inside them.
struct FakeOwner : VindralEvents {
    FakeRows *rows = nullptr;
    VindralCore *core = nullptr;
    // Entries are in call order, and each is added before its hook runs, so events raised inside a
    // hook follow it. MouseDown, MouseWheel, KeyDown and RequestSortData leave no entry.
    QStringList log;
    // Hooks are optional. An empty one is skipped, and where a bool is expected the answer is then
    // false.
    std::function<void(qint64)> onRequest;
    std::function<void()> onBeforeRefresh;
    std::function<void()> onChange;
    std::function<bool(qint64)> onSortColumn;
    std::function<void(qint64, qint64, QString &)> onSortData;
    std::function<bool(qint64, qint64)> onMouseDown;
    std::function<bool(qint64, qint64, qint64, qint64)> onCellClick;
    std::function<bool(const QString &)> onKeyDown;
    std::function<bool(qint64, qint64, qint64, qint64)> onWheel;
    std::function<bool(qint64)> onHeaderPressed;

    void RequestRowData(qint64 row) override
    {
        log << QStringLiteral("Request %1").arg(row);
        // What the owner writes lands on the native row that shows the data row.
        if (rows && core) {
            // If the core maps data row 7 to native row 2, shows[2] becomes 7. A row that maps
            // outside the list is logged but marks nothing. This precedes the hook, which may
            // change the mapping.
            const qint64 w = core->DataRowToVisibleRow(row);
            if (w >= 0 && w < qint64(rows->shows.size()))
                rows->shows[size_t(w)] = row;
        }
        if (onRequest)
            onRequest(row);
    }
    void BeforeRefresh() override
    {
        log << QStringLiteral("BeforeRefresh");
        if (onBeforeRefresh)
            onBeforeRefresh();
    }
    void Change() override
    {
        log << QStringLiteral("Change");
        if (onChange)
            onChange();
    }
    bool SortColumn(qint64 column) override
    {
        log << QStringLiteral("SortColumn %1").arg(column);
        return onSortColumn ? onSortColumn(column) : false;
    }
    void RequestSortData(qint64 row, qint64 column, QString &key) override
    {
        // Without a hook the key keeps whatever the caller passed in.
        if (onSortData)
            onSortData(row, column, key);
    }
    void AfterSortColumn(qint64 column) override { log << QStringLiteral("AfterSortColumn %1").arg(column); }
    bool HeaderPressed(qint64 column) override
    {
        log << QStringLiteral("HeaderPressed %1").arg(column);
        return onHeaderPressed ? onHeaderPressed(column) : false;
    }
    bool MouseDown(qint64 x, qint64 y) override { return onMouseDown ? onMouseDown(x, y) : false; }
    void MouseUp(qint64 x, qint64 y) override { log << QStringLiteral("MouseUp %1 %2").arg(x).arg(y); }
    void MouseDrag(qint64 x, qint64 y) override { log << QStringLiteral("MouseDrag %1 %2").arg(x).arg(y); }
    void DoubleClick(qint64 x, qint64 y) override
    {
        log << QStringLiteral("DoubleClick %1 %2").arg(x).arg(y);
    }
    bool CellClick(qint64 row, qint64 column, qint64 x, qint64 y) override
    {
        log << QStringLiteral("CellClick %1 %2").arg(row).arg(column);
        return onCellClick ? onCellClick(row, column, x, y) : false;
    }
    bool MouseWheel(qint64 x, qint64 y, qint64 dx, qint64 dy) override
    {
        return onWheel ? onWheel(x, y, dx, dy) : false;
    }
    bool KeyDown(const QString &key) override { return onKeyDown ? onKeyDown(key) : false; }
    void GotFocus() override { log << QStringLiteral("GotFocus"); }
    void LostFocus() override { log << QStringLiteral("LostFocus"); }
    void CellGotFocus(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellGotFocus %1 %2").arg(row).arg(column);
    }
    void CellLostFocus(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellLostFocus %1 %2").arg(row).arg(column);
    }
    void CellTextChange(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellTextChange %1 %2").arg(row).arg(column);
    }
    void CellAction(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellAction %1 %2").arg(row).arg(column);
    }

    // The entries of the log that start with the prefix, and how many there are.
    QStringList entries(const QString &prefix) const { return log.filter(QRegularExpression("^" + prefix)); }
    // Matches whole entries: "Request 1" does not count "Request 10", although entries("Request
    // 1") returns both, as its prefix is a regular expression.
    qsizetype count(const QString &entry) const { return log.count(entry); }
};

// A list core over the fakes: rows of 20 pixels, no header, no horizontal scroll bar.
struct VindralHarness {
    FakeRows rows;
    FakeOwner owner;
    // Declared last so that rows and owner exist before the core is built from them, and outlive
    // it.
    VindralCore core{rows, owner};

    explicit VindralHarness(qint64 height = 200, qint64 rowHeight = 20)
    {
        // These pointers aim at this object's own members, so they hold only while the harness
        // stays where it was built.
        rows.core = &core;
        owner.rows = &rows;
        owner.core = &core;
        // The defaults give room for ten rows, 200 / 20, and the three columns exactly fill the
        // width of 300.
        rows.geometry.Height = height;
        rows.geometry.Width = 300;
        rows.geometry.RowHeight = rowHeight;
        rows.geometry.ColumnWidths = {100, 100, 100};
    }

    // Every native row shows the data row that the view puts there.
    bool rowsShowTheirDataRows() const
    {
        // Walks the real row count, not RowCount(), so rows beyond rowLimit are checked too. An
        // unfilled row holds -1 and fails unless the core also answers -1. An empty list passes.
        for (qint64 w = 0; w < rows.rows; ++w) {
            if (rows.shows[size_t(w)] != core.VisibleRowToDataRow(w))
                return false;
        }
        return true;
    }
    // The native selection mirrors the selection of the data rows on screen.
    bool nativeSelectionMirrors() const
    {
        for (qint64 w = 0; w < rows.rows; ++w) {
            // The native index is turned into a data row first, since the core is asked about
            // selection by data row.
            if (rows.selected[size_t(w)] != core.Selected(core.VisibleRowToDataRow(w)))
                return false;
        }
        return true;
    }
};
