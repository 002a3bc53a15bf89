/*
 * Shows a list of up to 2^31 data rows in a table that holds just the rows that fit on screen,
 * asking the owner for a row's content when it comes into view. Row numbers live in three spaces:
 * data rows (the owner's numbering), virtual rows (display order after sorting) and visible rows
 * (places in the native table). The selection is kept in data rows, so it outlives scrolling and
 * sorting, and is copied to the native rows on refresh. Scrolling, selecting, sorting and fitting
 * nest inside counted holds, whose last release runs one refresh. Owner events can call back in at
 * many points, so guard flags stop re-entry and generation counters reveal that the view or data
 * set changed meanwhile.
 */
#include "chart/VindralCore.h"

#include "chart/VindralEvents.h"
#include "chart/VindralRows.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace
{
// The per-row arrays are addressed with 32-bit positions.
constexpr qint64 kMaxDataRows = qint64(1) << 31;
// A refresh runs again when the owner moved the view while it asked for row data; an owner that
// moves it at every request cannot keep the list busy for ever.
constexpr int kMaxRefreshPasses = 8;
// Ticks (1/60 s) and pixels within which two releases make a double click.
constexpr qint64 kDoubleClickTicks = 30;
constexpr qint64 kDoubleClickDistance = 10;
// A press on an editable cell of the only selected row edits it once this long has passed.
constexpr qint64 kEditDelayTicks = 30;
// Cell types as the owner numbers them.
constexpr qint64 kCellTypeDefault = 0;
constexpr qint64 kCellTypeCheckBox = 2;
constexpr qint64 kCellTypeEditable = 3;
// Key codes of the navigation keys.
constexpr char16_t kKeyHome = 1, kKeyEnd = 4, kKeyPageUp = 11, kKeyPageDown = 12, kKeyUp = 30, kKeyDown = 31;

// A UTF-16 unit's place in code-point order: surrogates (the characters outside the BMP) after
// U+E000..U+FFFF, as a byte-wise comparison of UTF-8 puts them. Fits 16 bits.
quint64 unitRank(char16_t unit)
{
    // The three ranges stay disjoint and fill 16 bits: U+E000 becomes D800 and U+FFFF becomes
    // F7FF, while the surrogate D800 becomes F800 and DFFF becomes FFFF.
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

// The keys' order: code points (Qt compares UTF-16 units, which puts the characters outside the
// BMP before U+E000..U+FFFF). -1, 0 or 1; the empty key comes first.
int compareKeys(const QString &a, const QString &b)
{
    // The first differing unit decides. A differing unit inside a surrogate pair still ranks above
    // the whole BMP, so the pairs need no decoding.
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return unitRank(x[i]) < unitRank(y[i]) ? -1 : 1;
    }
    // One key is the beginning of the other, or they are equal: the shorter comes first, so "AB"
    // stands before "ABC".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A row to sort: the first four units of its key packed in order, so most comparisons need no
// look at the key itself, and its place in the starting order, which settles equal keys.
struct SortEntry {
    // Compared as one number; the first unit sits in the highest 16 bits, so numeric order is the
    // order of the units.
    quint64 prefix;
    // The data row, which is also the index of the full key.
    std::int32_t row;
    // Makes each entry distinct, so the unstable std::sort still gives one definite result.
    std::int32_t start;
};

// Missing units count as 0: "AB" gives 0x0041004200000000. A key that really ends in U+0000 gets
// the same prefix as the shorter one, so equal prefixes do not prove equal keys.
quint64 keyPrefix(const QString &key)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < key.size() ? unitRank(key.at(i).unicode()) : 0);
    return prefix;
}

// Orders the rows by their keys; rows with equal keys keep their starting order.
void sortByKeys(std::vector<std::int32_t> &order, const std::vector<QString> &keys)
{
    // The order passed in is read twice over: its values pick the keys and its positions become
    // the tie-breaker, so the caller decides how equal keys fall.
    std::vector<SortEntry> entries(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        entries[i] = {keyPrefix(keys[size_t(order[i])]), order[i], std::int32_t(i)};
    std::sort(entries.begin(), entries.end(), [&keys](const SortEntry &a, const SortEntry &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const QString &x = keys[size_t(a.row)];
        const QString &y = keys[size_t(b.row)];
        // With equal prefixes, two keys of at most four units can differ just in trailing U+0000
        // units, so their lengths settle it. When either key is longer, the units after the fourth
        // may matter and the full comparison is needed.
        const int c = x.size() <= 4 && y.size() <= 4 ? (x.size() > y.size()) - (x.size() < y.size())
                                                     : compareKeys(x, y);
        return c != 0 ? c < 0 : a.start < b.start;
    });
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = entries[i].row;
}
} // namespace

// A counted hold on change events, released on every way out.
class VindralCore::ChangeHold
{
public:
    // While the hold lasts, pDoChange raises no Change and merely forgets a waiting click. Holds
    // may nest, since the core counts them.
    explicit ChangeHold(VindralCore &core) : mCore(core) { mCore.pDisableChangeEvent(true); }
    ~ChangeHold() { release(); }
    ChangeHold(const ChangeHold &) = delete;
    ChangeHold &operator=(const ChangeHold &) = delete;

    void release()
    {
        // The destructor calls this again after an explicit release; without the flag the count
        // would go down twice and cancel an outer hold.
        if (mReleased)
            return;
        mReleased = true;
        mCore.pDisableChangeEvent(false);
    }

private:
    VindralCore &mCore;
    bool mReleased = false;
};

// A counted hold on data refreshes. The normal release runs the refresh when it is the last; on the
// way out of an exception the count only goes back, so no owner's event runs during unwinding.
class VindralCore::RefreshHold
{
public:
    explicit RefreshHold(VindralCore &core) : mCore(core) { mCore.pDisableDataRefresh(true); }
    ~RefreshHold()
    {
        // Lowers the count without calling RefreshData. The floor of 0 is needed because a
        // finished RefreshData sets the count to 0 whatever it was.
        if (!mReleased)
            mCore.zRefreshingDataCount = std::max<qint64>(0, mCore.zRefreshingDataCount - 1);
    }
    RefreshHold(const RefreshHold &) = delete;
    RefreshHold &operator=(const RefreshHold &) = delete;

    void release()
    {
        // Marked before the refresh runs: if an owner's event throws in it, the destructor must
        // not lower the count a second time.
        mReleased = true;
        mCore.pDisableDataRefresh(false);
    }

private:
    VindralCore &mCore;
    bool mReleased = false;
};

// Sets a guard flag for the scope and puts back what it was.
class VindralCore::FlagGuard
{
public:
    // Restoring the earlier value rather than false lets guards nest: an inner guard on a flag
    // that was already set leaves it set for the outer one.
    explicit FlagGuard(bool &flag) : mFlag(flag), mBefore(flag) { mFlag = true; }
    ~FlagGuard() { mFlag = mBefore; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &mFlag;
    bool mBefore;
};

VindralCore::VindralCore(VindralRows &rows, VindralEvents &events) : mRows(rows), mEvents(events) {}

// ---------------------------------------------------------------------------------------------
// Row spaces

qint64 VindralCore::DataRowToVirtualRow(qint64 dataRow) const
{
    // -1 means "no row" in all three spaces. Without sorting the two numberings are equal and no
    // map exists; a number below -1 then passes through unchanged, which is why
    // pSelectRangeInDataOrder cuts its lower end to 0.
    if (dataRow == -1 || dataRow >= zDataRowCount)
        return -1;
    if (!zUseInternalSorting)
        return dataRow;
    // Below -1 has no place in the map.
    return dataRow < 0 ? -1 : zData2VirtualRowArray[size_t(dataRow)];
}

qint64 VindralCore::VirtualRowToDataRow(qint64 virtualRow) const
{
    // The inverse of DataRowToVirtualRow, with the same treatment of -1 and of rows past the end.
    if (virtualRow == -1 || virtualRow >= zDataRowCount)
        return -1;
    if (!zUseInternalSorting)
        return virtualRow;
    return virtualRow < 0 ? -1 : zVirtual2DataRowArray[size_t(virtualRow)];
}

qint64 VindralCore::VisibleRowToVirtualRow(qint64 visibleRow) const
{
    // The sum may lie past the last data row when the view stands too low; VirtualRowToDataRow
    // then answers -1, and pRefreshPass uses that to move the view back.
    if (visibleRow < 0 || visibleRow >= zVisibleRowCount)
        return -1;
    return visibleRow + zFirstVirtualRow;
}

qint64 VindralCore::VirtualRowToVisibleRow(qint64 virtualRow) const
{
    // With the first virtual row at 20 and 10 visible rows, virtual row 23 is visible row 3, and
    // 19 or 30 give -1.
    const qint64 w = virtualRow - zFirstVirtualRow;
    if (w < 0 || w >= zVisibleRowCount)
        return -1;
    // A native row counts only once the table holds it.
    return w < mRows.RowCount() ? w : -1;
}

qint64 VindralCore::DataRowToVisibleRow(qint64 dataRow) const
{
    const qint64 virtualRow = DataRowToVirtualRow(dataRow);
    return virtualRow < 0 ? -1 : VirtualRowToVisibleRow(virtualRow);
}

qint64 VindralCore::VisibleRowToDataRow(qint64 visibleRow) const
{
    return VirtualRowToDataRow(VisibleRowToVirtualRow(visibleRow));
}

// ---------------------------------------------------------------------------------------------
// Holds

void VindralCore::pDisableChangeEvent(bool disable)
{
    // Releases beyond the number of holds are ignored, so the count cannot go below 0.
    if (disable)
        ++zDisableChangeEventCount;
    else if (zDisableChangeEventCount > 0)
        --zDisableChangeEventCount;
}

void VindralCore::pDisableDataRefresh(bool disable)
{
    // Just the last release refreshes. During a key press the hold of Event_KeyDown makes the
    // count 1, a scroll inside raises it to 2 and lowers it to 1 without a refresh, and the key's
    // own release brings it to 0 and fills the rows once.
    if (disable) {
        ++zRefreshingDataCount;
        return;
    }
    --zRefreshingDataCount;
    if (zRefreshingDataCount > 0)
        return;
    zRefreshingDataCount = 0;
    RefreshData(false);
}

// ---------------------------------------------------------------------------------------------
// Reset and refresh

void VindralCore::Reset(qint64 count, qint64 topRow, bool skipSort)
{
    Reset(count, topRow, skipSort, {});
}

void VindralCore::Reset(qint64 count, qint64 topRow, bool skipSort, const std::vector<qint64> &selection)
{
    // A Reset called from an event that this one raises, such as SortColumn or Change, is ignored.
    if (zResetting)
        return;
    FlagGuard resetting(zResetting);
    RefreshHold hold(*this);

    // An empty list stands at -1. With data, a negative topRow means the top of the list, or, when
    // a selection is given, stays -1 as the sign to scroll to that selection further down.
    if (count <= 0) {
        count = 0;
        topRow = -1;
    } else if (topRow < 0) {
        topRow = selection.empty() ? 0 : -1;
    }
    // Row numbers then end at 2^31 - 1, the largest value the 32-bit maps can hold.
    count = std::min(count, kMaxDataRows);
    zDataRowCount = count;
    // At most the last row; the scrolling at the end moves it back further so that the window
    // stays full.
    const qint64 startRow = std::min(topRow, count - 1);
    zFirstVirtualRow = startRow;
    // The old maps have the old size, so they must go before a row conversion uses them with the
    // new count.
    pResetDataArrays(false);
    mSelection.Clear();
    // The view generation tells a running refresh that its rows are stale; the data set generation
    // tells a running sort that its keys belong to other data.
    ++mViewGeneration;
    ++mDataSetGeneration;
    pAdjustRows();
    {
        // With the adjusting flag set, GeometryChanged ignores what the scroll bar's change
        // causes, and CellPaintFor suppresses painting.
        ChangeHold quiet(*this);
        FlagGuard adjusting(zAdjustingRows);
        pAdjustScrollbar();
    }
    // The new data takes over the sort of the current heading; a heading without a direction
    // starts ascending. A Reset made from within a sort leaves both the order and the heading's
    // direction alone.
    if (!skipSort && !zSorting) {
        const qint64 column = mRows.HeadingIndex();
        if (column >= 0) {
            if (mRows.ColumnSortDirection(column) == 0)
                mRows.SetColumnSortDirection(column, 1);
            Event_SortColumn(mRows.HeadingIndex());
        }
    }
    // Clears the anchor, the waiting click and the native rows too, along with a selection that an
    // owner's event may have made during the sort.
    SetListIndexVDL(false, -1);
    // The start row as the owner asked for it: fitting and sorting may have moved the view.
    if (selection.empty()) {
        if (startRow >= 0)
            SetScrollPosition(startRow);
    } else if (startRow < 0) {
        // Scrolls to the topmost selected row, as no start row was asked for.
        SetSelectedRows(false, selection);
    } else {
        SetSelectedRows(true, selection);
        SetScrollPosition(startRow);
    }
    // The rows are filled before Change is raised, unless a caller holds refreshes as well.
    hold.release();
    pDoChange();
}

void VindralCore::RefreshData(bool adjustRows)
{
    // A positive count means a hold is open or a refresh is already running. Nothing is lost under
    // a hold, since its last release comes here again.
    if (zRefreshingDataCount > 0)
        return;
    // The refresh takes the count for itself, so holds opened inside it go from 1 to 2 and back
    // and cannot start a nested refresh. Done clears it also when an event throws.
    zRefreshingDataCount = 1;
    struct Done {
        qint64 &count;
        ~Done() { count = 0; }
    } done{zRefreshingDataCount};
    // Fitted under the guard: a scroll that the fitting makes is shown by this refresh alone.
    if (adjustRows || mPendingFit) {
        // Cleared before fitting, so a request that arrives later is kept for the loop below.
        mPendingFit = false;
        pAdjustRows();
    }
    // Filling rows and copying the selection to them is not a change by the user, so pDoChange is
    // kept quiet meanwhile.
    ChangeHold quiet(*this);
    for (int pass = 0; pass < kMaxRefreshPasses; ++pass) {
        // If the pass returns 5 and the owner scrolled during a request, the counter now reads 6
        // and another pass follows; if it still reads 5, the rows are right.
        const quint64 generation = pRefreshPass();
        if (mPendingFit) {
            // The size changed while the rows were being filled. When the fitting alters the
            // number of rows it raises the view generation, which brings another pass.
            mPendingFit = false;
            pAdjustRows();
        }
        // The owner scrolled (or reset, or the rows were refitted) while it was asked for row
        // data: the rows it filled stand for other data rows now, so fill them again.
        if (mViewGeneration == generation)
            break;
    }
    quiet.release();
}

// Fills the visible rows once and returns the view generation they were filled for, so that
// RefreshData can tell whether they still stand for the same data rows.
quint64 VindralCore::pRefreshPass()
{
    mEvents.BeforeRefresh();
    mRows.ClearRowSelection();
    // Read after BeforeRefresh, in which the owner may still scroll or reset.
    const qint64 n = std::max<qint64>(zVisibleRowCount, 0);
    std::vector<qint64> requests(size_t(n), -1);
    // Move the view back until every visible row shows a data row.
    for (qint64 w = 0; w < n;) {
        const qint64 dataRow = VisibleRowToDataRow(w);
        if (dataRow >= 0) {
            requests[size_t(w)] = dataRow;
            ++w;
            continue;
        }
        // With 100 data rows, 10 visible ones and the first at 95, visible row 5 has no data. The
        // first row drops to 94, then 93, and so on down to 90, where the ten rows end at row 99.
        const qint64 lowered = std::max<qint64>(0, zFirstVirtualRow - 1);
        if (lowered == zFirstVirtualRow) {
            ++w; // only with broken invariants: leave the row empty
            continue;
        }
        zFirstVirtualRow = lowered;
        // Moving the first row changes what the earlier visible rows stand for, so their requests
        // are worked out again from the start.
        w = 0;
    }
    pAdjustScrollbar();
    // Taken just before the requests, so a move made by the owner while it answers them shows as a
    // difference.
    const quint64 generation = mViewGeneration;
    // Requests go out in data order, not display order: rows showing 7, 2, 9 are asked for as 2,
    // 7, 9, or backwards. Places left at -1 are skipped.
    std::sort(requests.begin(), requests.end());
    // The direction alternates from one pass to the next unless ForwardRequestsOnly is set.
    const bool descending = zRequestDataDescending && !ForwardRequestsOnly;
    auto request = [this](qint64 dataRow) {
        if (dataRow < 0)
            return;
        // Worked out before the request, because the owner may scroll while answering. Whether the
        // row is selected is read after it, so a selection made in the event shows.
        const qint64 visibleRow = DataRowToVisibleRow(dataRow);
        mEvents.RequestRowData(dataRow);
        mRows.SetRowSelected(visibleRow, mSelection.Contains(dataRow));
    };
    if (descending)
        std::for_each(requests.rbegin(), requests.rend(), request);
    else
        std::for_each(requests.begin(), requests.end(), request);
    zRequestDataDescending = !zRequestDataDescending;
    return generation;
}

void VindralCore::pResetDataArrays(bool fill)
{
    // Without sorting no maps are needed: the conversions return the row number itself as long as
    // zUseInternalSorting is false.
    if (!fill) {
        zVirtual2DataRowArray = {};
        zData2VirtualRowArray = {};
        zRandomDataRowsArray = {};
        zUseInternalSorting = false;
        return;
    }
    const size_t n = size_t(zDataRowCount);
    zVirtual2DataRowArray.resize(n);
    zData2VirtualRowArray.resize(n);
    zRandomDataRowsArray.resize(n);
    // Both maps start as the identity and must stay inverse to each other: if virtual row 4 shows
    // data row 9, data row 9 maps to virtual row 4.
    std::iota(zVirtual2DataRowArray.begin(), zVirtual2DataRowArray.end(), 0);
    std::iota(zData2VirtualRowArray.begin(), zData2VirtualRowArray.end(), 0);
    std::iota(zRandomDataRowsArray.begin(), zRandomDataRowsArray.end(), 0);
    // Shuffled when the maps are built, not at each sort, so rows with equal keys fall in the same
    // order until the maps are built again.
    std::mt19937_64 random{std::random_device{}()};
    std::shuffle(zRandomDataRowsArray.begin(), zRandomDataRowsArray.end(), random);
    // Set last, because from here on the conversions index the maps.
    zUseInternalSorting = true;
}

qint64 VindralCore::HeldBytes() const
{
    // Counts capacity, not size. For 1,000,000 sorted rows the three maps take at least 12,000,000
    // bytes.
    const qint64 maps = qint64(zVirtual2DataRowArray.capacity() + zData2VirtualRowArray.capacity() +
                               zRandomDataRowsArray.capacity()) *
                        qint64(sizeof(std::int32_t));
    // A map node of the range set: two keys and the tree's links.
    return maps + mSelection.RangeCount() * 48;
}

// ---------------------------------------------------------------------------------------------
// Fitting, scrolling, scroll bar

qint64 VindralCore::pFitCount(const VindralGeometry &g) const
{
    // No height to divide by, so nothing fits.
    if (g.RowHeight <= 0)
        return 0;
    qint64 available = g.Height;
    if (g.HasHorizontalScrollbar)
        available -= g.HorizontalScrollbarHeight;
    // The header takes at least one row height, even when it is itself lower.
    if (g.HasHeader)
        available -= std::max(g.RowHeight, g.HeaderHeight);
    const double rows = double(available) / double(g.RowHeight);
    // The fraction in thousandths, cut (not rounded), with the sign of the quotient.
    const qint64 thousandths = qint64(rows * 1000.0) % 1000;
    // A fraction above 0.8 counts as a full row under every preference: 10.85 gives 11. Otherwise
    // a negative preference cuts, so 10.5 gives 10; 0 rounds, so 10.5 gives 11; and 1 rounds up
    // from 0.2 on, so 10.25 gives 11 but 10.1 gives 10.
    if (thousandths > 800 || VisibleRowRoundingPref >= 0) {
        if (thousandths >= 200 && VisibleRowRoundingPref == 1)
            return qint64(std::ceil(rows));
        return qint64(std::round(rows));
    }
    return qint64(std::floor(rows));
}

void VindralCore::pCalculateVisibleRows()
{
    const VindralGeometry g = mRows.Geometry();
    // Remembered so that GeometryChanged can tell a real change of height from a repeated notice.
    zLastHeight = g.Height;
    // How many rows fit, whatever the data; the next value is cut to the data. When 20 rows fit
    // and 5 exist, the counts are 20 and 5, and CellPaintFor may paint rows 5 to 19 as blank.
    zAllVisibleRowCount = pFitCount(g);
    zVisibleRowCount = std::max<qint64>(0, std::min(zAllVisibleRowCount, zDataRowCount));
}

void VindralCore::pAdjustRows()
{
    // Adding or removing native rows can change the geometry and lead back here; the flag stops
    // that recursion.
    if (zAdjustingRows)
        return;
    FlagGuard adjusting(zAdjustingRows);
    ChangeHold quiet(*this);
    const qint64 before = zVisibleRowCount;
    pCalculateVisibleRows();
    if (zVisibleRowCount != before)
        ++mViewGeneration;
    // Native rows beyond the wanted number: 12 present and 10 wanted gives 2 to remove; 8 present
    // gives -2, so two are appended.
    const qint64 difference = mRows.RowCount() - zVisibleRowCount;
    for (qint64 i = 0; i < difference; ++i)
        mRows.RemoveLastRow();
    for (qint64 i = 0; i < -difference; ++i)
        mRows.AppendRow();
    if (difference != 0) {
        // New or removed rows do not show the data they should yet, so a refresh in progress must
        // run again.
        ++mViewGeneration;
        pAdjustScrollbar();
    }
    quiet.release();
}

void VindralCore::pAdjustScrollbar()
{
    // With 100 data rows and 10 visible ones the range ends at 90, the furthest first row that
    // SetScrollPosition allows, and the page is 9, which keeps one row of the old page in view.
    // When everything fits, the range is 0 and the bar is disabled.
    if (mRows.HasScrollBar()) {
        // The range first: a value set before it would be cut to the old range.
        if (zDataRowCount == zVisibleRowCount)
            mRows.SetScrollBarRange(0, 0, 0, false);
        else
            mRows.SetScrollBarRange(std::max<qint64>(0, zDataRowCount - zVisibleRowCount),
                                    std::max<qint64>(0, zVisibleRowCount - 1), 1, true);
        // The bar cannot show the -1 of an empty list. It is set just when it differs, which
        // avoids needless notices back.
        const qint64 value = std::max<qint64>(0, zFirstVirtualRow);
        if (mRows.ScrollBarValue() != value)
            mRows.SetScrollBarValue(value);
    }
    // An empty list keeps its position of -1.
    if (zDataRowCount > 0 || zFirstVirtualRow >= 0)
        SetScrollPosition(zFirstVirtualRow);
}

void VindralCore::SetScrollPosition(qint64 virtualRow)
{
    // Callers may pass results of plain arithmetic, such as the position minus a page, and rely on
    // the limits here.
    if (virtualRow < 0)
        virtualRow = 0;
    if (virtualRow == zFirstVirtualRow)
        return;
    // While a cell is edited its row must not move away beneath the editor, so the scroll is
    // refused and the bar is put back to the position in force.
    if (zEditingCell) {
        if (mRows.HasScrollBar() && mRows.ScrollBarValue() != zFirstVirtualRow)
            mRows.SetScrollBarValue(zFirstVirtualRow);
        return;
    }
    // With 100 data rows and 10 visible ones, a request for 95 becomes 90, so the window stays
    // full.
    if (virtualRow > zDataRowCount - zVisibleRowCount)
        virtualRow = zDataRowCount - zVisibleRowCount;
    if (zDataRowCount > 0 && virtualRow < 0)
        virtualRow = 0;
    // A request past the end made while already at the end still refreshes on release, though the
    // view generation stays as it was.
    RefreshHold hold(*this);
    if (virtualRow != zFirstVirtualRow)
        ++mViewGeneration;
    // Stored before the bar is moved: if the bar's notice asks for the same row, the equality test
    // above ends it.
    zFirstVirtualRow = virtualRow;
    if (mRows.HasScrollBar() && mRows.ScrollBarValue() != virtualRow)
        mRows.SetScrollBarValue(virtualRow);
    hold.release();
}

void VindralCore::GeometryChanged()
{
    // The fitting itself causes this notice and will finish the job.
    if (zAdjustingRows)
        return;
    const VindralGeometry g = mRows.Geometry();
    // Height, fitting count and native row count must all agree with the last fit; the height
    // alone would miss a change of header or row height.
    if (g.Height == zLastHeight && pFitCount(g) == zAllVisibleRowCount &&
        mRows.RowCount() == zVisibleRowCount)
        return;
    // Fitting now would change the rows under a running refresh, so it is left to RefreshData,
    // which looks at the flag before and after a pass.
    if (zRefreshingDataCount > 0) {
        mPendingFit = true;
        return;
    }
    RefreshData(true);
}

// ---------------------------------------------------------------------------------------------
// Selection

bool VindralCore::Selected(qint64 dataRow) const
{
    if (dataRow < 0 || dataRow >= zDataRowCount)
        return false;
    return mSelection.Contains(dataRow);
}

void VindralCore::SetSelected(qint64 dataRow, bool value)
{
    if (dataRow < 0 || dataRow >= zDataRowCount)
        return;
    // A row already in the wanted state leaves the bookkeeping alone and raises no Change.
    if (mSelection.Contains(dataRow) == value)
        return;
    if (value)
        mSelection.Insert(dataRow);
    else
        mSelection.Erase(dataRow);
    // A row out of view has no native row to mark; it gets its state from the selection when a
    // refresh brings it in.
    const qint64 visibleRow = DataRowToVisibleRow(dataRow);
    if (visibleRow >= 0) {
        ChangeHold quiet(*this);
        mRows.SetRowSelected(visibleRow, value);
    }
    // Keeps the cached last, top and bottom rows in step. Top and bottom are data rows, but are
    // chosen by their place in display order.
    const qint64 count = mSelection.Count();
    if (count == 0) {
        // With nothing selected there is no row to extend from, so the anchor goes as well.
        zLastSelectedDataRow = zTopSelectedDataRow = zBottomSelectedDataRow = zSelectionAnchorDataRow = -1;
        zUpdateSelectedProperties = false;
    } else if (value && count == 1) {
        zLastSelectedDataRow = zTopSelectedDataRow = zBottomSelectedDataRow = dataRow;
        zUpdateSelectedProperties = false;
    } else if (value) {
        zLastSelectedDataRow = dataRow;
        // If the cached ends are already marked stale, comparing with them would be pointless;
        // pUpdateSelectedProperties will work them out afresh.
        if (!zUpdateSelectedProperties) {
            const qint64 virtualRow = DataRowToVirtualRow(dataRow);
            if (zTopSelectedDataRow == -1 || virtualRow < DataRowToVirtualRow(zTopSelectedDataRow))
                zTopSelectedDataRow = dataRow;
            if (zBottomSelectedDataRow == -1 || virtualRow > DataRowToVirtualRow(zBottomSelectedDataRow))
                zBottomSelectedDataRow = dataRow;
        }
    } else {
        // The row taken out may have been the top or bottom one. Finding the next is put off until
        // somebody asks, so deselecting many rows does not search each time.
        zUpdateSelectedProperties = true;
    }
    pDoChange();
}

qint64 VindralCore::ListIndexVDL()
{
    // The top row may be stale after a deselection or a sort, so it is brought up to date first.
    pUpdateSelectedProperties();
    return zDataRowCount != 0 ? zTopSelectedDataRow : -1;
}

void VindralCore::SetListIndexVDL(bool keepScrollPosition, qint64 dataRow)
{
    // Replaces the whole selection by one row, or by none when dataRow is negative. Clearing alone
    // raises no Change; selecting the row does, through SetSelected, unless a hold is on.
    mSelection.Clear();
    zLastSelectedDataRow = zSelectionAnchorDataRow = zTopSelectedDataRow = zBottomSelectedDataRow = -1;
    zThisClickedVisibleRow = -1;
    zUpdateSelectedProperties = false;
    {
        ChangeHold quiet(*this);
        mRows.ClearRowSelection();
    }
    if (dataRow < 0)
        return;
    // A row beyond the data is not selected and anchors nothing.
    if (dataRow < zDataRowCount)
        zSelectionAnchorDataRow = dataRow;
    SetSelected(dataRow, true);
    if (keepScrollPosition)
        return;
    // Scrolls just when the row is out of view, and then puts it first as far as the end of the
    // list allows.
    if (DataRowToVisibleRow(dataRow) >= 0)
        return;
    SetScrollPosition(DataRowToVirtualRow(dataRow));
}

qint64 VindralCore::SelCountVDL()
{
    pUpdateSelectedProperties();
    return mSelection.Count();
}

void VindralCore::pUpdateSelectedProperties()
{
    // Works on demand: the flag is set where the ends may have become wrong and cleared here once
    // they are known.
    if (!zUpdateSelectedProperties)
        return;
    if (zDataRowCount <= 0 || mSelection.Count() == 0) {
        zLastSelectedDataRow = zSelectionAnchorDataRow = zTopSelectedDataRow = zBottomSelectedDataRow = -1;
        zUpdateSelectedProperties = false;
        return;
    }
    // Display order is data order, so the ends of the set are the answer.
    if (!zUseInternalSorting) {
        zTopSelectedDataRow = mSelection.First();
        zBottomSelectedDataRow = mSelection.Last();
    } else if (mSelection.Count() * 2 <= zDataRowCount) {
        // Few selected rows: look at each of them.
        qint64 lowest = zDataRowCount;
        qint64 highest = -1;
        mSelection.ForEachRange([&](qint64 first, qint64 last) {
            for (qint64 d = first; d <= last; ++d) {
                // Display places decide, not data rows: if rows 2 and 7 are selected and show at 9
                // and 4, the top is 7 and the bottom is 2.
                const qint64 v = zData2VirtualRowArray[size_t(d)];
                if (v > highest) {
                    highest = v;
                    zBottomSelectedDataRow = d;
                }
                if (v < lowest) {
                    lowest = v;
                    zTopSelectedDataRow = d;
                }
            }
            return true;
        });
    } else {
        // Most rows selected: the first selected rows in display order lie near the ends.
        qint64 v = 0;
        // Ends without a bounds check because more than half of the rows are selected. With 60 of
        // 100 selected, at most 40 are passed over before a hit.
        while (!mSelection.Contains(zVirtual2DataRowArray[size_t(v)]))
            ++v;
        zTopSelectedDataRow = zVirtual2DataRowArray[size_t(v)];
        v = zDataRowCount - 1;
        while (!mSelection.Contains(zVirtual2DataRowArray[size_t(v)]))
            --v;
        zBottomSelectedDataRow = zVirtual2DataRowArray[size_t(v)];
    }
    if (zLastSelectedDataRow == -1)
        zLastSelectedDataRow = zTopSelectedDataRow;
    zUpdateSelectedProperties = false;
}

std::vector<qint64> VindralCore::SelectedRows()
{
    // Returns data rows in display order; the ranges come in data order and are sorted by their
    // virtual rows when the list is sorted.
    std::vector<qint64> rows;
    if (mSelection.Count() == 0)
        return rows;
    rows.reserve(size_t(mSelection.Count()));
    mSelection.ForEachRange([&](qint64 first, qint64 last) {
        for (qint64 d = first; d <= last; ++d)
            rows.push_back(d);
        return true;
    });
    if (zUseInternalSorting) {
        std::sort(rows.begin(), rows.end(), [this](qint64 a, qint64 b) {
            return zData2VirtualRowArray[size_t(a)] < zData2VirtualRowArray[size_t(b)];
        });
    }
    // The list is in display order and not empty here, so its ends are the top and bottom selected
    // rows.
    zTopSelectedDataRow = rows.front();
    zBottomSelectedDataRow = rows.back();
    return rows;
}

void VindralCore::SetSelectedRows(bool keepScrollPosition, const std::vector<qint64> &dataRows)
{
    // Replaces the selection without raising Change. Rows outside the data are skipped, and a row
    // given twice does not alter the ends.
    SetListIndexVDL(false, -1);
    qint64 lowest = zDataRowCount;
    qint64 highest = -1;
    for (const qint64 d : dataRows) {
        if (d < 0 || d >= zDataRowCount)
            continue;
        // Put straight into the set: SetSelected would raise Change for each row. The native rows
        // are marked by the refresh below.
        mSelection.Insert(d);
        const qint64 v = DataRowToVirtualRow(d);
        if (v > highest) {
            highest = v;
            zBottomSelectedDataRow = d;
        }
        if (v < lowest) {
            lowest = v;
            zTopSelectedDataRow = d;
        }
    }
    zUpdateSelectedProperties = false;
    zLastSelectedDataRow = zSelectionAnchorDataRow = zTopSelectedDataRow;
    if (keepScrollPosition) {
        RefreshData(false);
        return;
    }
    // Compared afterwards to find out whether the scroll moved the view.
    const qint64 before = zFirstVirtualRow;
    SetScrollPosition(zTopSelectedDataRow >= 0 ? DataRowToVirtualRow(zTopSelectedDataRow) : 0);
    // Already at that row: the scroll refreshes nothing, so show the new selection here.
    if (zFirstVirtualRow == before)
        RefreshData(false);
}

void VindralCore::SetSelectedRange(qint64 firstDataRow, qint64 secondDataRow, bool value)
{
    // The range may change many rows; the two holds leave one refresh and one Change for all of
    // them.
    RefreshHold hold(*this);
    ChangeHold quiet(*this);
    // The range runs in display order, so in a sorted list it covers the rows seen between the
    // two. An end that is no row becomes -1, and the range then starts at the first row.
    const qint64 a = DataRowToVirtualRow(firstDataRow);
    const qint64 b = DataRowToVirtualRow(secondDataRow);
    const qint64 low = std::min(a, b);
    const qint64 high = std::max(a, b);
    if (!zUseInternalSorting) {
        pSelectRangeInDataOrder(low, high, value);
    } else {
        for (qint64 v = low; v <= high; ++v)
            SetSelected(VirtualRowToDataRow(v), value);
    }
    quiet.release();
    // Raised directly rather than through pDoChange, so an outer hold, such as that of
    // Event_MouseDown, does not stop it, and it comes also when nothing changed.
    mEvents.Change();
    hold.release();
}

// The range in data order, in one step, with the bookkeeping that selecting its rows one by one
// in ascending order would leave.
void VindralCore::pSelectRangeInDataOrder(qint64 low, qint64 high, bool value)
{
    // Rows below 0 do not exist; a range entirely below 0 is then empty and changes nothing.
    low = std::max<qint64>(low, 0);
    if (high < low)
        return;
    const qint64 before = mSelection.Count();
    if (value) {
        qint64 firstNew = -1;
        qint64 lastNew = -1;
        // The rows that were not selected before decide the bookkeeping: with 1 to 5 selected, the
        // range 3 to 8 adds 6 to 8, so the top stays 1 and the bottom and the last selected row
        // become 8.
        if (mSelection.InsertRange(low, high, &firstNew, &lastNew) == 0)
            return;
        if (before == 0) {
            zTopSelectedDataRow = firstNew;
            zBottomSelectedDataRow = lastNew;
            zUpdateSelectedProperties = false;
        } else if (!zUpdateSelectedProperties) {
            zTopSelectedDataRow = std::min(zTopSelectedDataRow, firstNew);
            zBottomSelectedDataRow = std::max(zBottomSelectedDataRow, lastNew);
        }
        zLastSelectedDataRow = lastNew;
    } else {
        if (mSelection.EraseRange(low, high) == 0)
            return;
        if (mSelection.Count() == 0) {
            zLastSelectedDataRow = zTopSelectedDataRow = zBottomSelectedDataRow = zSelectionAnchorDataRow =
                -1;
            zUpdateSelectedProperties = false;
        } else {
            // Rows remain, but the top or bottom one may be gone, so the search is left to
            // pUpdateSelectedProperties.
            zUpdateSelectedProperties = true;
        }
    }
    // The table may hold fewer rows than wanted while it is being fitted, so the smaller count is
    // the limit.
    const qint64 onScreen = std::min(zVisibleRowCount, mRows.RowCount());
    for (qint64 w = 0; w < onScreen; ++w) {
        const qint64 d = VisibleRowToDataRow(w);
        if (d >= low && d <= high)
            mRows.SetRowSelected(w, value);
    }
    // What the change dispatch of each row would have done under the hold.
    zThisClickedVisibleRow = -1;
}

void VindralCore::SelectAll()
{
    if (mSelection.Count() == zDataRowCount || zDataRowCount == 0)
        return;
    {
        ChangeHold quiet(*this);
        for (qint64 w = 0; w < zVisibleRowCount; ++w)
            mRows.SetRowSelected(w, true);
        mSelection.Fill(0, zDataRowCount);
        // The ends are taken in display order: in a sorted list virtual row 0 may be any data row.
        zTopSelectedDataRow = VirtualRowToDataRow(0);
        zBottomSelectedDataRow = VirtualRowToDataRow(zDataRowCount - 1);
        zLastSelectedDataRow = zDataRowCount - 1;
        // Without an anchor, a following shift-click in Event_MouseDown changes just its own row
        // instead of a range.
        zSelectionAnchorDataRow = -1;
        zUpdateSelectedProperties = false;
    }
    mEvents.Change();
}

void VindralCore::pDoChange()
{
    // A held change is dropped, not kept for later; whoever holds it raises Change itself if one
    // is wanted.
    if (pDisableChangeEvent()) {
        zThisClickedVisibleRow = -1;
        return;
    }
    {
        // Forgets the waiting click on leaving, even when the owner's Change event throws.
        struct Forget {
            qint64 &clicked;
            ~Forget() { clicked = -1; }
        } forget{zThisClickedVisibleRow};
        {
            ChangeHold quiet(*this);
            // Copied first, because SetListIndexVDL resets the member while the row is still
            // needed.
            const qint64 clicked = zThisClickedVisibleRow;
            if (clicked >= 0) {
                const qint64 dataRow = VirtualRowToDataRow(VisibleRowToVirtualRow(clicked));
                // A press left to the native table has waited for this moment: the row becomes the
                // sole selection and the new anchor.
                SetListIndexVDL(false, dataRow);
                zSelectionAnchorDataRow = dataRow;
            } else if (zVisibleRowCount == zDataRowCount && mRows.SelectedRow() == -1) {
                // Every data row is on screen and the native table shows no selected row, so the
                // selection here must be empty too.
                SetListIndexVDL(false, -1);
            } else {
                // The native rows cannot tell the whole selection when some rows are out of view,
                // so they are marked again from it.
                RefreshData(false);
            }
        }
        mEvents.Change();
    }
}

void VindralCore::Event_GotFocus()
{
    zHasFocus = true;
    mEvents.GotFocus();
}

void VindralCore::Event_LostFocus()
{
    zHasFocus = false;
    mEvents.LostFocus();
}

void VindralCore::pEditingCell(bool editing)
{
    // Scrolling is blocked in two ways during an edit: the bar is disabled here, and
    // SetScrollPosition refuses while the flag is set.
    zEditingCell = editing;
    if (mRows.HasScrollBar())
        mRows.SetScrollBarEnabled(!editing);
}

// ---------------------------------------------------------------------------------------------
// Hit tests and painting

qint64 VindralCore::CoordinatesToVisibleRow(qint64 x, qint64 y) const
{
    const VindralGeometry g = mRows.Geometry();
    if (x < 0 || x > g.Width)
        return -1;
    // The header as it is laid out, as the fitting counts it.
    const qint64 top = g.HasHeader ? g.HeaderHeight : 0;
    const qint64 bottom = g.HasHorizontalScrollbar ? g.Height - g.HorizontalScrollbarHeight : g.Height;
    if (y < top || y > bottom || g.RowHeight <= 0)
        return -1;
    // With a header of 20 and rows of 18, y = 60 gives (60 - 20) / 18 = 2.
    const qint64 row = (y - top) / g.RowHeight;
    // The space below the last row is no row; Event_MouseDown tests for that.
    return row > zVisibleRowCount - 1 ? -1 : row;
}

qint64 VindralCore::CoordinatesToVirtualRow(qint64 x, qint64 y) const
{
    return VisibleRowToVirtualRow(CoordinatesToVisibleRow(x, y));
}

qint64 VindralCore::CoordinatesToDataRow(qint64 x, qint64 y) const
{
    return VisibleRowToDataRow(CoordinatesToVisibleRow(x, y));
}

qint64 VindralCore::CoordinatesToColumn(qint64 x, qint64 y) const
{
    if (x < 0)
        return -1;
    const VindralGeometry g = mRows.Geometry();
    if (y < 0 || x > g.Width || y > g.Height)
        return -1;
    const qint64 n = qint64(g.ColumnWidths.size());
    qint64 right = 0;
    for (qint64 i = 0; i < n; ++i) {
        right += g.ColumnWidths[size_t(i)];
        // A column's right edge still belongs to it: with widths 50 and 30, x = 50 is column 0 and
        // x = 51 is column 1.
        if (right >= x)
            return i;
    }
    // Right of the last column the answer is the number of columns, not -1; callers that need a
    // real column must cut it back.
    return n;
}

qint64 VindralCore::CoordinatesToHeader(qint64 x, qint64 y) const
{
    const VindralGeometry g = mRows.Geometry();
    // The header covers y from 0 to its height minus 1. Right of the last column the result is
    // still 0 or more, so that part counts as header too.
    if (y < 0 || y > g.HeaderHeight - 1 || !g.HasHeader)
        return -1;
    return CoordinatesToColumn(x, y);
}

qint64 VindralCore::pCellGlobalToLocalXCoordinate(qint64 column, qint64 x) const
{
    if (column <= 0)
        return x;
    const VindralGeometry g = mRows.Geometry();
    // With widths 50 and 30, x = 58 in column 1 becomes 8.
    for (qint64 i = 0; i < column && i < qint64(g.ColumnWidths.size()); ++i)
        x -= g.ColumnWidths[size_t(i)];
    return x;
}

VindralCore::CellPaint VindralCore::CellPaintFor(qint64 visibleRow) const
{
    // During fitting the native rows and the counts disagree, so a row number could name the wrong
    // data.
    if (zAdjustingRows)
        return {CellPaintKind::Suppressed, -1};
    const qint64 dataRow = VisibleRowToDataRow(visibleRow);
    if (dataRow >= 0)
        return {CellPaintKind::DataRow, dataRow};
    // The number in a blank answer is the visible row, since no data row stands behind it.
    if (UseBlankCellBkgdPaint && visibleRow >= 0 && visibleRow < zAllVisibleRowCount)
        return {CellPaintKind::Blank, visibleRow};
    return {CellPaintKind::Empty, -1};
}

// ---------------------------------------------------------------------------------------------
// Sorting

bool VindralCore::Event_HeaderPressed(qint64 column, bool shift, bool reverseIfSorted)
{
    // An owner that answers true has dealt with the press, and the sort stays as it is.
    if (mEvents.HeaderPressed(column))
        return true;
    qint64 sortBy = column;
    if (shift) {
        // Shift takes the sort off: the old heading loses its direction, and column -1 makes
        // Event_SortColumn put the rows back in data order.
        mRows.SetColumnSortDirection(mRows.HeadingIndex(), 0);
        mRows.SetHeadingIndex(-1);
        sortBy = -1;
    } else if (column >= 0) {
        // A first press sorts ascending (1). Pressing the current heading again flips 1 to -1 and
        // back, if the caller wants that; another column that was sorted before keeps its earlier
        // direction.
        const qint64 direction = mRows.ColumnSortDirection(column);
        if (direction == 0)
            mRows.SetColumnSortDirection(column, 1);
        else if (reverseIfSorted && column == mRows.HeadingIndex())
            mRows.SetColumnSortDirection(column, -direction);
    }
    mRows.SetHeadingIndex(sortBy);
    // Sorting and the scroll that follows share one refresh.
    RefreshHold hold(*this);
    Event_SortColumn(mRows.HeadingIndex());
    hold.release();
    return true;
}

bool VindralCore::Event_SortColumn(qint64 column)
{
    // The owner's events below may ask for a sort again; that inner request is ignored.
    if (zSorting)
        return true;
    FlagGuard sorting(zSorting);
    // True means the owner sorts by its own means, and the maps are left alone.
    if (mEvents.SortColumn(column))
        return true;
    if (zDataRowCount == 0)
        return true;
    // Noted before the order changes, to judge afterwards whether the selection is still within
    // the same window.
    const qint64 oldFirstRow = zFirstVirtualRow;
    const quint64 dataSet = mDataSetGeneration;
    if (!zUseInternalSorting)
        pResetDataArrays(true);
    if (column == -1) {
        // No column: virtual and data rows are equal again, though the maps stay in use.
        std::iota(zVirtual2DataRowArray.begin(), zVirtual2DataRowArray.end(), 0);
        std::iota(zData2VirtualRowArray.begin(), zData2VirtualRowArray.end(), 0);
    } else {
        pSortVirtualRows(column);
        // The owner loaded another data set while it gave its keys: that one stands, unsorted.
        if (mDataSetGeneration != dataSet)
            return true;
    }
    ++mViewGeneration;
    RefreshHold hold(*this);
    // The selected data rows are the same but their places are not, so the cached top and bottom
    // must be found again before the view is restored.
    zUpdateSelectedProperties = true;
    pUpdateSelectedProperties();
    pRestoreViewAfterSort(oldFirstRow);
    // Raised while the refresh is still held, so that scrolling or selecting in it costs no extra
    // refresh.
    mEvents.AfterSortColumn(column);
    hold.release();
    return true;
}

// Orders the virtual rows by the owner's keys, in the column's direction. Only row numbers move.
void VindralCore::pSortVirtualRows(qint64 column)
{
    const qint64 n = zDataRowCount;
    const quint64 dataSet = mDataSetGeneration;
    const bool descending = mRows.ColumnSortDirection(column) == -1;
    // Indexed by data row, so the keys stay put while row numbers are sorted.
    std::vector<QString> keys(static_cast<size_t>(n));
    for (qint64 d = 0; d < n; ++d) {
        QString key;
        mEvents.RequestSortData(d, column, key);
        // After a Reset the count and the maps belong to other data, and going on would write
        // outside the emptied maps.
        if (mDataSetGeneration != dataSet)
            return;
        keys[size_t(d)] = std::move(key);
    }
    std::vector<std::int32_t> &order = zVirtual2DataRowArray;

    // Keys that stand in order already, either way, are not sorted again.
    bool ascendingAlready = true;
    // Both tests run over the present display order, so choosing the same column again needs no
    // sort, or just a reversal.
    bool descendingAlready = true;
    static const QString none;
    const QString *previous = &none;
    for (qint64 v = 0; v < n && (ascendingAlready || descendingAlready); ++v) {
        const QString &key = keys[size_t(order[size_t(v)])];
        // The first key is compared with the empty key, which is never greater; so it cannot
        // disprove ascending order, and for descending order it is left out.
        const int c = compareKeys(key, *previous);
        if (c < 0)
            ascendingAlready = false;
        if (v != 0 && c > 0)
            descendingAlready = false;
        previous = &key;
    }

    bool reverse = descending;
    if (ascendingAlready) {
        reverse = descending;
    } else if (descendingAlready) {
        // Keys C, B, A in the present order are kept as they are for a descending sort and
        // reversed for an ascending one.
        reverse = !descending;
    } else if (UseAltCaseInsensitiveSort) {
        // The sort that ignores letter case, from data order.
        for (QString &key : keys)
            key = key.toCaseFolded();
        std::iota(order.begin(), order.end(), 0);
        sortByKeys(order, keys);
    } else {
        // From the data set's own random order; rows with equal keys keep that order, so the
        // same keys always sort the same way.
        order = zRandomDataRowsArray;
        sortByKeys(order, keys);
    }
    // The sorts above run ascending, so a descending result is the same list turned round; rows
    // with equal keys change places as well.
    if (reverse)
        std::reverse(order.begin(), order.end());
    // Rebuilds the inverse map: an order of 2, 0, 1 puts data row 2 at place 0, row 0 at 1 and row
    // 1 at 2.
    for (qint64 v = 0; v < n; ++v)
        zData2VirtualRowArray[size_t(order[size_t(v)])] = std::int32_t(v);
}

// Keeps the selection in view: the first selected row stays where it was, or is centred when it
// is the only one, or comes first; with nothing selected the list goes to the top.
void VindralCore::pRestoreViewAfterSort(qint64 oldFirstRow)
{
    // With 10 visible rows and the old first row 20: a selected row now at 25 leaves the view at
    // 20; a sole one at 60 scrolls to 60 - 4 = 56; the first of several at 60 scrolls to 60.
    const qint64 first = DataRowToVirtualRow(ListIndexVDL());
    if (first < 0)
        SetScrollPosition(0);
    else if (oldFirstRow <= first && first < oldFirstRow + zVisibleRowCount)
        SetScrollPosition(oldFirstRow);
    else if (SelCountVDL() == 1)
        SetScrollPosition(first - (zVisibleRowCount - 1) / 2);
    else
        SetScrollPosition(first);
}

// ---------------------------------------------------------------------------------------------
// Mouse

VindralCore::PressAnswer VindralCore::Event_MouseDown(qint64 x, qint64 y, bool shift, bool control,
                                                      bool contextual)
{
    // The release of the last press did not arrive; that gesture is ended first so its state does
    // not leak into this one.
    if (zExpectingMouseUp)
        pDoMouseUp(x, y, shift, control);
    // An owner that answers true gets the whole gesture: drags and the release go to its events,
    // and the selection is not touched.
    zUserHandlingMouseEvents = mEvents.MouseDown(x, y);
    if (zUserHandlingMouseEvents) {
        zHandleMouseEvents = true;
        zExpectingMouseUp = true;
        return PressAnswer::Handled;
    }
    if (contextual)
        return PressAnswer::Native;
    const VindralGeometry g = mRows.Geometry();
    if (CoordinatesToHeader(x, y) >= 0) {
        zThisClickInHeader = true;
        zThisClickedVisibleRow = -1;
        // With this flag off, Event_MouseDrag and pDoMouseUp do nothing for the rest of the
        // gesture.
        zHandleMouseEvents = false;
        return PressAnswer::Native;
    }
    zThisClickInHeader = false;
    if (g.HasHorizontalScrollbar && g.Height - y <= g.HorizontalScrollbarHeight) {
        zThisClickedVisibleRow = -1;
        zHandleMouseEvents = false;
        return PressAnswer::Native;
    }

    qint64 dataRow = CoordinatesToDataRow(x, y);
    // A second try one row higher lets a press just below the last row count as that row. With a
    // header of 20 and ten rows of 18 ending at 200, y = 210 is tried as 192 and gives row 9.
    if (dataRow == -1)
        dataRow = CoordinatesToDataRow(x, y - g.RowHeight);
    if (dataRow == -1) {
        // Below the rows: nothing selected.
        zThisClickedVisibleRow = -1;
        // Clearing raises no Change here; with this flag on, the release does it.
        zHandleMouseEvents = true;
        SetListIndexVDL(false, -1);
        return PressAnswer::Handled;
    }
    const qint64 visibleRow = DataRowToVisibleRow(dataRow);
    const qint64 columns = qint64(g.ColumnWidths.size());
    qint64 column = CoordinatesToColumn(x, y);
    if (column == -1 && columns > 0)
        column = 0;
    // Right of the last column counts as the last one. In a table without columns 0 becomes -1,
    // which skips the cell tests below.
    if (column == columns)
        column = columns - 1;
    if (column >= 0) {
        qint64 type = mRows.NativeCellType(visibleRow, column);
        // A cell without a type of its own takes its column's.
        if (type == kCellTypeDefault)
            type = mRows.ColumnType(column);
        // The delay equals the double-click time, so the second press of a double click does not
        // open the editor.
        if (type == kCellTypeEditable && Selected(dataRow) && SelCountVDL() <= 1 &&
            Clock::Ticks() - zLastMouseUpTicks >= kEditDelayTicks) {
            zThisClickedVisibleRow = visibleRow;
            zHandleMouseEvents = false;
            return PressAnswer::NativeEdit;
        }
        const qint64 local = pCellGlobalToLocalXCoordinate(column, x);
        // Just the 16 pixels from 5 to 20 inside the cell go to the native check box; a press
        // beside them selects the row.
        if (type == kCellTypeCheckBox && local >= 5 && local <= 20) {
            zHandleMouseEvents = false;
            return PressAnswer::Native;
        }
    }
    // Selecting at once would break up a selection about to be dragged. The row waits in
    // zThisClickedVisibleRow until pDoChange or Event_DragRow settles it.
    if (!control && !shift && mRows.AllowRowDragging()) {
        zThisClickedVisibleRow = visibleRow;
        zHandleMouseEvents = false;
        return PressAnswer::Native;
    }
    mRows.TakeFocus();
    // The owner used the click, so the selection stays; the release is still awaited but then does
    // nothing.
    if (mEvents.CellClick(dataRow, column, x, y)) {
        zThisClickedVisibleRow = visibleRow;
        zHandleMouseEvents = false;
        zExpectingMouseUp = true;
        return PressAnswer::Handled;
    }
    {
        ChangeHold quiet(*this);
        // Read before the selection changes, since it says which way this press turns the row.
        const bool select = !Selected(dataRow);
        if (mRows.RowSelectionType() == 1 && (shift || control)) {
            // A drag goes on with what the press did: if a control-press deselected its row, the
            // rows dragged over are deselected too.
            zSelectDuringMouseEvent = select;
            if (shift && zSelectionAnchorDataRow >= 0)
                SetSelectedRange(dataRow, zSelectionAnchorDataRow, select);
            else
                SetSelected(dataRow, select);
            // Deselecting leaves the anchor where it was.
            if (select)
                zSelectionAnchorDataRow = dataRow;
        } else {
            SetListIndexVDL(false, -1);
            SetSelected(dataRow, true);
            zSelectDuringMouseEvent = true;
            zSelectionAnchorDataRow = dataRow;
        }
    }
    zHandleMouseEvents = true;
    zExpectingMouseUp = true;
    return PressAnswer::Handled;
}

void VindralCore::pDoMouseUp(qint64 x, qint64 y, bool shift, bool command)
{
    zExpectingMouseUp = false;
    // Taken before the owner's events run, so the time they take does not spoil the double-click
    // test.
    const qint64 now = Clock::Ticks();
    if (zUserHandlingMouseEvents) {
        struct End {
            bool &user, &handle;
            ~End() { user = handle = false; }
        } end{zUserHandlingMouseEvents, zHandleMouseEvents};
        mEvents.MouseUp(x, y);
        return;
    }
    // The press was left to the native table or to CellClick, so there is nothing to report.
    if (!zHandleMouseEvents)
        return;
    // The gesture ends here, also when the owner's event throws.
    struct End {
        bool &handle;
        ~End() { handle = false; }
    } end{zHandleMouseEvents};
    // May be -1: two quick releases below the rows agree in that and count as a double click as
    // well.
    const qint64 row = CoordinatesToDataRow(x, y);
    const bool doubleClick = row == zLastMouseUpDataRow && now - zLastMouseUpTicks < kDoubleClickTicks &&
                             std::abs(zLastMouseUpX - x) < kDoubleClickDistance &&
                             std::abs(zLastMouseUpY - y) < kDoubleClickDistance && !shift && !command;
    if (doubleClick) {
        mEvents.DoubleClick(x, y);
        // A third quick click then starts a new pair rather than a second double click, provided
        // the clock reads at least 30 ticks.
        zLastMouseUpTicks = 0;
    } else {
        mEvents.Change();
        // From the end of the owner's handling of Change.
        zLastMouseUpTicks = Clock::Ticks();
    }
    zLastMouseUpX = x;
    zLastMouseUpY = y;
    zLastMouseUpDataRow = row;
}

void VindralCore::Event_MouseDrag(qint64 x, qint64 y, bool shift, bool control)
{
    if (zUserHandlingMouseEvents) {
        mEvents.MouseDrag(x, y);
        return;
    }
    if (!zHandleMouseEvents)
        return;
    const qint64 height = mRows.Geometry().Height;
    // The further outside, the faster the scroll: 5 pixels move one row, 25 move three, and 30 or
    // more move a page less one row.
    auto step = [this](qint64 distance) -> qint64 {
        if (distance < 10)
            return 1;
        if (distance < 20)
            return 2;
        if (distance < 30)
            return 3;
        return zVisibleRowCount - 1;
    };
    qint64 target = -1;
    bool outside = true;
    if (y < 0) {
        SetScrollPosition(ScrollPosition() - step(-y));
        // After scrolling, the row at the edge nearest the pointer is the one the drag reaches.
        target = VirtualRowToDataRow(zFirstVirtualRow);
    } else if (y > height) {
        SetScrollPosition(ScrollPosition() + step(y - height));
        target = VirtualRowToDataRow(zFirstVirtualRow + zVisibleRowCount - 1);
    } else {
        target = CoordinatesToDataRow(x, y);
        outside = false;
    }
    // Nothing to do for a row already in the state this gesture gives, which also saves repeated
    // events while the pointer stays in one row.
    if (target == -1 || Selected(target) == zSelectDuringMouseEvent)
        return;
    ChangeHold quiet(*this);
    // A plain drag covers the range from the last row reached, so rows skipped by a fast pointer
    // or by scrolling are included. Control without shift changes just the rows actually touched.
    if (mRows.RowSelectionType() == 1) {
        if (control && !shift && !outside)
            SetSelected(target, zSelectDuringMouseEvent);
        else
            SetSelectedRange(target, zSelectionAnchorDataRow, zSelectDuringMouseEvent);
    } else {
        SetListIndexVDL(false, -1);
        SetSelected(target, true);
    }
    // The anchor follows the pointer, so the next range starts here.
    zSelectionAnchorDataRow = target;
}

bool VindralCore::Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)
{
    if (mEvents.MouseWheel(x, y, deltaX, deltaY))
        return true;
    // The vertical delta counts rows; SetScrollPosition keeps the result within the list.
    SetScrollPosition(ScrollPosition() + deltaY);
    if (mRows.Geometry().HasHorizontalScrollbar)
        mRows.SetScrollPositionX(std::max<qint64>(0, mRows.ScrollPositionX() + deltaX));
    return true;
}

void VindralCore::Event_DoubleClick(qint64 x, qint64 y)
{
    mEvents.DoubleClick(x, y);
}

bool VindralCore::Event_CellClick(qint64 visibleRow, qint64 column, qint64 x, qint64 y)
{
    return mEvents.CellClick(VisibleRowToDataRow(visibleRow), column, x, y);
}

void VindralCore::Event_ExpandRow(qint64 visibleRow)
{
    mEvents.ExpandRow(VisibleRowToDataRow(visibleRow));
}

void VindralCore::Event_CollapseRow(qint64 visibleRow)
{
    mEvents.CollapseRow(VisibleRowToDataRow(visibleRow));
}

qint64 VindralCore::Event_DragRow(qint64 visibleRow)
{
    // A click still waiting: on a selected row the whole selection is dragged as it is; on
    // another row that row becomes the selection first. A click already settled stays settled.
    if (zThisClickedVisibleRow >= 0) {
        // Clearing the waiting click keeps a later pDoChange from cutting the selection down to
        // that one row.
        if (Selected(VisibleRowToDataRow(zThisClickedVisibleRow)))
            zThisClickedVisibleRow = -1;
        else
            pDoChange();
    }
    return VisibleRowToDataRow(visibleRow);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool VindralCore::Event_KeyDown(const QString &key, bool shift, bool control)
{
    // The owner sees the key first and can take it.
    if (mEvents.KeyDown(key))
        return true;
    if (zDataRowCount == 0)
        return false;
    // An empty key gives 0, which matches none of the navigation keys.
    const char16_t code = key.isEmpty() ? 0 : key.at(0).unicode();
    // One refresh at the end, however often the key scrolls and selects.
    RefreshHold hold(*this);
    bool handled = true;
    switch (code) {
    case kKeyHome:
        SetScrollPosition(0);
        break;
    case kKeyEnd:
        // One past the last row on purpose: SetScrollPosition cuts it to the last full window.
        SetScrollPosition(zDataRowCount);
        break;
    case kKeyPageUp:
        // One row less than a page, so the old top row stays in view at the bottom.
        SetScrollPosition(ScrollPosition() - (zVisibleRowCount - 1));
        break;
    case kKeyPageDown:
        SetScrollPosition(ScrollPosition() + (zVisibleRowCount - 1));
        break;
    case kKeyUp:
        pArrowUp(shift || control);
        break;
    case kKeyDown:
        pArrowDown(shift || control);
        break;
    default:
        handled = false;
        break;
    }
    hold.release();
    return handled;
}

void VindralCore::pArrowUp(bool extend)
{
    pUpdateSelectedProperties();
    const qint64 top = DataRowToVirtualRow(zTopSelectedDataRow);
    // Covers both the first row, which has nothing above it, and -1, when nothing is selected.
    if (top <= 0) {
        mRows.Beep();
        return;
    }
    const qint64 target = top - 1;
    const qint64 dataRow = VirtualRowToDataRow(target);
    // One step is enough when the selection is at the top edge. If it is further away,
    // SetListIndexVDL below scrolls to the row.
    if (VirtualRowToVisibleRow(target) == -1)
        SetScrollPosition(ScrollPosition() - 1);
    if (extend) {
        SetSelected(dataRow, true);
        // The new row becomes the top of the selection, so the next extending press goes on from
        // there.
        zSelectionAnchorDataRow = dataRow;
    } else {
        SetListIndexVDL(false, dataRow);
    }
}

void VindralCore::pArrowDown(bool extend)
{
    pUpdateSelectedProperties();
    const qint64 bottom = DataRowToVirtualRow(zBottomSelectedDataRow);
    // With nothing selected the bottom is -1, so the test passes and the target below is row 0,
    // the first row.
    if (bottom >= zDataRowCount - 1) {
        mRows.Beep();
        return;
    }
    const qint64 target = bottom + 1;
    const qint64 dataRow = VirtualRowToDataRow(target);
    const qint64 visibleRow = VirtualRowToVisibleRow(target);
    // Tries to keep one row in view below the target. With rows 0 to 9 showing, target 9 scrolls
    // by one to show 1 to 10, and target 10 scrolls by two to show 2 to 11.
    if (visibleRow == -1)
        SetScrollPosition(ScrollPosition() + 2);
    else if (visibleRow == zVisibleRowCount - 1)
        SetScrollPosition(ScrollPosition() + 1);
    // Row 0 is reached here just when nothing was selected, so there is nothing to extend and it
    // is selected alone.
    if (target > 0 && extend) {
        SetSelected(dataRow, true);
        zSelectionAnchorDataRow = dataRow;
    } else {
        SetListIndexVDL(false, dataRow);
    }
}

// ---------------------------------------------------------------------------------------------
// Cell editing

qint64 VindralCore::EditCell(qint64 dataRow, qint64 column)
{
    Q_UNUSED(column)
    const qint64 virtualRow = DataRowToVirtualRow(dataRow);
    // Brings the row into view if needed and returns its visible row, or -1 when there is none; it
    // does not open the editor itself.
    const qint64 top = ScrollPosition();
    if (virtualRow < top || virtualRow >= top + zVisibleRowCount)
        SetScrollPosition(virtualRow);
    return DataRowToVisibleRow(dataRow);
}

void VindralCore::Event_CellGotFocus(qint64 visibleRow, qint64 column)
{
    // Comes first so that the view is locked before the owner's event runs, and the visible row
    // keeps meaning the same data row.
    pEditingCell(true);
    zNeedCellAction = true;
    // Kept as a data row, because the action may come after the row has moved or left the view.
    zCellActionDataRow = VisibleRowToDataRow(visibleRow);
    zCellActionColumn = column;
    mEvents.CellGotFocus(zCellActionDataRow, column);
}

void VindralCore::Event_CellLostFocus(qint64 visibleRow, qint64 column)
{
    // The edit ends also when the owner's event throws.
    struct End {
        VindralCore &core;
        ~End() { core.pEditingCell(false); }
    } end{*this};
    // The argument is converted before the edit ends, while scrolling is still blocked.
    mEvents.CellLostFocus(VisibleRowToDataRow(visibleRow), column);
}

void VindralCore::Event_CellTextChange(qint64 visibleRow, qint64 column)
{
    // Text that changes while refreshes are held or running is taken as the filling of rows, not
    // as typing.
    if (pDisableDataRefresh())
        return;
    mEvents.CellTextChange(VisibleRowToDataRow(visibleRow), column);
}

bool VindralCore::Event_CellKeyDown(qint64 visibleRow, qint64 column, const QString &key)
{
    return mEvents.CellKeyDown(VisibleRowToDataRow(visibleRow), column, key);
}

void VindralCore::Event_CellActionForDataRow(qint64 dataRow, qint64 column)
{
    // Sets the need itself, so the action is raised even if no cell had gained the focus.
    zNeedCellAction = true;
    pDoCellAction(dataRow, column);
}

void VindralCore::pDoCellAction(qint64 dataRow, qint64 column)
{
    if (!zNeedCellAction)
        return;
    // Cleared before the event, so a call from inside it, or a later Event_Close, does not raise
    // the same action again.
    zNeedCellAction = false;
    mEvents.CellAction(dataRow, column);
}

void VindralCore::Event_Close()
{
    // An edit whose action has not been raised yet gets it now, for the cell that last had the
    // focus.
    if (zNeedCellAction)
        pDoCellAction(zCellActionDataRow, zCellActionColumn);
}
