#include "VindralFakes.h"
#include "chart/VindralCore.h"
#include "platform/Clock.h"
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

    // Past the data: nothing selected, no Change, no anchor left behind, the list goes up.
    h.owner.log.clear();
    h.core.SetListIndexVDL(false, 100);
    EXPECT_EQ(h.core.ListIndexVDL(), -1);
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), -1);
    EXPECT_EQ(h.owner.count("Change"), 0);
    EXPECT_EQ(h.core.ScrollPosition(), 0);
    // So a Shift press afterwards selects its own row, not a range to the end of the data.
    h.core.Event_MouseDown(50, 6 * 20 + 10, true, false, false); // the middle of row 6
    h.core.Event_MouseUp(50, 6 * 20 + 10, true, false);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({6}));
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

// =============================================================================================
// Keyboard, mouse, sorting and cell editing

namespace
{
// A fake clock standing at a whole number of ticks (half a tick in, so no reading rounds down).
struct TickClock {
    Clock::FakeClock clock;
    explicit TickClock(long long ticks = 1000) { set(ticks); }
    void set(long long ticks) { clock.SetMicroseconds((double(ticks) + 0.5) * 1e6 / 60.0); }
    void advance(long long ticks) { clock.AdvanceTicks(ticks); }
};

// The y of the middle of visible row w (rows of 20 pixels, no header).
qint64 rowY(qint64 w)
{
    return w * 20 + 10;
}

// A press and its release at the same point.
void click(VindralHarness &h, qint64 x, qint64 y, bool shift = false, bool control = false)
{
    h.core.Event_MouseDown(x, y, shift, control, false);
    h.core.Event_MouseUp(x, y, shift, control);
}

// Sorts by column 0 with the given keys (one per data row) in the given direction.
void sortBy(VindralHarness &h, const QStringList &keys, qint64 direction = 1)
{
    h.owner.onSortData = [keys](qint64 row, qint64, QString &key) { key = keys.value(row); };
    h.rows.directions[0] = direction;
    h.core.Event_SortColumn(0);
}

std::vector<qint64> virtualOrder(const VindralCore &core)
{
    std::vector<qint64> order;
    for (qint64 v = 0; v < core.ListCountVDL(); ++v)
        order.push_back(core.VirtualRowToDataRow(v));
    return order;
}
} // namespace

TEST(VindralCore, KeyboardTable)
{
    struct Case {
        const char *name;
        qint64 count, position;
        std::vector<qint64> selected;
        char16_t key;
        bool shift, control;
        qint64 positionAfter;
        std::vector<qint64> selectedAfter;
        int beeps;
    };
    const char16_t home = 1, end = 4, pageUp = 11, pageDown = 12, up = 30, down = 31;
    const Case cases[] = {
        {"Home", 100, 40, {}, home, false, false, 0, {}, 0},
        {"End", 100, 40, {}, end, false, false, 90, {}, 0},
        {"End, all rows fit", 5, 0, {}, end, false, false, 0, {}, 0},
        {"Page Up", 100, 40, {}, pageUp, false, false, 31, {}, 0},
        {"Page Down", 100, 40, {}, pageDown, false, false, 49, {}, 0},
        {"Page Down keeps the selection", 100, 40, {45}, pageDown, false, false, 49, {45}, 0},
        {"Up, nothing selected", 100, 40, {}, up, false, false, 40, {}, 1},
        {"Up", 100, 40, {45}, up, false, false, 40, {44}, 0},
        {"Up off the top row", 100, 40, {40}, up, false, false, 39, {39}, 0},
        {"Up at the first row", 100, 0, {0}, up, false, false, 0, {0}, 1},
        {"Up with Shift", 100, 40, {45, 46}, up, true, false, 40, {44, 45, 46}, 0},
        {"Down, nothing selected", 100, 40, {}, down, false, false, 0, {0}, 0},
        {"Down with Shift, nothing selected", 100, 40, {}, down, true, false, 0, {0}, 0},
        {"Down", 100, 40, {45}, down, false, false, 40, {46}, 0},
        {"Down onto the last row shown", 100, 40, {48}, down, false, false, 41, {49}, 0},
        {"Down below the view", 100, 40, {49}, down, false, false, 42, {50}, 0},
        {"Down with Control", 100, 40, {45}, down, false, true, 40, {45, 46}, 0},
        {"Down at the last row", 100, 90, {99}, down, false, false, 90, {99}, 1},
        {"Down far out of view", 1000, 0, {500}, down, false, false, 501, {501}, 0},
        {"Down with Shift far out of view", 1000, 0, {500}, down, true, false, 2, {500, 501}, 0},
    };
    for (const Case &c : cases) {
        VindralHarness h(200); // 10 rows
        h.core.Reset(c.count, c.position, false);
        for (const qint64 row : c.selected)
            h.core.SetSelected(row, true);
        h.owner.log.clear();
        const bool handled = h.core.Event_KeyDown(QString(QChar(c.key)), c.shift, c.control);
        EXPECT_TRUE(handled) << c.name;
        EXPECT_EQ(h.core.ScrollPosition(), c.positionAfter) << c.name;
        EXPECT_EQ(h.core.SelectedRows(), c.selectedAfter) << c.name;
        EXPECT_EQ(h.rows.beeps, c.beeps) << c.name;
        // One key, one refresh, however often it scrolled and selected.
        EXPECT_EQ(h.owner.count("BeforeRefresh"), 1) << c.name;
        EXPECT_EQ(h.owner.count("Change"), c.selectedAfter == c.selected ? 0 : 1) << c.name;
        EXPECT_TRUE(h.rowsShowTheirDataRows()) << c.name;
        if (c.selectedAfter.size() > c.selected.size() && !c.selected.empty()) {
            EXPECT_EQ(h.core.SelectionAnchorDataRow(),
                      c.selectedAfter == std::vector<qint64>({44, 45, 46}) ? 44 : c.selectedAfter.back())
                << c.name;
        }
    }

    // Shift+Down three times from one row, then Shift+Up: five rows, nothing deselected.
    VindralHarness h(200);
    h.core.Reset(100, 40, false);
    h.core.SetListIndexVDL(false, 45);
    for (int i = 0; i < 3; ++i)
        h.core.Event_KeyDown(QString(QChar(down)), true, false);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({45, 46, 47, 48}));
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), 48);
    h.core.Event_KeyDown(QString(QChar(up)), true, false);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({44, 45, 46, 47, 48}));

    // Another key: not handled, yet one refresh. The owner's key: nothing at all.
    h.owner.log.clear();
    EXPECT_FALSE(h.core.Event_KeyDown("a", false, false));
    EXPECT_EQ(h.owner.log.count("BeforeRefresh"), 1);
    h.owner.onKeyDown = [](const QString &) { return true; };
    h.owner.log.clear();
    EXPECT_TRUE(h.core.Event_KeyDown(QString(QChar(down)), false, false));
    EXPECT_TRUE(h.owner.log.isEmpty());
    EXPECT_EQ(h.core.SelCountVDL(), 5);

    // No data rows: not handled and nothing refreshed.
    h.owner.onKeyDown = nullptr;
    h.core.Reset(0, 0, false);
    h.owner.log.clear();
    EXPECT_FALSE(h.core.Event_KeyDown(QString(QChar(down)), false, false));
    EXPECT_TRUE(h.owner.log.isEmpty());
}

TEST(VindralCore, PressTable)
{
    TickClock ticks;
    struct Case {
        const char *name;
        std::vector<qint64> selected;
        qint64 anchor;
        qint64 selectionType;
        qint64 row; // visible row pressed (position 0: data row too)
        bool shift, control;
        std::vector<qint64> after;
        qint64 anchorAfter;
        bool selectDuring;
        int changesAtPress;
    };
    const Case cases[] = {
        {"plain press", {2, 4}, 2, 1, 3, false, false, {3}, 3, true, 0},
        {"Control on one of several", {2, 3, 4}, 2, 1, 3, false, true, {2, 4}, 2, false, 0},
        {"Control on the only one", {3}, 3, 1, 3, false, true, {}, -1, false, 0},
        {"Control on an unselected row", {2}, 2, 1, 5, false, true, {2, 5}, 5, true, 0},
        {"Shift from the anchor", {5}, 5, 1, 9, true, false, {5, 6, 7, 8, 9}, 9, true, 1},
        {"Shift up from the anchor", {5}, 5, 1, 2, true, false, {2, 3, 4, 5}, 2, true, 1},
        {"Shift on a selected row", {4, 5, 6, 7}, 5, 1, 7, true, false, {4}, 5, false, 1},
        {"Shift on the anchor's range", {5, 6, 7}, 5, 1, 7, true, false, {}, -1, false, 1},
        {"Shift without an anchor", {}, -1, 1, 6, true, false, {6}, 6, true, 0},
        {"Shift with Control", {5}, 5, 1, 8, true, true, {5, 6, 7, 8}, 8, true, 1},
        {"single selection ignores the keys", {5}, 5, 0, 8, true, true, {8}, 8, true, 0},
    };
    for (const Case &c : cases) {
        VindralHarness h(200);
        h.rows.selectionType = c.selectionType;
        h.core.Reset(100, 0, false);
        // The anchor first (selecting a list of rows makes its first row the anchor), then the rest.
        if (c.anchor >= 0)
            h.core.SetSelectedRows(true, {c.anchor});
        for (const qint64 row : c.selected)
            h.core.SetSelected(row, true);
        ASSERT_EQ(h.core.SelectionAnchorDataRow(), c.anchor) << c.name;
        h.owner.log.clear();
        const auto answer = h.core.Event_MouseDown(50, rowY(c.row), c.shift, c.control, false);
        EXPECT_EQ(answer, VindralCore::PressAnswer::Handled) << c.name;
        EXPECT_EQ(h.owner.count("Change"), c.changesAtPress) << c.name;
        EXPECT_EQ(h.core.SelectedRows(), c.after) << c.name;
        EXPECT_EQ(h.core.SelectDuringMouseEvent(), c.selectDuring) << c.name;
        EXPECT_TRUE(h.core.HandleMouseEvents() && h.core.ExpectingMouseUp()) << c.name;
        EXPECT_EQ(h.rows.focusTaken, 1) << c.name;
        h.core.Event_MouseUp(50, rowY(c.row), c.shift, c.control);
        EXPECT_EQ(h.owner.count("Change"), c.changesAtPress + 1) << c.name;
        EXPECT_TRUE(h.nativeSelectionMirrors()) << c.name;
        if (c.anchorAfter >= 0 || c.after.empty()) {
            EXPECT_EQ(h.core.SelectionAnchorDataRow(), c.anchorAfter) << c.name;
        }
    }
}

TEST(VindralCore, PressesLeftToTheTable)
{
    TickClock ticks;
    VindralHarness h(200);
    h.rows.geometry.Width = 400; // room right of the last column
    h.core.Reset(5, 0, false);   // 5 rows where 10 fit: rows end at y 100

    // Less than a row below the last row acts on it; farther down clears the selection.
    h.core.Event_MouseDown(50, 110, false, false, false);
    h.core.Event_MouseUp(50, 110, false, false);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({4}));
    ticks.advance(100);
    h.owner.log.clear();
    EXPECT_EQ(h.core.Event_MouseDown(50, 125, false, false, false), VindralCore::PressAnswer::Handled);
    EXPECT_EQ(h.core.SelCountVDL(), 0);
    EXPECT_FALSE(h.core.ExpectingMouseUp());
    h.core.Event_MouseUp(50, 125, false, false);
    EXPECT_EQ(h.owner.count("Change"), 1);

    // A press right of the last column is one on the last column.
    h.owner.log.clear();
    h.core.Event_MouseDown(350, rowY(1), false, false, false);
    EXPECT_EQ(h.owner.entries("CellClick"), QStringList({"CellClick 1 2"}));
    h.core.Event_MouseUp(350, rowY(1), false, false);

    // A contextual click changes nothing.
    EXPECT_EQ(h.core.Event_MouseDown(50, rowY(3), false, false, true), VindralCore::PressAnswer::Native);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({1}));

    // The check box of a check-box cell: 5 to 20 pixels into the cell.
    h.rows.columnTypes[1] = 2;
    for (const qint64 x : {104, 105, 120, 121}) {
        ticks.advance(100);
        const auto answer = h.core.Event_MouseDown(x, rowY(2), false, false, false);
        h.core.Event_MouseUp(x, rowY(2), false, false);
        const bool inBox = x >= 105 && x <= 120;
        EXPECT_EQ(answer, inBox ? VindralCore::PressAnswer::Native : VindralCore::PressAnswer::Handled) << x;
    }

    // An editable cell of the only selected row: the table edits it once 30 ticks have passed.
    h.rows.cellTypes[{3, 0}] = 3;
    ticks.advance(100);
    click(h, 50, rowY(3));
    ASSERT_EQ(h.core.SelectedRows(), std::vector<qint64>({3}));
    ticks.advance(29);
    EXPECT_EQ(h.core.Event_MouseDown(50, rowY(3), false, false, false), VindralCore::PressAnswer::Handled);
    h.core.Event_MouseUp(50, rowY(3) + 20, false, false); // another row: no double click
    ticks.advance(30);
    EXPECT_EQ(h.core.Event_MouseDown(50, rowY(3), false, false, false), VindralCore::PressAnswer::NativeEdit);
    EXPECT_EQ(h.core.ThisClickedVisibleRow(), 3);
    EXPECT_FALSE(h.core.HandleMouseEvents());

    // A list whose rows may be dragged leaves plain presses to the table, not Shift or Control.
    h.rows.dragging = true;
    EXPECT_EQ(h.core.Event_MouseDown(50, rowY(1), false, false, false), VindralCore::PressAnswer::Native);
    EXPECT_EQ(h.core.ThisClickedVisibleRow(), 1);
    EXPECT_EQ(h.core.Event_MouseDown(50, rowY(1), true, false, false), VindralCore::PressAnswer::Handled);
    h.core.Event_MouseUp(50, rowY(1), true, false);
    h.rows.dragging = false;

    // A header and a horizontal scroll bar are the table's.
    h.rows.geometry.HasHeader = true;
    h.rows.geometry.HeaderHeight = 22;
    h.rows.geometry.HasHorizontalScrollbar = true;
    EXPECT_EQ(h.core.Event_MouseDown(50, 10, false, false, false), VindralCore::PressAnswer::Native);
    EXPECT_TRUE(h.core.ThisClickInHeader());
    EXPECT_EQ(h.core.ThisClickedVisibleRow(), -1);
    EXPECT_EQ(h.core.Event_MouseDown(50, 200 - 16, false, false, false), VindralCore::PressAnswer::Native);
    EXPECT_FALSE(h.core.ThisClickInHeader());
}

TEST(VindralCore, TheOwnerCanTakeAPress)
{
    TickClock ticks;
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    click(h, 50, rowY(2));

    // CellClick taken: the selection stays and the release raises nothing.
    h.owner.onCellClick = [](qint64, qint64, qint64, qint64) { return true; };
    h.owner.log.clear();
    EXPECT_EQ(h.core.Event_MouseDown(50, rowY(5), false, false, false), VindralCore::PressAnswer::Handled);
    h.core.Event_MouseUp(50, rowY(5), false, false);
    EXPECT_EQ(h.owner.log, QStringList({"CellClick 5 0"}));
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({2}));
    h.owner.onCellClick = nullptr;

    // MouseDown taken: drags and the release go to the owner, nothing else happens.
    h.owner.onMouseDown = [](qint64, qint64) { return true; };
    h.owner.log.clear();
    EXPECT_EQ(h.core.Event_MouseDown(50, rowY(6), false, false, false), VindralCore::PressAnswer::Handled);
    h.core.Event_MouseDrag(50, rowY(7), false, false);
    h.core.Event_MouseUp(50, rowY(7), false, false);
    EXPECT_EQ(h.owner.log, QStringList({"MouseDrag 50 150", "MouseUp 50 150"}));
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({2}));
    h.owner.onMouseDown = nullptr;

    // A release that never came is processed at the next press, where that press is.
    h.owner.log.clear();
    h.core.Event_MouseDown(50, rowY(4), false, false, false);
    ticks.advance(100);
    h.core.Event_MouseDown(50, rowY(8), false, false, false);
    EXPECT_EQ(h.owner.count("Change"), 1);
    h.core.Event_MouseUp(50, rowY(8), false, false);
}

TEST(VindralCore, DoubleClickTiming)
{
    struct Case {
        const char *name;
        qint64 ticksApart, dx, dy, secondRow;
        bool controlAtSecond;
        bool doubleClick;
    };
    const Case cases[] = {
        {"29 ticks, 9 pixels", 29, 9, 9, 2, false, true},
        {"9 pixels the other way", 29, -9, -9, 2, false, true},
        {"30 ticks", 30, 0, 0, 2, false, false},
        {"10 pixels across", 5, 10, 0, 2, false, false},
        {"10 pixels down", 5, 0, 10, 2, false, false},
        {"another row", 5, 0, 0, 3, false, false},
        {"Control at the second", 5, 0, 0, 2, true, false},
    };
    for (const Case &c : cases) {
        TickClock ticks;
        VindralHarness h(200);
        h.core.Reset(100, 0, false);
        click(h, 50, rowY(2));
        ticks.advance(c.ticksApart);
        h.owner.log.clear();
        const qint64 x = 50 + c.dx;
        const qint64 y = rowY(c.secondRow) + (c.secondRow == 2 ? c.dy : 0);
        click(h, x, y, false, c.controlAtSecond);
        const QString expected = c.doubleClick ? QStringLiteral("DoubleClick %1 %2").arg(x).arg(y) : "Change";
        EXPECT_EQ(h.owner.log.filter(QRegularExpression("^(Change|DoubleClick)")), QStringList({expected}))
            << c.name;
    }

    // A third quick click is a click again, a fourth a double click.
    TickClock ticks;
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    h.owner.log.clear();
    for (int i = 0; i < 4; ++i) {
        click(h, 50, rowY(1));
        ticks.advance(5);
    }
    EXPECT_EQ(h.owner.log.filter(QRegularExpression("^(Change|DoubleClick)")),
              QStringList({"Change", "DoubleClick 50 30", "Change", "DoubleClick 50 30"}));

    // Twice below the rows: both releases on no row make a double click.
    h.core.Reset(3, 0, false);
    ticks.advance(100);
    h.owner.log.clear();
    click(h, 50, 150);
    ticks.advance(3);
    click(h, 50, 150);
    EXPECT_EQ(h.owner.log.filter(QRegularExpression("^(Change|DoubleClick)")),
              QStringList({"Change", "DoubleClick 50 150"}));

    // An owner whose Change takes time: the 30 ticks count from when it returned.
    h.core.Reset(100, 0, false);
    ticks.advance(100);
    h.owner.onChange = [&] { ticks.advance(40); };
    h.owner.log.clear();
    click(h, 50, rowY(1));
    ticks.advance(29);
    click(h, 50, rowY(1));
    EXPECT_EQ(h.owner.log.filter(QRegularExpression("^(Change|DoubleClick)")),
              QStringList({"Change", "DoubleClick 50 30"}));
}

TEST(VindralCore, FirstReleaseIsComparedWithRowZeroAtTimeZero)
{
    TickClock ticks(0);
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    ticks.advance(5);
    click(h, 5, 5);
    EXPECT_EQ(h.owner.log.last(), "DoubleClick 5 5");
}

TEST(VindralCore, DragSelectionAndEdgeScrolling)
{
    struct Case {
        const char *name;
        qint64 position, pressRow, dragY, dragX;
        qint64 positionAfter;
        std::vector<qint64> selectedAfter;
    };
    const Case cases[] = {
        {"1 above", 50, 3, -1, 50, 49, {49, 50, 51, 52, 53}},
        {"9 above", 50, 3, -9, 50, 49, {49, 50, 51, 52, 53}},
        {"10 above", 50, 3, -10, 50, 48, {48, 49, 50, 51, 52, 53}},
        {"20 above", 50, 3, -20, 50, 47, {47, 48, 49, 50, 51, 52, 53}},
        {"30 above: a page", 50, 3, -30, 50, 41, {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53}},
        {"1 below", 50, 3, 201, 50, 51, {53, 54, 55, 56, 57, 58, 59, 60}},
        {"29 below", 50, 3, 229, 50, 53, {53, 54, 55, 56, 57, 58, 59, 60, 61, 62}},
        {"y 0 is inside", 50, 3, 0, 50, 50, {50, 51, 52, 53}},
        {"y height is inside", 50, 3, 200, 50, 50, {53}},
        {"above the first row of the data", 0, 3, -5, 50, 0, {0, 1, 2, 3}},
        {"beside the list", 50, 3, rowY(6), -5, 50, {53}},
        {"across rows in one step", 0, 3, rowY(9), 50, 0, {3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        VindralHarness h(200);
        h.core.Reset(1000, c.position, false);
        h.core.Event_MouseDown(50, rowY(c.pressRow), false, false, false);
        h.owner.log.clear();
        h.core.Event_MouseDrag(c.dragX, c.dragY, false, false);
        EXPECT_EQ(h.core.ScrollPosition(), c.positionAfter) << c.name;
        EXPECT_EQ(h.core.SelectedRows(), c.selectedAfter) << c.name;
        EXPECT_LE(h.owner.count("Change"), 1) << c.name;
        EXPECT_TRUE(h.nativeSelectionMirrors()) << c.name;
        if (c.selectedAfter.size() > 1) {
            EXPECT_EQ(h.core.SelectionAnchorDataRow(), c.selectedAfter.front() == c.position + c.pressRow
                                                           ? c.selectedAfter.back()
                                                           : c.selectedAfter.front())
                << c.name;
        }
    }

    // Back over rows the drag selected: nothing changes, the anchor stays.
    VindralHarness h(200);
    h.core.Reset(1000, 0, false);
    h.core.Event_MouseDown(50, rowY(2), false, false, false);
    h.core.Event_MouseDrag(50, rowY(6), false, false);
    h.owner.log.clear();
    h.core.Event_MouseDrag(50, rowY(4), false, false);
    EXPECT_TRUE(h.owner.log.isEmpty());
    EXPECT_EQ(h.core.SelectionAnchorDataRow(), 6);
    h.core.Event_MouseUp(50, rowY(4), false, false);

    // Control-press on a selected row, then a drag inside: each row passed over is deselected
    // alone; outside the list with Control the drag sets ranges again.
    h.core.SetSelectedRange(0, 9, true);
    h.core.Event_MouseDown(50, rowY(5), false, true, false);
    EXPECT_FALSE(h.core.SelectDuringMouseEvent());
    h.core.Event_MouseDrag(50, rowY(7), false, true);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({0, 1, 2, 3, 4, 6, 8, 9}));
    h.core.Event_MouseDrag(50, -5, false, true);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({8, 9}));
    h.core.Event_MouseUp(50, -5, false, true);

    // Single selection: the row under the pointer alone, no Change while dragging.
    h.rows.selectionType = 0;
    h.core.Event_MouseDown(50, rowY(1), false, false, false);
    h.owner.log.clear();
    h.core.Event_MouseDrag(50, rowY(4), false, false);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({4}));
    EXPECT_EQ(h.owner.count("Change"), 0);
    h.core.Event_MouseUp(50, rowY(4), false, false);

    // While a cell is edited the drag does not scroll, but the first row shown takes the state.
    h.rows.selectionType = 1;
    h.core.SetScrollPosition(50);
    h.core.Event_MouseDown(50, rowY(3), false, false, false);
    h.core.pEditingCell(true);
    h.core.Event_MouseDrag(50, -40, false, false);
    EXPECT_EQ(h.core.ScrollPosition(), 50);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({50, 51, 52, 53}));
    h.core.pEditingCell(false);
    h.core.Event_MouseUp(50, -40, false, false);

    // Five rows shown: a page is four rows; one row shown: no move at all.
    VindralHarness five(100);
    five.core.Reset(1000, 500, false);
    five.core.Event_MouseDown(50, rowY(2), false, false, false);
    five.core.Event_MouseDrag(50, -50, false, false);
    EXPECT_EQ(five.core.ScrollPosition(), 496);
    VindralHarness one(20);
    one.core.Reset(1000, 500, false);
    one.core.Event_MouseDown(50, rowY(0), false, false, false);
    one.core.Event_MouseDrag(50, -50, false, false);
    EXPECT_EQ(one.core.ScrollPosition(), 500);

    // A press below the rows, then a drag into them from virtual row -1.
    VindralHarness below(200);
    below.core.Reset(5, 0, false);
    below.core.Event_MouseDown(50, rowY(2), false, false, false); // state True
    below.core.Event_MouseUp(50, rowY(2), false, false);
    below.core.Event_MouseDown(50, 180, false, false, false);
    EXPECT_EQ(below.core.SelectionAnchorDataRow(), -1);
    below.core.Event_MouseDrag(50, rowY(3), false, false);
    EXPECT_EQ(below.core.SelectedRows(), std::vector<qint64>({0, 1, 2, 3}));
}

TEST(VindralCore, WheelRules)
{
    VindralHarness h(200);
    h.core.Reset(100, 0, false);
    struct Case {
        qint64 deltaY, positionAfter;
    };
    const Case cases[] = {{3, 3}, {-5, 0}, {-1, 0}, {200, 90}, {1, 90}, {-2, 88}};
    for (const Case &c : cases) {
        EXPECT_TRUE(h.core.Event_MouseWheel(10, 10, 0, c.deltaY));
        EXPECT_EQ(h.core.ScrollPosition(), c.positionAfter) << c.deltaY;
    }
    // Horizontally only with a horizontal scroll bar, never below 0.
    h.core.Event_MouseWheel(10, 10, 40, 0);
    EXPECT_EQ(h.rows.scrollX, 0);
    h.rows.geometry.HasHorizontalScrollbar = true;
    h.core.Event_MouseWheel(10, 10, 40, 0);
    h.core.Event_MouseWheel(10, 10, 40, 0);
    EXPECT_EQ(h.rows.scrollX, 80);
    h.core.Event_MouseWheel(10, 10, -500, 0);
    EXPECT_EQ(h.rows.scrollX, 0);
    // The owner's wheel: nothing moves.
    h.owner.onWheel = [](qint64, qint64, qint64, qint64) { return true; };
    h.core.Event_MouseWheel(10, 10, 40, 5);
    EXPECT_EQ(h.core.ScrollPosition(), 88);
    EXPECT_EQ(h.rows.scrollX, 0);
}

// ---------------------------------------------------------------------------------------------
// Sorting

TEST(VindralCore, SortingByKeys)
{
    struct Case {
        const char *name;
        QStringList keys;
        qint64 direction;
        std::vector<qint64> order;
    };
    const Case cases[] = {
        {"ascending", {"b", "a", "c"}, 1, {1, 0, 2}},
        {"descending", {"b", "a", "c"}, -1, {2, 0, 1}},
        {"empty key first", {"b", "", "a"}, 1, {1, 2, 0}},
        {"empty key last", {"b", "", "a"}, -1, {0, 2, 1}},
        {"code points, not UTF-16 units",
         {QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD"), QStringLiteral("a")},
         1,
         {2, 1, 0}},
        {"equal keys kept ascending", {"x", "x", "x"}, 1, {0, 1, 2}},
        {"equal keys reversed descending", {"x", "x", "x"}, -1, {2, 1, 0}},
    };
    for (const Case &c : cases) {
        VindralHarness h(200);
        h.core.Reset(c.keys.size(), 0, false);
        h.owner.log.clear();
        sortBy(h, c.keys, c.direction);
        EXPECT_EQ(virtualOrder(h.core), c.order) << c.name;
        for (qint64 d = 0; d < h.core.ListCountVDL(); ++d)
            EXPECT_EQ(h.core.VirtualRowToDataRow(h.core.DataRowToVirtualRow(d)), d) << c.name;
        EXPECT_EQ(h.owner.entries("SortColumn|AfterSortColumn"),
                  QStringList({"SortColumn 0", "AfterSortColumn 0"}))
            << c.name;
        EXPECT_EQ(h.owner.count("BeforeRefresh"), 1) << c.name;
        EXPECT_TRUE(h.rowsShowTheirDataRows()) << c.name;
    }

    // The sorted example of the row spaces: rows shown in the order 2, 0, 1.
    VindralHarness h(40); // 2 rows
    h.core.Reset(3, 0, false);
    sortBy(h, {"b", "c", "a"});
    EXPECT_EQ(h.core.DataRowToVirtualRow(0), 1);
    EXPECT_EQ(h.core.VirtualRowToDataRow(0), 2);
    h.core.SetScrollPosition(1);
    EXPECT_EQ(h.core.DataRowToVisibleRow(0), 0);
    EXPECT_EQ(h.core.DataRowToVisibleRow(1), 1);
    EXPECT_EQ(h.core.DataRowToVisibleRow(2), -1);

    // The other direction: the keys are asked for again and the order turned round, unsorted.
    int keysAsked = 0;
    h.owner.onSortData = [&keysAsked](qint64 row, qint64, QString &key) {
        ++keysAsked;
        key = QStringList({"b", "c", "a"}).value(row);
    };
    h.rows.directions[0] = -1;
    h.core.Event_SortColumn(0);
    EXPECT_EQ(keysAsked, 3);
    EXPECT_EQ(virtualOrder(h.core), std::vector<qint64>({1, 0, 2}));

    // Column -1: data order, no keys.
    keysAsked = 0;
    h.core.Event_SortColumn(-1);
    EXPECT_EQ(keysAsked, 0);
    EXPECT_EQ(virtualOrder(h.core), std::vector<qint64>({0, 1, 2}));
}

TEST(VindralCore, SortingTheSameKeysTwiceGivesTheSameOrder)
{
    VindralHarness h(200);
    QStringList keys;
    for (int i = 0; i < 200; ++i)
        keys << QString::number(i % 7);
    h.core.Reset(keys.size(), 0, false);
    sortBy(h, keys);
    const std::vector<qint64> first = virtualOrder(h.core);
    h.core.Event_SortColumn(-1);
    sortBy(h, keys);
    EXPECT_EQ(virtualOrder(h.core), first);
    for (size_t v = 1; v < first.size(); ++v)
        EXPECT_LE(keys[int(first[v - 1])], keys[int(first[v])]);

    // The case-insensitive sort starts from data order and keeps it for equal keys.
    h.core.Reset(4, 0, false);
    h.core.UseAltCaseInsensitiveSort = true;
    sortBy(h, {"b", "A", "a", "C"});
    EXPECT_EQ(virtualOrder(h.core), std::vector<qint64>({1, 2, 0, 3}));
}

TEST(VindralCore, SortKeepsTheSelectionAndTheView)
{
    QStringList keys; // reverses the data order
    for (int i = 0; i < 1000; ++i)
        keys << QStringLiteral("%1").arg(999 - i, 4, 10, QChar('0'));
    struct Case {
        const char *name;
        std::vector<qint64> selected;
        qint64 position, positionAfter;
    };
    const Case cases[] = {
        {"nothing selected: the top", {}, 500, 0},
        {"one row staying in view", {504}, 495, 495}, // virtual row 495 in the new order
        {"one row moved away: centred", {300}, 0, 699 - 4},
        {"several, the first far away", {300, 301}, 0, 698},
    };
    for (const Case &c : cases) {
        VindralHarness h(200); // 10 rows
        h.core.Reset(1000, c.position, false, c.selected);
        h.core.SetScrollPosition(c.position);
        sortBy(h, keys);
        EXPECT_EQ(h.core.ScrollPosition(), c.positionAfter) << c.name;
        std::vector<qint64> selected = h.core.SelectedRows();
        std::sort(selected.begin(), selected.end());
        std::vector<qint64> expected = c.selected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected) << c.name;
        EXPECT_TRUE(h.nativeSelectionMirrors()) << c.name;
        if (!expected.empty()) {
            EXPECT_EQ(h.core.ListIndexVDL(), expected.back()) << c.name;
        } // first in the new order
    }
}

TEST(VindralCore, SortedSelectionFollowsTheDisplayOrder)
{
    VindralHarness h(200);
    h.core.Reset(12, 0, false);
    // Virtual rows: data 9 first, data 2 at 4, data 5 at 10.
    QStringList keys = {"02", "03", "05", "06", "07", "11", "08", "09", "10", "01", "12", "04"};
    sortBy(h, keys);
    ASSERT_EQ(h.core.DataRowToVirtualRow(9), 0);
    ASSERT_EQ(h.core.DataRowToVirtualRow(2), 4);
    ASSERT_EQ(h.core.DataRowToVirtualRow(5), 10);
    for (const qint64 row : {2, 5, 9})
        h.core.SetSelected(row, true);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({9, 2, 5}));
    EXPECT_EQ(h.core.TopSelectedDataRow(), 9);
    EXPECT_EQ(h.core.BottomSelectedDataRow(), 5);

    // A range covers virtual rows, not data row numbers.
    h.core.SetListIndexVDL(true, -1);
    h.core.SetSelectedRange(9, 2, true); // virtual rows 0 to 4
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({9, 0, 1, 11, 2}));

    // Select All: top and bottom are the first and last in display order.
    h.core.SelectAll();
    EXPECT_EQ(h.core.TopSelectedDataRow(), 9);
    EXPECT_EQ(h.core.BottomSelectedDataRow(), h.core.VirtualRowToDataRow(11));
    EXPECT_EQ(h.core.LastSelectedDataRow(), 11);
    // A deselection: worked out again over most rows selected.
    h.core.SetSelected(9, false);
    EXPECT_EQ(h.core.ListIndexVDL(), 0);
    EXPECT_EQ(h.core.SelCountVDL(), 11);

    // The rows on screen are asked for in data-row order.
    h.core.SetScrollPosition(0);
    h.owner.log.clear();
    h.core.RefreshData(false);
    QStringList asked = h.owner.entries("Request");
    QStringList sorted = asked;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.mid(8).toInt() < b.mid(8).toInt(); });
    EXPECT_TRUE(asked == sorted || asked == QStringList(sorted.rbegin(), sorted.rend()));
    EXPECT_TRUE(h.rowsShowTheirDataRows());

    // Reset returns to data order.
    h.core.Reset(12, 0, true);
    EXPECT_FALSE(h.core.UseInternalSorting());
    EXPECT_EQ(h.core.DataRowToVirtualRow(9), 9);
}

TEST(VindralCore, SortGuards)
{
    VindralHarness h(200);
    // No data rows: SortColumn only.
    EXPECT_TRUE(h.core.Event_SortColumn(0));
    EXPECT_EQ(h.owner.log, QStringList({"SortColumn 0"}));

    // The owner takes the sort: nothing changes.
    h.core.Reset(10, 0, false);
    h.owner.onSortColumn = [](qint64) { return true; };
    h.owner.log.clear();
    EXPECT_TRUE(h.core.Event_SortColumn(0));
    EXPECT_EQ(h.owner.log, QStringList({"SortColumn 0"}));
    EXPECT_FALSE(h.core.UseInternalSorting());
    h.owner.onSortColumn = nullptr;

    // A sort asked for during a sort, and a Reset during a sort, sort nothing more.
    int nested = 0;
    h.rows.heading = 0;
    h.owner.onSortData = [&](qint64 row, qint64, QString &key) {
        key = QString::number(9 - row);
        if (row == 0) {
            ++nested;
            EXPECT_TRUE(h.core.Event_SortColumn(1));
        }
    };
    h.owner.log.clear();
    h.core.Event_SortColumn(0);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(h.owner.entries("SortColumn"), QStringList({"SortColumn 0"}));
    EXPECT_EQ(h.core.VirtualRowToDataRow(0), 9);

    // The owner loads a new data set while it gives its keys: that set stands.
    h.owner.onSortData = [&](qint64 row, qint64, QString &key) {
        key = QString::number(row);
        if (row == 3)
            h.core.Reset(4, 0, true);
    };
    h.core.Event_SortColumn(0);
    EXPECT_EQ(h.core.ListCountVDL(), 4);
    EXPECT_FALSE(h.core.Sorting());
    EXPECT_EQ(h.core.DataRowToVirtualRow(3), 3);

    // A key request that throws leaves no sort running.
    h.owner.onSortData = [](qint64, qint64, QString &) { throw RuntimeException(QStringLiteral("keys")); };
    EXPECT_THROW(h.core.Event_SortColumn(0), RuntimeException);
    EXPECT_FALSE(h.core.Sorting());
    EXPECT_FALSE(h.core.pDisableDataRefresh());
}

TEST(VindralCore, HeaderPresses)
{
    VindralHarness h(200);
    h.core.Reset(3, 0, false);
    h.owner.onSortData = [](qint64 row, qint64 column, QString &key) {
        key = column == 0 ? QStringList({"b", "a", "c"}).value(row) : QString::number(row);
    };

    // The owner's press: nothing sorts.
    h.owner.onHeaderPressed = [](qint64) { return true; };
    EXPECT_TRUE(h.core.Event_HeaderPressed(0, false));
    EXPECT_EQ(h.rows.heading, -1);
    EXPECT_EQ(h.rows.ColumnSortDirection(0), 0);
    h.owner.onHeaderPressed = nullptr;

    // A plain press sorts ascending; the header's own turn makes the next press descending.
    h.owner.log.clear();
    EXPECT_TRUE(h.core.Event_HeaderPressed(0, false, true));
    EXPECT_EQ(h.rows.heading, 0);
    EXPECT_EQ(h.rows.ColumnSortDirection(0), 1);
    EXPECT_EQ(virtualOrder(h.core), std::vector<qint64>({1, 0, 2}));
    EXPECT_EQ(h.owner.count("BeforeRefresh"), 1);
    h.core.Event_HeaderPressed(0, false, true);
    EXPECT_EQ(h.rows.ColumnSortDirection(0), -1);
    EXPECT_EQ(virtualOrder(h.core), std::vector<qint64>({2, 0, 1}));
    // Without the header's turn a press keeps the direction.
    h.core.Event_HeaderPressed(0, false, false);
    EXPECT_EQ(h.rows.ColumnSortDirection(0), -1);

    // Shift: no sort column, data order.
    h.core.Event_HeaderPressed(2, true, true);
    EXPECT_EQ(h.rows.heading, -1);
    EXPECT_EQ(h.rows.ColumnSortDirection(0), 0);
    EXPECT_EQ(virtualOrder(h.core), std::vector<qint64>({0, 1, 2}));

    // Reset sorts again by the heading column.
    h.core.Event_HeaderPressed(0, false, true);
    h.owner.log.clear();
    h.core.Reset(3, 0, false);
    EXPECT_EQ(virtualOrder(h.core), std::vector<qint64>({1, 0, 2}));
    EXPECT_EQ(h.owner.entries("AfterSortColumn"), QStringList({"AfterSortColumn 0"}));
}

// ---------------------------------------------------------------------------------------------
// Row drag and cell editing

TEST(VindralCore, RowDragTakesTheSelectionOrTheClickedRow)
{
    VindralHarness h(200);
    h.rows.dragging = true;
    h.core.Reset(1000, 500, false);
    h.core.SetSelectedRange(501, 503, true);

    // A press on a selected row, left to the table: the whole selection is dragged.
    h.core.Event_MouseDown(50, rowY(2), false, false, false);
    h.owner.log.clear();
    EXPECT_EQ(h.core.Event_DragRow(2), 502);
    EXPECT_EQ(h.core.SelCountVDL(), 3);
    EXPECT_TRUE(h.owner.log.isEmpty());

    // On another row: that row alone, and Change before the drag.
    h.core.Event_MouseDown(50, rowY(0), false, false, false);
    EXPECT_EQ(h.core.Event_DragRow(0), 500);
    EXPECT_EQ(h.core.SelectedRows(), std::vector<qint64>({500}));
    EXPECT_EQ(h.owner.count("Change"), 1);

    // The click already settled: the selection stays as it is.
    h.owner.log.clear();
    EXPECT_EQ(h.core.Event_DragRow(1), 501);
    EXPECT_TRUE(h.owner.log.isEmpty());

    // A native cell click names the data row shown.
    h.core.SetScrollPosition(100);
    EXPECT_FALSE(h.core.Event_CellClick(3, 1, 5, 5));
    EXPECT_EQ(h.owner.log.last(), "CellClick 103 1");
}

TEST(VindralCore, CellEditingState)
{
    VindralHarness h(400); // 20 rows
    h.rows.hasBar = true;
    h.core.Reset(500, 100, false);
    h.core.AdjustScrollbar();

    bool editingInside = false;
    h.owner.onRequest = nullptr;
    h.owner.log.clear();
    h.core.Event_CellGotFocus(2, 1);
    EXPECT_EQ(h.owner.log, QStringList({"CellGotFocus 102 1"}));
    EXPECT_TRUE(h.core.CellHasFocus());
    EXPECT_FALSE(h.rows.barEnabled);
    h.core.SetScrollPosition(300);
    EXPECT_EQ(h.core.ScrollPosition(), 100);
    EXPECT_EQ(h.core.CellActionDataRow(), 102);
    EXPECT_EQ(h.core.CellActionColumn(), 1);

    // A text change is passed on, except while refreshes are held.
    h.core.Event_CellTextChange(2, 1);
    h.core.pDisableDataRefresh(true);
    h.core.Event_CellTextChange(2, 1);
    h.core.pDisableChangeEvent(true); // no Change from the release's refresh either
    h.core.pDisableDataRefresh(false);
    h.core.pDisableChangeEvent(false);
    EXPECT_EQ(h.owner.entries("CellTextChange"), QStringList({"CellTextChange 102 1"}));
    EXPECT_FALSE(h.core.Event_CellKeyDown(2, 1, "x"));
    h.owner.log.clear();
    h.core.Event_CellLostFocus(2, 1);
    EXPECT_FALSE(h.core.CellHasFocus());
    EXPECT_TRUE(h.rows.barEnabled);
    EXPECT_EQ(h.owner.log, QStringList({"CellLostFocus 102 1"}));
    EXPECT_TRUE(h.core.NeedCellAction()); // the action is still owed
    Q_UNUSED(editingInside)

    struct Case {
        const char *name;
        std::function<void(VindralCore &)> steps;
        QStringList actions;
    };
    const Case cases[] = {
        {"no edit", [](VindralCore &) {}, {}},
        {"edit, then close", [](VindralCore &c) { c.Event_CellGotFocus(3, 2); }, {"CellAction 103 2"}},
        {"edit with an action",
         [](VindralCore &c) {
             c.Event_CellGotFocus(3, 2);
             c.Event_CellActionForDataRow(103, 2);
             c.Event_CellLostFocus(3, 2);
         },
         {"CellAction 103 2"}},
        {"edit without an action",
         [](VindralCore &c) {
             c.Event_CellGotFocus(3, 2);
             c.Event_CellLostFocus(3, 2);
         },
         {"CellAction 103 2"}},
        {"two edits",
         [](VindralCore &c) {
             c.Event_CellGotFocus(3, 2);
             c.Event_CellLostFocus(3, 2);
             c.Event_CellGotFocus(5, 0);
             c.Event_CellLostFocus(5, 0);
         },
         {"CellAction 105 0"}},
        {"two actions in one edit",
         [](VindralCore &c) {
             c.Event_CellGotFocus(3, 2);
             c.Event_CellActionForDataRow(103, 2);
             c.Event_CellActionForDataRow(103, 2);
         },
         {"CellAction 103 2", "CellAction 103 2"}},
        {"an action without an edit",
         [](VindralCore &c) { c.Event_CellActionForDataRow(107, 1); },
         {"CellAction 107 1"}},
        {"a row without data", [](VindralCore &c) { c.Event_CellGotFocus(40, 1); }, {"CellAction -1 1"}},
    };
    for (const Case &c : cases) {
        VindralHarness e(400);
        e.core.Reset(500, 100, false);
        e.owner.log.clear();
        c.steps(e.core);
        e.core.Event_Close();
        e.core.Event_Close(); // closing raises no second one
        EXPECT_EQ(e.owner.entries("CellAction"), c.actions) << c.name;
    }

    // While the owner hears of the edit, the list is editing.
    VindralHarness e(400);
    e.core.Reset(500, 100, false);
    struct Owner : FakeOwner {
        VindralCore *list = nullptr;
        QStringList seen;
        void CellGotFocus(qint64, qint64) override { seen << (list->CellHasFocus() ? "on" : "off"); }
        void CellLostFocus(qint64, qint64) override { seen << (list->CellHasFocus() ? "on" : "off"); }
    } owner;
    VindralCore core(e.rows, owner);
    owner.list = &core;
    e.rows.core = &core;
    core.Reset(500, 100, false);
    core.Event_CellGotFocus(1, 1);
    core.Event_CellLostFocus(1, 1);
    EXPECT_EQ(owner.seen, QStringList({"on", "on"}));
    EXPECT_FALSE(core.CellHasFocus());
}

TEST(VindralCore, EditCellScrollsItsRowIntoView)
{
    struct Case {
        qint64 row;
        bool editing;
        qint64 positionAfter, visibleRow;
    };
    const Case cases[] = {
        {100, false, 100, 0}, {109, false, 100, 9}, {110, false, 110, 0},
        {99, false, 99, 0},   {995, false, 990, 5}, {-1, false, 0, -1},
        {1000, false, 0, -1}, {300, true, 100, -1}, {104, true, 100, 4},
    };
    for (const Case &c : cases) {
        VindralHarness h(200);
        h.core.Reset(1000, 100, false);
        h.core.pEditingCell(c.editing);
        EXPECT_EQ(h.core.EditCell(c.row, 1), c.visibleRow) << c.row;
        EXPECT_EQ(h.core.ScrollPosition(), c.positionAfter) << c.row;
    }
}
