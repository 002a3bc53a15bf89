#pragma once

#include <QtGlobal>
#include <functional>
#include <map>

// A set of row numbers kept as disjoint, non-adjacent ranges, so selecting every row of a data
// set of any size costs one range. Rows are 0 or more.
class VindralRangeSet
{
public:
    void Clear();
    // Makes the set exactly the rows first to last - 1 (nothing when last <= first).
    void Fill(qint64 first, qint64 last);

    bool Contains(qint64 row) const;
    // True when the row was added (false: it was there already).
    bool Insert(qint64 row);
    // True when the row was removed (false: it was not there).
    bool Erase(qint64 row);

    // Adds the rows first to last, both included; gives how many were new, and the lowest and the
    // highest of them (-1 when none was new).
    qint64 InsertRange(qint64 first, qint64 last, qint64 *lowestNew = nullptr, qint64 *highestNew = nullptr);
    // Removes the rows first to last, both included; gives how many were there.
    qint64 EraseRange(qint64 first, qint64 last);

    qint64 Count() const { return mCount; }
    qint64 RangeCount() const { return qint64(mRanges.size()); }
    // The lowest and the highest row, -1 when the set is empty.
    qint64 First() const;
    qint64 Last() const;
    // The lowest row of the set that is row or more, -1 when there is none.
    qint64 NextFrom(qint64 row) const;

    // Calls visit(first, last) for every range in ascending order, last included; stops when the
    // visitor returns false.
    void ForEachRange(const std::function<bool(qint64, qint64)> &visit) const;

private:
    // Counts the rows of [first, last] that are not in the set (first and last included).
    qint64 missingIn(qint64 first, qint64 last, qint64 *lowest, qint64 *highest) const;

    std::map<qint64, qint64> mRanges; // first row -> one past the last row
    qint64 mCount = 0;
};
