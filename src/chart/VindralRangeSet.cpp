/*
 * Stores rows as half-open ranges in an ordered map, while callers pass inclusive bounds, so edits
 * work with last + 1. Lookups take the first range starting after a row, then step back to the one
 * that may hold it. Inserting counts the missing rows before merging, and erasing counts overlaps
 * as it cuts; both keep mCount equal to the total length of the ranges.
 */
#include "chart/VindralRangeSet.h"

#include <algorithm>

void VindralRangeSet::Clear()
{
    mRanges.clear();
    mCount = 0;
}

void VindralRangeSet::Fill(qint64 first, qint64 last)
{
    Clear();
    if (last > first) {
        mRanges.emplace(first, last);
        mCount = last - first;
    }
}

bool VindralRangeSet::Contains(qint64 row) const
{
    auto it = mRanges.upper_bound(row);
    if (it == mRanges.begin())
        return false;
    --it;
    return row < it->second;
}

bool VindralRangeSet::Insert(qint64 row)
{
    // Negative rows are refused here, and a result of 1 means the row was new.
    return row >= 0 && InsertRange(row, row) == 1;
}

bool VindralRangeSet::Erase(qint64 row)
{
    return row >= 0 && EraseRange(row, row) == 1;
}

// With ranges 2-4 and 8-9, asking for 3 to 9 moves at to 5, finds the gap 5-7 and returns 3, with
// lowest 5 and highest 7.
qint64 VindralRangeSet::missingIn(qint64 first, qint64 last, qint64 *lowest, qint64 *highest) const
{
    qint64 missing = 0;
    qint64 low = -1;
    qint64 high = -1;
    qint64 at = first;
    auto it = mRanges.upper_bound(first);
    if (it != mRanges.begin()) {
        auto before = std::prev(it);
        if (before->second > at)
            at = before->second;
    }
    for (; at <= last; ++it) {
        const qint64 gapEnd = it == mRanges.end() ? last + 1 : std::min(it->first, last + 1);
        if (gapEnd > at) {
            missing += gapEnd - at;
            if (low < 0)
                low = at;
            high = gapEnd - 1;
        }
        // The gap after the final range is counted by now; advancing past end() would be
        // undefined.
        if (it == mRanges.end())
            break;
        at = std::max(at, it->second);
    }
    if (lowest)
        *lowest = low;
    if (highest)
        *highest = high;
    return missing;
}

qint64 VindralRangeSet::InsertRange(qint64 first, qint64 last, qint64 *lowestNew, qint64 *highestNew)
{
    first = std::max<qint64>(first, 0);
    if (last < first) {
        if (lowestNew)
            *lowestNew = -1;
        if (highestNew)
            *highestNew = -1;
        return 0;
    }
    const qint64 added = missingIn(first, last, lowestNew, highestNew);
    if (added == 0)
        return 0;
    qint64 begin = first;
    qint64 end = last + 1;
    // Merge every range that overlaps or touches [begin, end).
    auto it = mRanges.upper_bound(begin);
    if (it != mRanges.begin()) {
        auto before = std::prev(it);
        // Equality counts here: a range ending exactly at begin is joined, which keeps ranges
        // non-adjacent.
        if (before->second >= begin)
            it = before;
    }
    while (it != mRanges.end() && it->first <= end) {
        begin = std::min(begin, it->first);
        end = std::max(end, it->second);
        it = mRanges.erase(it);
    }
    mRanges.emplace(begin, end);
    mCount += added;
    return added;
}

qint64 VindralRangeSet::EraseRange(qint64 first, qint64 last)
{
    first = std::max<qint64>(first, 0);
    if (last < first || mRanges.empty())
        return 0;
    const qint64 end = last + 1;
    qint64 removed = 0;
    auto it = mRanges.upper_bound(first);
    if (it != mRanges.begin()) {
        auto before = std::prev(it);
        // Strictly greater, since a range ending at first shares no row with the span.
        if (before->second > first)
            it = before;
    }
    // Erasing 4 to 8 from the range 2-9 removes 5 rows and puts back 2-3 and 9.
    while (it != mRanges.end() && it->first < end) {
        const qint64 rangeBegin = it->first;
        const qint64 rangeEnd = it->second;
        removed += std::min(rangeEnd, end) - std::max(rangeBegin, first);
        it = mRanges.erase(it);
        if (rangeBegin < first)
            mRanges.emplace(rangeBegin, first);
        // The kept tail starts at end, so pointing it there stops the loop.
        if (rangeEnd > end)
            it = mRanges.emplace(end, rangeEnd).first;
    }
    mCount -= removed;
    return removed;
}

qint64 VindralRangeSet::First() const
{
    return mRanges.empty() ? -1 : mRanges.begin()->first;
}

qint64 VindralRangeSet::Last() const
{
    return mRanges.empty() ? -1 : std::prev(mRanges.end())->second - 1;
}

qint64 VindralRangeSet::NextFrom(qint64 row) const
{
    // A negative start searches from row 0.
    row = std::max<qint64>(row, 0);
    auto it = mRanges.upper_bound(row);
    if (it != mRanges.begin()) {
        auto before = std::prev(it);
        if (row < before->second)
            return row;
    }
    return it == mRanges.end() ? -1 : it->first;
}

void VindralRangeSet::ForEachRange(const std::function<bool(qint64, qint64)> &visit) const
{
    for (const auto &[first, end] : mRanges) {
        // The visitor must not change the set, because the loop is walking the map itself.
        if (!visit(first, end - 1))
            return;
    }
}
