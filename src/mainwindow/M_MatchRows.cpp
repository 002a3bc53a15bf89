/*
 * Computes, without touching a window, which row of the match list belongs to a source position or
 * a remembered label, and how selections translate between source and replaced text. Labels carry
 * the structure: the group mark and leading number written here are read back to tell group rows
 * from match rows and to find a row's match. After a refill, the row and anchor found for the old
 * label feed the scroll rule. Both text mappings share one binary search, which needs the matches
 * in ascending order.
 */
#include "mainwindow/M_MatchRows.h"

#include "core/M_TextUtils.h"
#include "core/Preferences.h"

#include <algorithm>

namespace M_MatchRows
{

QString MatchLabel(qint64 matchIndex)
{
    return QString::number(matchIndex + 1);
}

QString GroupLabel(const QString &matchLabel, int group, const QStringList &names)
{
    QString label = matchLabel + kGroupMark + QString::number(group);
    if (group >= 0 && group < names.size())
        label += QLatin1Char(' ') + names.at(group);
    return label;
}

bool IsGroupLabel(const QString &label)
{
    return M_TextUtils::Contains(label, kGroupMark);
}

qint64 LabelNumber(const QString &label)
{
    return Preferences::IntegerFromText(label);
}

QString WidthSample(qint64 matchCount, int groupCount)
{
    // Fives stand in for the real digits, so the width depends on digit counts alone: 1234 matches
    // with 12 groups give "5555: $55".
    const auto fives = [](qint64 n, int most) {
        return QString(std::min<qsizetype>(QString::number(n).size(), most), QLatin1Char('5'));
    };
    QString sample = fives(matchCount, 15);
    if (groupCount > 0)
        sample += kGroupMark + fives(groupCount, 3);
    return sample;
}

int WidthFloor(int longestGroupNameWidth)
{
    // A width of 0 means no group name, a 30 wide name gives 90, and an 80 wide one is capped at
    // 120.
    return longestGroupNameWidth == 0 ? 60 : std::min(longestGroupNameWidth + 60, 120);
}

int ColumnWidth(int floor, double sampleWidth)
{
    // The cast drops the fraction: a sample 40.7 wide asks for 65, which counts when the floor is
    // lower.
    return std::max(floor, int(sampleWidth + 25));
}

bool Contains(const RowInfo &row, qint64 p)
{
    if (row.noMatch || row.start < 0)
        return false;
    // With start 5 and length 3 a match row covers 5 to 8 and a group row 5 to 7. An empty match
    // therefore still contains its start, while an empty group contains nothing.
    const qint64 end = row.isGroup ? row.start + row.length - 1 : row.start + row.length;
    return row.start <= p && p <= end;
}

// Works in two stages: a binary search finds some row at or near a, then a forward scan picks the
// last row that contains it. The search relies on row starts that don't decrease down the list,
// apart from groups without a place.
int RowForPosition(const RowsView &rows, qint64 a)
{
    const int count = rows.Count();
    if (count == 0)
        return -1;
    int lo = 0;
    int hi = count - 1;
    int last = -1;
    int scanFrom = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        int r = mid;
        RowInfo info = rows.Info(r);
        // A group that took no part has no place: its nearest row above with one stands for it.
        while (info.noMatch && r > 0)
            info = rows.Info(--r);
        if (Contains(info, a)) {
            scanFrom = r;
            break;
        }
        if (info.start > a) {
            hi = mid - 1;
        } else {
            last = r;
            lo = mid + 1;
        }
    }
    // No probe hit, but the match may still contain a between its groups. Take a match at 5 of
    // length 6 with groups at 5 (length 2) and 9, and a = 8: the search ends on the first group,
    // and stepping back to the match row finds the hit.
    if (scanFrom < 0) {
        if (last < 0)
            return -1;
        scanFrom = last;
        while (scanFrom > 0 && IsGroupLabel(rows.Label(scanFrom)))
            --scanFrom;
    }
    // The last row up to the first that starts after a: an open match's innermost group wins,
    // and of two adjacent matches the later one.
    int target = -1;
    // Rows past hi were already ruled out as starting after a, so the scan needn't go beyond it.
    for (int r = scanFrom; r <= hi && r < count; ++r) {
        const RowInfo info = rows.Info(r);
        if (info.noMatch)
            continue;
        if (a < info.start)
            break;
        if (Contains(info, a))
            target = r;
    }
    return target;
}

// Looks for the exact label and, on the way, for the match's own row, which is the fallback when
// the match is closed and its group rows are absent. For "3: $1" in the rows "1", "2", "2: $1",
// "3", "3: $1" the scan starts at row 2 and returns row 4 with anchor 3.
Reselection FindRowToReselect(const RowsView &rows, const QString &label, int matchRows)
{
    if (label.isEmpty())
        return {};
    const qint64 n = LabelNumber(label);
    const qint64 k = n - 1;
    if (k < 0 || k >= matchRows)
        return {};
    int target = -1;
    int own = -1;
    const int count = rows.Count();
    // Each earlier match has at least its own row, so match n can't stand above row n - 1; open
    // groups only push it further down.
    for (int r = int(k); r < count; ++r) {
        const QString l = rows.Label(r);
        const qint64 m = LabelNumber(l);
        if (m > n)
            break;
        if (l.compare(label, Qt::CaseInsensitive) == 0) {
            target = r;
            break;
        }
        if (m == n && !IsGroupLabel(l))
            own = r;
    }
    // A match label is its own anchor; the loop stopped before it could record that row.
    if (target >= 0 && !IsGroupLabel(label))
        own = target;
    Reselection found;
    found.row = target >= 0 ? target : own;
    found.anchor = own >= 0 ? own : found.row;
    return found;
}

int RestoredScrollPosition(int remembered, int selectedRow, int anchorRow)
{
    if (remembered >= 0)
        return remembered;
    // With the anchor at 5, a selected row 8 scrolls to 5, but a selected row 10 scrolls to 7.
    return selectedRow - anchorRow > 3 ? selectedRow - 3 : anchorRow;
}

std::vector<int> RowsToReexpand(const QSet<QString> &expandedLabels, int matchRows)
{
    std::vector<qint64> numbers;
    numbers.reserve(size_t(expandedLabels.size()));
    for (const QString &key : expandedLabels)
        numbers.push_back(LabelNumber(key));
    // Opening a row inserts rows below it, so going from the highest number down keeps b - 1 valid
    // for the matches still to open. Labels 2, 5 and 9 with 6 match rows give rows 4 and 1.
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    std::vector<int> rows;
    for (const qint64 b : numbers) {
        if (b >= 1 && b <= matchRows)
            rows.push_back(int(b - 1));
    }
    return rows;
}

namespace
{

// The binary search of both mappings: inside is the match whose span holds position p (-1 for
// none), previous the last one that starts at or before p.
struct Found {
    qint64 inside = -1;
    qint64 previous = -1;
};

// The two accessors choose the side to search, source or replaced text, and the starts on that
// side must ascend. Spans are half-open, so an empty one is never inside; it can only become
// previous. previous is meaningful only while inside is -1.
template <class Start, class Length>
Found search(const MatchSpans &matches, qint64 p, Start start, Length length)
{
    Found found;
    qint64 lo = 0;
    qint64 hi = matches.Count() - 1;
    while (lo <= hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        const MatchSpan m = matches.At(mid);
        if (start(m) <= p && p < start(m) + length(m)) {
            found.inside = mid;
            return found;
        }
        if (start(m) > p) {
            hi = mid - 1;
        } else {
            found.previous = mid;
            lo = mid + 1;
        }
    }
    return found;
}

} // namespace

Selection SourceToReplaced(const MatchSpans &matches, qint64 a, qint64 length)
{
    const Found found = search(
        matches, a, [](const MatchSpan &m) { return m.start; }, [](const MatchSpan &m) { return m.length; });
    if (found.inside >= 0) {
        const MatchSpan m = matches.At(found.inside);
        return {m.replacementPos, m.replacementLength};
    }
    if (found.previous >= 0) {
        const MatchSpan p = matches.At(found.previous);
        // Adds the shift that had built up before the previous match and that match's own change
        // in length. If 3 characters at 10 became 5 at 10, position 20 maps to 20 + 0 + 5 - 3 =
        // 22.
        return {a + (p.replacementPos - p.start) + p.replacementLength - p.length,
                std::max<qint64>(length, 1)};
    }
    // Ahead of the first match both texts are the same, so the position carries over.
    return {a, std::max<qint64>(length, 1)};
}

Selection ReplacedToSource(const MatchSpans &matches, qint64 l)
{
    const Found found = search(
        matches, l, [](const MatchSpan &m) { return m.replacementPos; },
        [](const MatchSpan &m) { return m.replacementLength; });
    if (found.inside >= 0) {
        const MatchSpan m = matches.At(found.inside);
        return {m.start, m.length};
    }
    if (found.previous >= 0) {
        const MatchSpan p = matches.At(found.previous);
        // The reverse of the sum in SourceToReplaced: with the same match, 22 + 3 - 0 - 5 gives 20
        // again.
        return {l + p.length - (p.replacementPos - p.start) - p.replacementLength, 1};
    }
    return {l, 1};
}

ArrowKey ReplacedArrowKey(int key, bool shift, qint64 selectionLength)
{
    // A page key goes from the caret as the arrow up or down does.
    const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown;
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || down || key == Qt::Key_PageUp;
    if (!arrow)
        return {};
    // Without Shift the field still moves the caret itself; a selection of another length than 1
    // is a real one and is left alone.
    if (!shift)
        return {selectionLength == 1 ? ArrowAction::Collapse : ArrowAction::None, false};
    // The key is the arrow whatever else is held: Ctrl+Shift+Right too adds one character.
    if (key == Qt::Key_Right)
        return {ArrowAction::Extend, true};
    // Collapsing first keeps the caret's one character from counting as the start of the new
    // selection; the key then still goes to the field.
    if (down && selectionLength == 1)
        return {ArrowAction::Collapse, false};
    return {};
}

} // namespace M_MatchRows
