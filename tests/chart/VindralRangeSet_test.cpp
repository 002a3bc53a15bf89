/*
 * Checks VindralRangeSet, which keeps row numbers as ranges, against a std::set that holds the
 * same rows one by one. The first test applies each random change to both, compares the results
 * and then has expectSame compare the whole content. The second test covers one very large range,
 * splitting and rejoining it, and the empty and refused cases.
 */
#include "chart/VindralRangeSet.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace
{
// Compares the set with a plain set of rows, range by range.
void expectSame(const VindralRangeSet &ranges, const std::set<qint64> &rows, const std::string &label)
{
    EXPECT_EQ(ranges.Count(), qint64(rows.size())) << label;
    EXPECT_EQ(ranges.First(), rows.empty() ? -1 : *rows.begin()) << label;
    EXPECT_EQ(ranges.Last(), rows.empty() ? -1 : *rows.rbegin()) << label;
    std::set<qint64> listed;
    // Two below row 0, so that a first range starting at 0 passes the check: 0 > -1.
    qint64 previousEnd = -2;
    ranges.ForEachRange([&](qint64 first, qint64 last) {
        // Neighbouring ranges must be merged: 3 to 5 followed by 6 to 8 fails, as 6 > 6 is false.
        EXPECT_GT(first, previousEnd + 1) << label << ": ranges touch or overlap";
        previousEnd = last;
        for (qint64 row = first; row <= last; ++row)
            listed.insert(row);
        return true;
    });
    EXPECT_EQ(listed, rows) << label;
}
} // namespace

TEST(VindralRangeSet, RangesAgainstAPlainSet)
{
    // The fixed seed repeats the same sequence, so a step number in a failure label can be
    // reproduced.
    std::mt19937 random(7);
    VindralRangeSet ranges;
    std::set<qint64> rows;
    for (int step = 0; step < 3000; ++step) {
        const qint64 a = random() % 200;
        const qint64 b = a + random() % 12;
        const std::string label = "step " + std::to_string(step);
        switch (random() % 5) {
        case 0: {
            // Starting at 0 while -1 is expected shows that a call adding nothing still writes
            // both outputs.
            qint64 low = 0, high = 0;
            qint64 expectedLow = -1, expectedHigh = -1, added = 0;
            for (qint64 row = a; row <= b; ++row) {
                if (rows.insert(row).second) {
                    ++added;
                    expectedHigh = row;
                    if (expectedLow < 0)
                        expectedLow = row;
                }
            }
            EXPECT_EQ(ranges.InsertRange(a, b, &low, &high), added) << label;
            EXPECT_EQ(low, expectedLow) << label;
            EXPECT_EQ(high, expectedHigh) << label;
            break;
        }
        case 1: {
            qint64 removed = 0;
            for (qint64 row = a; row <= b; ++row)
                removed += qint64(rows.erase(row));
            EXPECT_EQ(ranges.EraseRange(a, b), removed) << label;
            break;
        }
        case 2:
            // Both sets change inside the assertion; dropping it would leave the random sequence
            // with fewer inserts.
            EXPECT_EQ(ranges.Insert(a), rows.insert(a).second) << label;
            break;
        case 3:
            EXPECT_EQ(ranges.Erase(a), rows.erase(a) == 1) << label;
            break;
        default: {
            EXPECT_EQ(ranges.Contains(a), rows.count(a) == 1) << label;
            const auto next = rows.lower_bound(a);
            EXPECT_EQ(ranges.NextFrom(a), next == rows.end() ? -1 : *next) << label;
            break;
        }
        }
        expectSame(ranges, rows, label);
    }
}

TEST(VindralRangeSet, EveryRowOfAHugeSetIsOneRange)
{
    VindralRangeSet ranges;
    // The second argument is not the last row: 0 to 1114112 inclusive would count 1114113.
    ranges.Fill(0, 1114112);
    EXPECT_EQ(ranges.Count(), 1114112);
    EXPECT_EQ(ranges.RangeCount(), 1);
    EXPECT_TRUE(ranges.Erase(500000));
    EXPECT_EQ(ranges.RangeCount(), 2);
    EXPECT_FALSE(ranges.Contains(500000));
    // Fills the gap between 499999 and 500001, which must join both halves again.
    EXPECT_TRUE(ranges.Insert(500000));
    EXPECT_EQ(ranges.RangeCount(), 1);
    EXPECT_EQ(ranges.NextFrom(-5), 0);
    ranges.Clear();
    EXPECT_EQ(ranges.Count(), 0);
    EXPECT_EQ(ranges.NextFrom(0), -1);
    EXPECT_FALSE(ranges.Insert(-1));
    EXPECT_EQ(ranges.InsertRange(5, 4), 0);
}
