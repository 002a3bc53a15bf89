#include "VindralFakes.h"
#include "chart/VindralCore.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
QStringList requests(qint64 first, qint64 last)
{
    QStringList list;
    for (qint64 row = first; first <= last ? row <= last : row >= last; row += first <= last ? 1 : -1)
        list << QStringLiteral("Request %1").arg(row);
    return list;
}

QStringList concat(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList &part : parts)
        all << part;
    return all;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Fitting the rows to the height

TEST(VindralCore, RowsThatFit)
{
    struct Case {
        qint64 height, rowHeight;
        bool header;
        qint64 headerHeight;
        bool hscroll;
        qint64 pref, expected;
    };
    const Case cases[] = {
        {336, 20, false, 0, false, -1, 16}, // 16.8 rows: 800 thousandths do not count
        {337, 20, false, 0, false, -1, 17}, // 16.85
        {344, 20, false, 0, false, 1, 18},  // 17.2 with 1: 200 thousandths count
        {344, 20, false, 0, false, -1, 17}, {344, 20, false, 0, false, 0, 17},
        {343, 20, false, 0, false, 1, 17}, // 17.15
        {351, 20, false, 0, false, 0, 18}, // 17.55
        {351, 20, false, 0, false, 1, 18},  {351, 20, false, 0, false, -1, 17},
        {310, 18, true, 20, false, -1, 16}, // a header higher than a row counts with its height
        {310, 18, true, 20, false, 0, 16},  {310, 18, true, 20, false, 1, 16},
        {310, 20, true, 15, true, -1, 13}, // a lower header counts as a row, the bar as 16
        {310, 20, true, 15, true, 1, 14},   {310, 20, true, 15, true, 0, 14},
        {66, 16, false, 0, false, -1, 4},                                     // 4.125
        {66, 16, false, 0, false, 1, 4},    {68, 16, false, 0, false, -1, 4}, // 4.25
        {68, 16, false, 0, false, 0, 4},    {68, 16, false, 0, false, 1, 5},
        {76, 16, false, 0, false, -1, 4}, // 4.75
        {76, 16, false, 0, false, 0, 5},    {76, 16, false, 0, false, 2, 5},
        {78, 16, false, 0, false, -1, 5},  // 4.875
        {10, 20, true, 20, false, -1, -1}, // no room: no rows
    };
    for (const Case &c : cases) {
        VindralHarness h(c.height, c.rowHeight);
        h.rows.geometry.HasHeader = c.header;
        h.rows.geometry.HeaderHeight = c.headerHeight;
        h.rows.geometry.HasHorizontalScrollbar = c.hscroll;
        h.core.VisibleRowRoundingPref = c.pref;
        h.core.Reset(1000, 0, false);
        const std::string label = "height " + std::to_string(c.height) + " pref " + std::to_string(c.pref);
        EXPECT_EQ(h.core.AllVisibleRowCount(), c.expected) << label;
        EXPECT_EQ(h.core.VisibleRowCount(), std::max<qint64>(0, c.expected)) << label;
        EXPECT_EQ(h.rows.rows, std::max<qint64>(0, c.expected)) << label;
        EXPECT_EQ(h.core.LastHeight(), c.height) << label;
    }
}

TEST(VindralCore, FewerDataRowsThanFitDisableTheScrollBar)
{
    VindralHarness h(300); // 15 rows fit
    h.rows.hasBar = true;
    h.core.Reset(5, 0, false);
    EXPECT_EQ(h.core.AllVisibleRowCount(), 15);
    EXPECT_EQ(h.core.VisibleRowCount(), 5);
    EXPECT_EQ(h.rows.rows, 5);
    EXPECT_EQ(h.rows.barMaximum, 0);
    EXPECT_EQ(h.rows.barPage, 0);
    EXPECT_EQ(h.rows.barLine, 0);
    EXPECT_FALSE(h.rows.barEnabled);

    // No room at all: the bar still ranges over the whole data set.
    h.rows.geometry.Height = 0;
    h.core.Reset(40, 0, false);
    EXPECT_EQ(h.core.VisibleRowCount(), 0);
    EXPECT_EQ(h.rows.barMaximum, 40);
    EXPECT_EQ(h.rows.barPage, 0);
    EXPECT_EQ(h.rows.barLine, 1);
    EXPECT_TRUE(h.rows.barEnabled);

    // A row height of 0 fits no row and divides by nothing.
    h.rows.geometry.Height = 200;
    h.rows.geometry.RowHeight = 0;
    h.core.Reset(40, 0, false);
    EXPECT_EQ(h.core.VisibleRowCount(), 0);
    EXPECT_EQ(h.core.CoordinatesToVisibleRow(5, 5), -1);
}

TEST(VindralCore, ResizingRefitsAndRefreshesOnce)
{
    VindralHarness h(200); // 10 rows
    h.core.Reset(100, 0, false);
    h.core.SetScrollPosition(90);
    h.rows.hasBar = true;
    h.core.AdjustScrollbar();
    h.owner.log.clear();

    // Taller at the end of the data: the view moves back so the last row stays at the bottom,
    // and the new rows get their data in the same refresh.
    h.rows.geometry.Height = 300;
    h.core.GeometryChanged();
    EXPECT_EQ(h.core.VisibleRowCount(), 15);
    EXPECT_EQ(h.core.ScrollPosition(), 85);
    EXPECT_EQ(h.rows.barValue, 85);
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);
    EXPECT_EQ(h.owner.entries("Request").size(), 15);
    EXPECT_TRUE(h.rowsShowTheirDataRows());

    // The same height again changes nothing.
    h.owner.log.clear();
    h.core.GeometryChanged();
    EXPECT_TRUE(h.owner.log.isEmpty());
}

TEST(VindralCore, RefitDuringAHoldWaitsForItsRelease)
{
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    h.owner.log.clear();
    h.owner.onBeforeRefresh = [&] {
        // The owner makes the control taller inside the refresh.
        if (h.rows.geometry.Height == 200) {
            h.rows.geometry.Height = 240;
            h.core.GeometryChanged();
        }
    };
    h.core.RefreshData(false);
    EXPECT_EQ(h.core.VisibleRowCount(), 12);
    EXPECT_TRUE(h.rowsShowTheirDataRows());
}

// ---------------------------------------------------------------------------------------------
// Row spaces

TEST(VindralCore, Conversions)
{
    VindralHarness h(100); // 5 rows
    h.core.Reset(10, 4, false);
    ASSERT_EQ(h.core.ScrollPosition(), 4);
    struct Case {
        qint64 row, dataToVisible, visibleToData;
    };
    const Case cases[] = {{4, 0, 8},    {8, 4, -1}, {9, -1, -1}, {3, -1, 7},
                          {-1, -1, -1}, {0, -1, 4}, {5, 1, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(h.core.DataRowToVisibleRow(c.row), c.dataToVisible) << c.row;
        EXPECT_EQ(h.core.VisibleRowToDataRow(c.row), c.visibleToData) << c.row;
    }

    // While the table holds only 3 rows, a row past them is not on screen, although the
    // conversion from visible rows does not look at the table.
    h.rows.rowLimit = 3;
    EXPECT_EQ(h.core.DataRowToVisibleRow(7), -1);
    EXPECT_EQ(h.core.VisibleRowToDataRow(3), 7);
    EXPECT_FALSE(h.core.DataRowIsVisible(7));

    // An empty data set, also after a negative count.
    h.rows.rowLimit = -1;
    h.core.Reset(-5, 3, false);
    EXPECT_EQ(h.core.ListCountVDL(), 0);
    EXPECT_EQ(h.core.ScrollPosition(), -1);
    for (const qint64 row : {-1, 0, 1, 5}) {
        EXPECT_EQ(h.core.DataRowToVirtualRow(row), -1);
        EXPECT_EQ(h.core.VirtualRowToDataRow(row), -1);
        EXPECT_EQ(h.core.DataRowToVisibleRow(row), -1);
        EXPECT_EQ(h.core.VisibleRowToDataRow(row), -1);
    }
}

TEST(VindralCore, RowVisibilityQueries)
{
    VindralHarness h(400); // 20 rows
    h.core.Reset(0x110000, 0, false);
    for (const qint64 row : {0, 19})
        EXPECT_TRUE(h.core.DataRowIsVisible(row) && h.core.VirtualRowIsVisible(row)) << row;
    for (const qint64 row : {20, -1, -2})
        EXPECT_FALSE(h.core.DataRowIsVisible(row) || h.core.VirtualRowIsVisible(row)) << row;
    EXPECT_FALSE(h.core.DataRowIsVisible(0x110000));

    h.core.SetScrollPosition(1000);
    EXPECT_FALSE(h.core.DataRowIsVisible(999));
    EXPECT_TRUE(h.core.DataRowIsVisible(1000));
    EXPECT_TRUE(h.core.DataRowIsVisible(1019));
    EXPECT_FALSE(h.core.DataRowIsVisible(1020));

    h.core.Reset(3, 0, false);
    EXPECT_EQ(h.rows.rows, 3);
    EXPECT_TRUE(h.core.DataRowIsVisible(2));
    EXPECT_FALSE(h.core.DataRowIsVisible(3));
    EXPECT_FALSE(h.core.VirtualRowIsVisible(3));

    // A top row past the last page ends on the last page.
    h.core.Reset(50, 80, false);
    EXPECT_EQ(h.core.ScrollPosition(), 30);
    EXPECT_FALSE(h.core.DataRowIsVisible(29));
    EXPECT_TRUE(h.core.DataRowIsVisible(49));

    h.core.DeleteAllRows();
    EXPECT_FALSE(h.core.DataRowIsVisible(0));
    EXPECT_FALSE(h.core.VirtualRowIsVisible(0));
}

// ---------------------------------------------------------------------------------------------
// Reset

TEST(VindralCore, ResetRefreshesAndRaisesOneChange)
{
    VindralHarness h(200); // 10 rows
    h.core.Reset(50, -1, false);
    // One refresh when the hold ends, one more from the change dispatch, then Change once.
    EXPECT_EQ(h.owner.log,
              concat({{"BeforeRefresh"}, requests(0, 9), {"BeforeRefresh"}, requests(9, 0), {"Change"}}));
    EXPECT_EQ(h.core.ScrollPosition(), 0);
    EXPECT_EQ(h.core.ListIndexVDL(), -1);
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), -1);
    EXPECT_TRUE(h.rowsShowTheirDataRows());

    // Every data row fits and none is selected: no second refresh.
    h.owner.log.clear();
    h.core.Reset(5, 0, false);
    EXPECT_EQ(h.owner.log, concat({{"BeforeRefresh"}, requests(0, 4), {"Change"}}));

    // No data rows: a refresh without requests, and Change.
    h.owner.log.clear();
    h.core.Reset(0, 7, false);
    EXPECT_EQ(h.owner.log, QStringList({"BeforeRefresh", "Change"}));
    EXPECT_EQ(h.core.ScrollPosition(), -1);
    EXPECT_EQ(h.rows.rows, 0);

    // DeleteAllRows on an empty list raises Change again.
    h.owner.log.clear();
    h.core.DeleteAllRows();
    EXPECT_EQ(h.owner.count("Change"), 1);
}

TEST(VindralCore, ResetStartRowAndSelection)
{
    struct Case {
        qint64 count, top;
        std::vector<qint64> selection;
        qint64 firstShown;
        std::vector<qint64> selected;
    };
    const Case cases[] = {
        {50, -1, {}, 0, {}},
        {50, -1, {30, 20}, 20, {20, 30}}, // the selected row shown highest comes first
        {50, -1, {100}, 0, {}},           // a selection out of range selects nothing
        {50, 5, {20}, 5, {20}},           // a start row keeps its place
        {100, 95, {}, 90, {}},            // past the last page: the last page
        {100, 200, {}, 90, {}},
    };
    for (const Case &c : cases) {
        VindralHarness h(200);
        h.core.Reset(c.count, c.top, false, c.selection);
        const std::string label = std::to_string(c.count) + " from " + std::to_string(c.top);
        EXPECT_EQ(h.core.ScrollPosition(), c.firstShown) << label;
        EXPECT_EQ(h.core.SelectedRows(), c.selected) << label;
        EXPECT_EQ(h.owner.count("Change"), 1) << label;
        EXPECT_TRUE(h.rowsShowTheirDataRows()) << label;
        EXPECT_TRUE(h.nativeSelectionMirrors()) << label;
    }
}

TEST(VindralCore, ResetInsideItsOwnEventsDoesNothing)
{
    VindralHarness h(200);
    int nested = 0;
    h.owner.onRequest = [&](qint64) {
        ++nested;
        h.core.Reset(3, 0, false);
    };
    h.owner.onChange = [&] { h.core.DeleteAllRows(); };
    h.core.Reset(50, 0, false);
    EXPECT_GT(nested, 0);
    EXPECT_EQ(h.core.ListCountVDL(), 50);
    EXPECT_EQ(h.owner.count("Change"), 1);
    EXPECT_FALSE(h.core.Resetting());
}

TEST(VindralCore, ResetSortsAgainUnlessTold)
{
    VindralHarness h(200);
    h.rows.heading = 1;
    h.core.Reset(50, 0, true);
    EXPECT_EQ(h.owner.entries("SortColumn").size(), 0);
    EXPECT_EQ(h.rows.ColumnSortDirection(1), 0);

    // Also an empty list sorts by the heading column, which becomes ascending.
    h.core.DeleteAllRows();
    EXPECT_EQ(h.owner.entries("SortColumn"), QStringList({"SortColumn 1"}));
    EXPECT_EQ(h.rows.ColumnSortDirection(1), 1);
}

// ---------------------------------------------------------------------------------------------
// Scrolling and the scroll bar

TEST(VindralCore, ScrollPositionClamps)
{
    VindralHarness h(300); // 15 rows
    h.core.Reset(1114112, 0, false);
    h.rows.hasBar = true;
    h.core.AdjustScrollbar();
    EXPECT_EQ(h.rows.barMaximum, 1114097);
    EXPECT_EQ(h.rows.barPage, 14);
    struct Case {
        qint64 assigned, position;
        int refreshes;
    };
    const Case cases[] = {
        {1000000, 1000000, 1},
        {2000000, 1114097, 1},
        {2000000, 1114097, 1}, // at the end already: no move, but the rows are asked for again
        {1114097, 1114097, 0}, // the current position: nothing at all
        {-5, 0, 1},
        {-1, 0, 0},
        {500, 500, 1},
    };
    for (const Case &c : cases) {
        h.owner.log.clear();
        h.rows.barValuesSeen.clear();
        h.core.SetScrollPosition(c.assigned);
        const std::string label = "assign " + std::to_string(c.assigned);
        EXPECT_EQ(h.core.ScrollPosition(), c.position) << label;
        EXPECT_EQ(h.owner.count("BeforeRefresh"), c.refreshes) << label;
        EXPECT_EQ(h.rows.barValue, c.position) << label;
        EXPECT_TRUE(h.rowsShowTheirDataRows()) << label;
    }
    // The owner's forwarding of the bar's move starts no second refresh.
    h.owner.log.clear();
    h.rows.barValuesSeen.clear();
    h.core.SetScrollPosition(700);
    EXPECT_EQ(h.rows.barValuesSeen, std::vector<qint64>({700}));
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);

    EXPECT_EQ(h.core.ScrollPositionDataRow(), 700);
    h.core.SetScrollPositionDataRow(-1);
    EXPECT_EQ(h.core.ScrollPosition(), 0);
    h.core.SetScrollPositionDataRow(500);
    EXPECT_EQ(h.core.ScrollPosition(), 500);
    h.core.SetScrollPositionDataRow(1114112);
    EXPECT_EQ(h.core.ScrollPosition(), 0);

    // While a cell is edited the list stays, and a bar moved meanwhile is put back.
    h.core.pEditingCell(true);
    EXPECT_FALSE(h.rows.barEnabled);
    h.rows.forwardBar = false;
    h.rows.SetScrollBarValue(40);
    h.core.SetScrollPosition(40);
    EXPECT_EQ(h.core.ScrollPosition(), 0);
    EXPECT_EQ(h.rows.barValue, 0);
    h.core.pEditingCell(false);
    EXPECT_TRUE(h.rows.barEnabled);

    // An empty list scrolled from -1 goes to 0 and refreshes.
    h.core.Reset(0, 0, false);
    h.owner.log.clear();
    h.core.SetScrollPosition(5);
    EXPECT_EQ(h.core.ScrollPosition(), 0);
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);
}

TEST(VindralCore, ScrollBarIsRangedBeforeItsValueIsSet)
{
    // The owner loads its rows from a start row before it hands over a fresh bar (range 0..99).
    VindralHarness h(300);
    h.core.Reset(1114112, 500000, false);
    h.rows.hasBar = true;
    h.rows.barMaximum = 99;
    h.core.AdjustScrollbar();
    EXPECT_EQ(h.rows.barMaximum, 1114097);
    EXPECT_EQ(h.rows.barValue, 500000);
    EXPECT_EQ(h.core.ScrollPosition(), 500000);
    // The bar never stood at the old maximum, so the owner never scrolled the list there.
    EXPECT_EQ(h.rows.barValuesSeen, std::vector<qint64>({500000}));
}

// ---------------------------------------------------------------------------------------------
// Data refresh

TEST(VindralCore, RefreshDirectionAndHolds)
{
    VindralHarness h(200);
    h.core.Reset(100, 20, false);
    ASSERT_FALSE(h.core.RequestDataDescending());
    h.owner.log.clear();
    h.core.RefreshData(false);
    h.core.RefreshData(false);
    h.core.RefreshData(false);
    EXPECT_EQ(h.owner.log, concat({{"BeforeRefresh"},
                                   requests(20, 29),
                                   {"BeforeRefresh"},
                                   requests(29, 20),
                                   {"BeforeRefresh"},
                                   requests(20, 29)}));
    EXPECT_TRUE(h.core.RequestDataDescending());

    h.core.ForwardRequestsOnly = true;
    h.owner.log.clear();
    h.core.RefreshData(false);
    h.core.RefreshData(false);
    EXPECT_EQ(h.owner.log,
              concat({{"BeforeRefresh"}, requests(20, 29), {"BeforeRefresh"}, requests(20, 29)}));
    EXPECT_TRUE(h.core.RequestDataDescending()); // the flag flips all the same
    h.core.ForwardRequestsOnly = false;

    // Holds nest; only the last release refreshes, and a release without a hold refreshes too.
    h.owner.log.clear();
    h.core.pDisableDataRefresh(true);
    h.core.pDisableDataRefresh(true);
    h.core.RefreshData(false);
    h.core.pDisableDataRefresh(false);
    EXPECT_TRUE(h.owner.log.isEmpty());
    h.core.pDisableDataRefresh(false);
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);
    h.core.pDisableDataRefresh(false);
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 2);
    EXPECT_FALSE(h.core.pDisableDataRefresh());

    // Inside its events a refresh is held; a nested refresh returns at once.
    bool heldInside = false;
    h.owner.onRequest = [&](qint64) {
        heldInside = h.core.pDisableDataRefresh();
        h.core.RefreshData(true);
    };
    h.owner.log.clear();
    h.core.RefreshData(false);
    EXPECT_TRUE(heldInside);
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);
    EXPECT_EQ(h.owner.count("Change"), 0); // a refresh never raises Change

    // No rows: BeforeRefresh alone, and the direction still flips.
    h.owner.onRequest = nullptr;
    h.core.Reset(0, 0, false);
    const bool before = h.core.RequestDataDescending();
    h.owner.log.clear();
    h.core.RefreshData(false);
    EXPECT_EQ(h.owner.log, QStringList({"BeforeRefresh"}));
    EXPECT_NE(h.core.RequestDataDescending(), before);
}

TEST(VindralCore, RefreshPutsTheKeptSelectionBack)
{
    VindralHarness h(200);
    h.core.Reset(100, 0, false, {3, 5});
    h.owner.onRequest = [&](qint64 row) {
        // The owner selects the native row itself: the list's selection wins.
        const qint64 w = h.core.DataRowToVisibleRow(row);
        h.rows.selected[size_t(w)] = true;
    };
    h.core.RefreshData(false);
    EXPECT_TRUE(h.nativeSelectionMirrors());
    EXPECT_EQ(h.rows.selected[3], true);
    EXPECT_EQ(h.rows.selected[4], false);
}

TEST(VindralCore, ScrollInsideARowRequestIsShown)
{
    VindralHarness h(200);
    h.core.Reset(1000, 0, false);
    bool scrolled = false;
    h.owner.onRequest = [&](qint64) {
        if (!scrolled) {
            scrolled = true;
            h.core.SetScrollPosition(500);
        }
    };
    h.owner.log.clear();
    h.core.SetScrollPosition(100);
    EXPECT_EQ(h.core.ScrollPosition(), 500);
    // The rows asked for before the scroll are asked for again at their new place.
    EXPECT_TRUE(h.rowsShowTheirDataRows());
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 2);
    EXPECT_TRUE(h.owner.log.endsWith("Request 500") || h.owner.log.endsWith("Request 509"));
}

TEST(VindralCore, OwnerThatScrollsAtEveryRequestCannotHoldTheListForEver)
{
    VindralHarness h(200);
    h.core.Reset(1000, 0, false);
    h.owner.onRequest = [&](qint64) { h.core.SetScrollPosition((h.core.ScrollPosition() + 10) % 900); };
    h.owner.log.clear();
    h.core.SetScrollPosition(5);
    EXPECT_LE(h.owner.count("BeforeRefresh"), 8);
    EXPECT_FALSE(h.core.pDisableDataRefresh());
}

// ---------------------------------------------------------------------------------------------
// Holds are released when an owner's event throws

TEST(VindralCore, HoldsAndGuardsSurviveAThrowingEvent)
{
    struct Case {
        const char *name;
        std::function<void(VindralHarness &)> arm;
        std::function<void(VindralHarness &)> act;
    };
    const auto throwOnRequest = [](VindralHarness &h) {
        h.owner.onRequest = [](qint64) { throw RuntimeException(QStringLiteral("request")); };
    };
    const auto throwOnChange = [](VindralHarness &h) {
        h.owner.onChange = [] { throw RuntimeException(QStringLiteral("change")); };
    };
    const Case cases[] = {
        {"Reset, row request", throwOnRequest, [](VindralHarness &h) { h.core.Reset(80, 0, false); }},
        {"Reset, change", throwOnChange, [](VindralHarness &h) { h.core.Reset(80, 0, false); }},
        {"scroll", throwOnRequest, [](VindralHarness &h) { h.core.SetScrollPosition(30); }},
        {"list index", throwOnChange, [](VindralHarness &h) { h.core.SetListIndexVDL(false, 60); }},
        {"range", throwOnChange, [](VindralHarness &h) { h.core.SetSelectedRange(2, 9, true); }},
        {"range refresh", throwOnRequest, [](VindralHarness &h) { h.core.SetSelectedRange(2, 9, true); }},
        {"select all", throwOnChange, [](VindralHarness &h) { h.core.SelectAll(); }},
        {"native change", throwOnChange,
         [](VindralHarness &h) {
             h.core.SetThisClickedVisibleRow(2);
             h.core.Event_Change();
         }},
        {"before refresh",
         [](VindralHarness &h) {
             h.owner.onBeforeRefresh = [] { throw RuntimeException(QStringLiteral("before")); };
         },
         [](VindralHarness &h) { h.core.RefreshData(true); }},
    };
    for (const Case &c : cases) {
        VindralHarness h(200);
        h.core.Reset(100, 0, false);
        c.arm(h);
        EXPECT_THROW(c.act(h), RuntimeException) << c.name;
        EXPECT_FALSE(h.core.pDisableDataRefresh()) << c.name;
        EXPECT_FALSE(h.core.pDisableChangeEvent()) << c.name;
        EXPECT_FALSE(h.core.Resetting()) << c.name;
        EXPECT_FALSE(h.core.AdjustingRows()) << c.name;
        EXPECT_EQ(h.core.ThisClickedVisibleRow(), -1) << c.name;

        // The list is not dead: a scroll refreshes, a selection raises Change, a Reset works.
        h.owner = FakeOwner{};
        h.owner.rows = &h.rows;
        h.owner.core = &h.core;
        h.core.SetScrollPosition(40);
        EXPECT_EQ(h.owner.count("BeforeRefresh"), 1) << c.name;
        EXPECT_TRUE(h.rowsShowTheirDataRows()) << c.name;
        h.core.SetSelected(45, !h.core.Selected(45));
        EXPECT_EQ(h.owner.count("Change"), 1) << c.name;
        h.core.Reset(20, 0, false);
        EXPECT_EQ(h.core.ListCountVDL(), 20) << c.name;
        EXPECT_EQ(h.owner.count("Change"), 2) << c.name;
    }
}

TEST(VindralCore, ChangeHoldCounting)
{
    VindralHarness h;
    h.core.pDisableChangeEvent(false);
    EXPECT_FALSE(h.core.pDisableChangeEvent());
    h.core.pDisableChangeEvent(true);
    h.core.pDisableChangeEvent(true);
    h.core.pDisableChangeEvent(false);
    EXPECT_TRUE(h.core.pDisableChangeEvent());
    h.core.pDisableChangeEvent(false);
    h.core.pDisableChangeEvent(false); // a stray release never cancels a later hold
    h.core.pDisableChangeEvent(true);
    EXPECT_TRUE(h.core.pDisableChangeEvent());
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST(VindralCore, SelectingSingleRows)
{
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    h.owner.log.clear();

    h.core.SetSelected(5, true);
    EXPECT_EQ(h.core.SelCountVDL(), 1);
    EXPECT_EQ(h.core.TopSelectedDataRow(), 5);
    EXPECT_EQ(h.core.BottomSelectedDataRow(), 5);
    EXPECT_EQ(h.core.LastSelectedDataRow(), 5);
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), -1);
    h.core.SetSelected(2, true);
    EXPECT_EQ(h.core.TopSelectedDataRow(), 2);
    EXPECT_EQ(h.core.BottomSelectedDataRow(), 5);
    EXPECT_EQ(h.core.LastSelectedDataRow(), 2);
    h.core.SetSelected(2, false);
    EXPECT_TRUE(h.core.UpdateSelectedProperties());
    EXPECT_EQ(h.core.TopSelectedDataRow(), 2); // stale until asked
    EXPECT_EQ(h.core.ListIndexVDL(), 5);
    EXPECT_FALSE(h.core.UpdateSelectedProperties());
    EXPECT_EQ(h.owner.count("Change"), 3);

    // Nothing changes for a row out of range or a row that has the value already.
    h.owner.log.clear();
    h.core.SetSelected(-1, true);
    h.core.SetSelected(100, true);
    h.core.SetSelected(5, true);
    EXPECT_TRUE(h.owner.log.isEmpty());
    EXPECT_FALSE(h.core.Selected(-1));
    EXPECT_FALSE(h.core.Selected(100));

    // The last selected row deselected: everything back to none.
    h.core.SetSelected(5, false);
    EXPECT_EQ(h.core.SelCountVDL(), 0);
    EXPECT_EQ(h.core.TopSelectedDataRow(), -1);
    EXPECT_EQ(h.core.BottomSelectedDataRow(), -1);
    EXPECT_EQ(h.core.LastSelectedDataRow(), -1);
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), -1);
    EXPECT_EQ(h.owner.count("Change"), 1);

    // A row out of view: the table is left alone, and the row shows selected when it comes.
    const qint64 nativeChanges = h.rows.nativeChanges;
    h.core.SetSelected(50, true);
    EXPECT_EQ(h.rows.nativeChanges, nativeChanges);
    h.core.SetScrollPosition(45);
    EXPECT_TRUE(h.rows.selected[5]);
    EXPECT_TRUE(h.nativeSelectionMirrors());
}

TEST(VindralCore, ListIndex)
{
    VindralHarness h(200);
    EXPECT_EQ(h.core.ListIndexVDL(), -1);
    h.core.Reset(100, 0, false);

    // -1 clears quietly: no Change, no refresh, no scroll.
    h.core.SetSelectedRange(2, 4, true);
    h.owner.log.clear();
    h.core.SetListIndexVDL(false, -1);
    EXPECT_TRUE(h.owner.log.isEmpty());
    EXPECT_EQ(h.core.SelCountVDL(), 0);
    EXPECT_EQ(h.rows.SelectedRow(), -1);

    // A row in view: the only row and the anchor, one refresh, one Change, no scroll.
    for (int round = 0; round < 2; ++round) {
        h.owner.log.clear();
        h.core.SetListIndexVDL(false, 3);
        EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({3}));
        EXPECT_EQ(h.core.SelectionAnchorDataRow(), 3);
        EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);
        EXPECT_EQ(h.owner.count("Change"), 1);
        EXPECT_EQ(h.core.ScrollPosition(), 0);
    }

    // A row out of view: Change first, then the scroll.
    h.owner.log.clear();
    h.core.SetListIndexVDL(false, 60);
    EXPECT_EQ(h.core.ScrollPosition(), 60);
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 2);
    EXPECT_LT(h.owner.log.indexOf("Change"), h.owner.log.lastIndexOf("BeforeRefresh"));
    EXPECT_TRUE(h.nativeSelectionMirrors());

    // Near the end the last full page is shown; keeping the position does not scroll.
    h.core.SetListIndexVDL(false, 97);
    EXPECT_EQ(h.core.ScrollPosition(), 90);
    h.core.SetListIndexVDL(true, 10);
    EXPECT_EQ(h.core.ScrollPosition(), 90);
    EXPECT_EQ(h.core.ListIndexVDL(), 10);

    // Past the data: nothing selected, no Change, the anchor remembers it, the list goes up.
    h.owner.log.clear();
    h.core.SetListIndexVDL(false, 100);
    EXPECT_EQ(h.core.ListIndexVDL(), -1);
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), 100);
    EXPECT_EQ(h.owner.count("Change"), 0);
    EXPECT_EQ(h.core.ScrollPosition(), 0);
}

TEST(VindralCore, NativeChangeDispatch)
{
    VindralHarness h(200);
    h.core.Reset(1000, 100, false);

    // A click the table handled: its row becomes the only selection and the anchor.
    h.core.SetSelected(500, true);
    h.owner.log.clear();
    h.core.SetThisClickedVisibleRow(3);
    h.core.Event_Change();
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({103}));
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), 103);
    EXPECT_EQ(h.owner.count("Change"), 1);
    EXPECT_EQ(h.core.ThisClickedVisibleRow(), -1);

    // No click, more data than rows: the kept selection goes back on the rows, Change all the same.
    h.owner.log.clear();
    h.rows.selected[7] = true;
    h.core.Event_Change();
    EXPECT_TRUE(h.nativeSelectionMirrors());
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);
    EXPECT_EQ(h.owner.count("Change"), 1);

    // Under a hold only the click is forgotten.
    h.owner.log.clear();
    h.core.SetThisClickedVisibleRow(4);
    h.core.pDisableChangeEvent(true);
    h.core.Event_Change();
    h.core.pDisableChangeEvent(false);
    EXPECT_TRUE(h.owner.log.isEmpty());
    EXPECT_EQ(h.core.ThisClickedVisibleRow(), -1);

    // Every data row on the table and none selected there: the selection is cleared.
    h.core.Reset(5, 0, false, {2});
    h.owner.log.clear();
    h.rows.selected.assign(5, false);
    h.core.Event_Change();
    EXPECT_EQ(h.core.SelCountVDL(), 0);
    EXPECT_EQ(h.owner.count("Change"), 1);
}

TEST(VindralCore, SelectedRowsAsASet)
{
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    EXPECT_TRUE(h.core.SelectedRows().empty());
    EXPECT_EQ(h.core.SelCountVDL(), 0);

    for (const qint64 row : {12, 3, 7})
        h.core.SetSelected(row, true);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({3, 7, 12}));
    EXPECT_EQ(h.core.TopSelectedDataRow(), 3);
    EXPECT_EQ(h.core.BottomSelectedDataRow(), 12);

    struct Case {
        std::vector<qint64> rows;
        bool keep;
        qint64 count, top, bottom, firstShown;
    };
    const Case cases[] = {
        {{12, 3, 7}, false, 3, 3, 12, 3}, {{4, 4}, false, 1, 4, 4, 4}, {{-1, 100}, false, 0, -1, -1, 0},
        {{95}, false, 1, 95, 95, 90},     {{}, true, 0, -1, -1, 90},
    };
    for (const Case &c : cases) {
        h.owner.log.clear();
        h.core.SetSelectedRows(c.keep, c.rows);
        EXPECT_EQ(h.core.SelCountVDL(), c.count) << c.rows.size();
        EXPECT_EQ(h.core.TopSelectedDataRow(), c.top);
        EXPECT_EQ(h.core.BottomSelectedDataRow(), c.bottom);
        EXPECT_EQ(h.core.LastSelectedDataRow(), c.top);
        EXPECT_EQ(h.core.SelectionAnchorDataRow(), c.top);
        EXPECT_EQ(h.core.ScrollPosition(), c.firstShown);
        EXPECT_EQ(h.owner.count("Change"), 0);
        EXPECT_GE(h.owner.count("BeforeRefresh"), 1);
        EXPECT_TRUE(h.nativeSelectionMirrors());
    }

    // Three rows, the top one deselected: the list index follows.
    h.core.SetSelectedRows(true, {10, 20, 30});
    h.core.SetSelected(10, false);
    EXPECT_EQ(h.core.SelCountVDL(), 2);
    EXPECT_EQ(h.core.ListIndexVDL(), 20);
}

TEST(VindralCore, SelectedRange)
{
    struct Case {
        const char *name;
        std::vector<qint64> before; // selected one by one
        qint64 deselect;            // then this one deselected (-1: none)
        qint64 first, second;
        bool value;
        std::vector<qint64> after;
        qint64 top, bottom, last;
    };
    const Case cases[] = {
        {"9 to 2", {}, -1, 9, 2, true, {2, 3, 4, 5, 6, 7, 8, 9}, 2, 9, 9},
        {"7 and 3", {}, -1, 7, 3, true, {3, 4, 5, 6, 7}, 3, 7, 7},
        {"3 and 7", {}, -1, 3, 7, true, {3, 4, 5, 6, 7}, 3, 7, 7},
        {"-1 to 5", {}, -1, -1, 5, true, {0, 1, 2, 3, 4, 5}, 0, 5, 5},
        {"5 to past the end", {}, -1, 5, 100, true, {0, 1, 2, 3, 4, 5}, 0, 5, 5},
        {"grows a selection", {5}, -1, 7, 9, true, {5, 7, 8, 9}, 5, 9, 9},
        {"grows a stale one", {5, 20}, 20, 7, 9, true, {5, 7, 8, 9}, 5, 9, 9},
        {"deselects inside", {3, 4, 5, 6, 7}, -1, 5, 9, false, {3, 4}, 3, 4, 7},
        {"deselects all", {3, 4, 5}, -1, 0, 9, false, {}, -1, -1, -1},
        {"both -1", {4}, -1, -1, -1, true, {4}, 4, 4, 4},
    };
    for (const Case &c : cases) {
        VindralHarness h(200);
        h.core.Reset(100, 0, false);
        for (const qint64 row : c.before)
            h.core.SetSelected(row, true);
        if (c.deselect >= 0)
            h.core.SetSelected(c.deselect, false);
        h.owner.log.clear();
        h.core.SetSelectedRange(c.first, c.second, c.value);
        EXPECT_EQ(h.owner.count("Change"), 1) << c.name;
        EXPECT_EQ(h.owner.count("BeforeRefresh"), 1) << c.name;
        EXPECT_EQ(h.core.LastSelectedDataRow(), c.last) << c.name;
        EXPECT_EQ(h.core.SelCountVDL(), qint64(c.after.size())) << c.name;
        EXPECT_EQ(h.core.TopSelectedDataRow(), c.top) << c.name;
        EXPECT_EQ(h.core.BottomSelectedDataRow(), c.bottom) << c.name;
        EXPECT_EQ(h.core.SelectedRows(), c.after) << c.name;
        EXPECT_TRUE(h.nativeSelectionMirrors()) << c.name;
    }

    // Within an enclosing hold: Change, but no refresh of its own.
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    h.owner.log.clear();
    h.core.pDisableDataRefresh(true);
    h.core.SetSelectedRange(1, 2, true);
    EXPECT_EQ(h.owner.log, QStringList({"Change"}));
    h.core.pDisableDataRefresh(false);
}

TEST(VindralCore, SelectAll)
{
    VindralHarness h(400); // 20 rows
    h.core.SelectAll();
    EXPECT_TRUE(h.owner.log.isEmpty()); // no data rows

    h.core.Reset(1114112, 0, false);
    h.core.SetSelected(7, true);
    h.owner.log.clear();
    h.core.SelectAll();
    EXPECT_EQ(h.owner.log, QStringList({"Change"})); // no refresh, no row data
    EXPECT_EQ(h.core.SelCountVDL(), 1114112);
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), -1);
    EXPECT_EQ(h.core.LastSelectedDataRow(), 1114111);
    EXPECT_EQ(h.core.TopSelectedDataRow(), 0);
    EXPECT_EQ(h.core.BottomSelectedDataRow(), 1114111);
    EXPECT_EQ(h.rows.selected, std::vector<bool>(20, true));
    EXPECT_EQ(h.core.Selection().RangeCount(), 1);
    EXPECT_EQ(h.core.ListIndexVDL(), 0);

    // Everything selected already: nothing, and the anchor stays.
    h.core.SetSelected(9, false);
    h.core.SetSelected(9, true);
    h.owner.log.clear();
    h.core.SelectAll();
    EXPECT_TRUE(h.owner.log.isEmpty());

    // No room for rows: only the selection changes.
    h.rows.geometry.Height = 0;
    h.core.Reset(30, 0, false);
    h.owner.log.clear();
    h.core.SelectAll();
    EXPECT_EQ(h.owner.log, QStringList({"Change"}));
    EXPECT_EQ(h.core.SelCountVDL(), 30);
}

TEST(VindralCore, FocusIsRecordedBeforeTheOwnerHearsOfIt)
{
    VindralHarness h;
    EXPECT_FALSE(h.core.HasFocus());
    h.core.Event_GotFocus();
    EXPECT_TRUE(h.core.HasFocus());
    h.core.Event_LostFocus();
    EXPECT_FALSE(h.core.HasFocus());
    EXPECT_EQ(h.owner.log, QStringList({"GotFocus", "LostFocus"}));
}

// ---------------------------------------------------------------------------------------------
// Hit tests

TEST(VindralCore, HitTestsUseTheHeaderAsItIsLaidOut)
{
    VindralHarness h(200);
    h.rows.geometry.HasHeader = true;
    h.rows.geometry.HeaderHeight = 18;
    h.rows.geometry.HasHorizontalScrollbar = true;
    h.core.Reset(100, 0, false);
    ASSERT_EQ(h.core.VisibleRowCount(), 8);
    struct Case {
        qint64 x, y, visibleRow, header;
    };
    const Case cases[] = {
        {10, 18, 0, -1},   {10, 37, 0, -1},   {10, 158, 7, -1}, {10, 177, 7, -1},  {10, 178, -1, -1},
        {10, 184, -1, -1}, {10, 185, -1, -1}, {10, 17, -1, 0},  {10, 0, -1, 0},    {10, -1, -1, -1},
        {0, 50, 1, -1},    {300, 50, 1, -1},  {-1, 50, -1, -1}, {301, 50, -1, -1}, {250, 5, -1, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(h.core.CoordinatesToVisibleRow(c.x, c.y), c.visibleRow) << c.x << "," << c.y;
        EXPECT_EQ(h.core.CoordinatesToHeader(c.x, c.y), c.header) << c.x << "," << c.y;
    }

    // A taller header, as Qt lays it out: rows start below it, as the fitting counts them.
    h.rows.geometry.HasHorizontalScrollbar = false;
    h.rows.geometry.HeaderHeight = 25;
    h.core.RefreshData(true);
    ASSERT_EQ(h.core.VisibleRowCount(), 8); // 175 pixels: 8.75 rows
    EXPECT_EQ(h.core.CoordinatesToVisibleRow(10, 20), -1);
    EXPECT_EQ(h.core.CoordinatesToHeader(10, 24), 0);
    EXPECT_EQ(h.core.CoordinatesToVisibleRow(10, 25), 0);
    EXPECT_EQ(h.core.CoordinatesToVisibleRow(10, 184), 7);
    EXPECT_EQ(h.core.CoordinatesToVisibleRow(10, 185), -1);
    h.core.SetScrollPosition(40);
    EXPECT_EQ(h.core.CoordinatesToDataRow(10, 184), 47);
    EXPECT_EQ(h.core.CoordinatesToVirtualRow(10, 30), 40);
    EXPECT_EQ(h.core.CoordinatesToDataRow(10, 5), -1);

    // Without a header the rows begin at the top and no point is a heading.
    h.rows.geometry.HasHeader = false;
    EXPECT_EQ(h.core.CoordinatesToVisibleRow(10, 0), 0);
    EXPECT_EQ(h.core.CoordinatesToHeader(10, 0), -1);
}

TEST(VindralCore, ColumnHitTests)
{
    VindralHarness h(200);
    h.rows.geometry.Width = 120;
    h.rows.geometry.ColumnWidths = {40, 0, 60};
    struct Case {
        qint64 x, y, column;
    };
    const Case cases[] = {{-1, 5, -1}, {5, -1, -1}, {121, 5, -1}, {5, 201, -1}, {0, 5, 0},  {40, 5, 0},
                          {41, 5, 2},  {100, 5, 2}, {101, 5, 3},  {120, 5, 3},  {50, 0, 2}, {50, 200, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(h.core.CoordinatesToColumn(c.x, c.y), c.column) << c.x << "," << c.y;
    struct Local {
        qint64 column, x, local;
    };
    const Local locals[] = {{2, 41, 1}, {2, 100, 60}, {0, 37, 37}, {-1, 37, 37}, {2, 10, -30}};
    for (const Local &l : locals)
        EXPECT_EQ(h.core.pCellGlobalToLocalXCoordinate(l.column, l.x), l.local) << l.column << "," << l.x;

    h.rows.geometry.ColumnWidths.clear();
    EXPECT_EQ(h.core.CoordinatesToColumn(50, 50), 0);
    EXPECT_EQ(h.core.CoordinatesToColumn(-50, 50), -1);
}

TEST(VindralCore, PaintingOfRowsWithoutData)
{
    VindralHarness h(200); // 10 rows fit
    h.core.Reset(3, 0, false);
    EXPECT_EQ(h.core.CellPaintFor(2).Kind, VindralCore::CellPaintKind::DataRow);
    EXPECT_EQ(h.core.CellPaintFor(2).Row, 2);
    EXPECT_EQ(h.core.CellPaintFor(5).Kind, VindralCore::CellPaintKind::Empty);
    h.core.UseBlankCellBkgdPaint = true;
    EXPECT_EQ(h.core.CellPaintFor(5).Kind, VindralCore::CellPaintKind::Blank);
    EXPECT_EQ(h.core.CellPaintFor(5).Row, 5);
    EXPECT_EQ(h.core.CellPaintFor(10).Kind, VindralCore::CellPaintKind::Empty); // past the rows that fit
}
