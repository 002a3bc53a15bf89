/*
 * Maps row numbers to matches and groups by arithmetic over the sorted list of open matches. Rows
 * come in through AddMatchRow and count as pending until FlushAddedRows announces them; the list's
 * own lookups see both kinds, while rowCount and data show the view only announced ones. Opening
 * or closing a match flushes first, edits the open list and renumbers the entries after the
 * change. Labels, records and texts all start from RowAt, and texts then pass through a bounded
 * cache.
 */
#include "mainwindow/MatchListModel.h"

#include "core/M_Escaping.h"

#include <algorithm>

namespace
{

// Texts of this many characters (all rows lately painted together) stay at hand.
constexpr int kTextCacheCharacters = 1 << 22;

// The group takes the low eight bits and the match index the bits above: match 3, group 2 gives 3
// * 256 + 2 = 770. Keys don't depend on row numbers, so opening or closing matches leaves cached
// texts valid.
quint64 textKey(qint64 match, int group)
{
    return (quint64(match) << 8) | quint64(group & 0xff);
}

} // namespace

MatchListModel::MatchListModel(QObject *parent) : QAbstractTableModel(parent)
{
    mTexts.setMaxCost(kTextCacheCharacters);
}

void MatchListModel::SetMatches(const RegExMatchList *matches)
{
    // The old rows go before the pointer changes, so no row is ever read against the wrong
    // records. The list stays empty until AddMatchRow is called for the new ones.
    DeleteAllRows();
    mMatches = matches;
}

void MatchListModel::AddMatchRow()
{
    // A row is added only for a record that exists, so calls beyond the last record do nothing.
    if (!mMatches || mMatchRows >= qint64(mMatches->size()))
        return;
    ++mMatchRows;
    // Announced in batches as well: a slice's time check then sees what the view's header costs
    // for them, and what its end announces stays small.
    if (++mPending >= kAnnouncedBatch)
        FlushAddedRows();
}

void MatchListModel::FlushAddedRows()
{
    if (mPending == 0)
        return;
    // The range is inclusive: with 10 rows known and 5 pending it is 10 to 14. With nothing
    // pending it would end before it starts, hence the early return. The count changes between
    // begin and end, as Qt's model protocol requires.
    beginInsertRows(QModelIndex(), mCommitted, mCommitted + mPending - 1);
    mCommitted += mPending;
    mPending = 0;
    endInsertRows();
}

void MatchListModel::DeleteAllRows()
{
    beginResetModel();
    mOpen.clear();
    mMatchRows = 0;
    mCommitted = 0;
    mPending = 0;
    // Cached texts are keyed by match index, so they would otherwise be returned for different
    // records with the same index.
    mTexts.clear();
    endResetModel();
}

int MatchListModel::pOpenAtOrAbove(int row) const
{
    // Open matches are kept by match index, so their rows ascend as well.
    int lo = 0;
    int hi = int(mOpen.size()) - 1;
    int found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (pMatchRowOf(mOpen[size_t(mid)]) <= row) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

// Restores the running sum from one entry down; entries before it must already be right. With
// match 1 open on 2 groups and match 5 on 3, rowsBefore becomes 0 and 2, which puts match 5 at row
// 7.
void MatchListModel::pRenumber(size_t from)
{
    int before = from == 0 ? 0 : mOpen[from - 1].rowsBefore + mOpen[from - 1].groups;
    for (size_t i = from; i < mOpen.size(); ++i) {
        mOpen[i].rowsBefore = before;
        before += mOpen[i].groups;
    }
}

// Takes the nearest open match at or above the row and measures the distance to it. With only
// match 2 open on 3 groups, row 4 is 2 below it, so group 2 of match 2; row 6 is 4 below, past the
// groups, so match 6 - 0 - 3 = 3. A row outside the list gives match -1.
MatchListModel::RowRef MatchListModel::RowAt(int row) const
{
    if (row < 0 || row >= ListCount())
        return {};
    const int j = pOpenAtOrAbove(row);
    if (j < 0)
        return {row, 0};
    const Open &open = mOpen[size_t(j)];
    const int offset = row - pMatchRowOf(open);
    if (offset <= open.groups)
        return {open.match, offset};
    return {qint64(row) - open.rowsBefore - open.groups, 0};
}

int MatchListModel::RowOfMatch(qint64 match) const
{
    if (match < 0 || match >= mMatchRows)
        return -1;
    // Finds the first open match at or after this one. Its rowsBefore counts just the groups above
    // the wanted row, also when it is the match itself, whose groups lie below. Past the last open
    // match, that one's groups count too: with match 1 open on 2 groups and match 5 on 3, match 6
    // is at row 6 + 2 + 3 = 11.
    const auto at = std::lower_bound(mOpen.begin(), mOpen.end(), match,
                                     [](const Open &open, qint64 m) { return open.match < m; });
    int before = 0;
    if (at != mOpen.end())
        before = at->rowsBefore;
    else if (!mOpen.empty())
        before = mOpen.back().rowsBefore + mOpen.back().groups;
    return int(match) + before;
}

QString MatchListModel::Label(int row) const
{
    const RowRef ref = RowAt(row);
    if (ref.match < 0)
        return QString();
    const QString label = M_MatchRows::MatchLabel(ref.match);
    if (ref.group == 0)
        return label;
    // RowAt reports a group only for an open match, so the search surely lands on its entry and
    // needs no end check.
    const auto at = std::lower_bound(mOpen.begin(), mOpen.end(), ref.match,
                                     [](const Open &open, qint64 m) { return open.match < m; });
    return M_MatchRows::GroupLabel(label, ref.group, at->names);
}

RegExMatch_MBS MatchListModel::Record(int row) const
{
    const RowRef ref = RowAt(row);
    if (ref.match < 0 || !mMatches || ref.match >= qint64(mMatches->size()))
        return RegExMatch_MBS();
    const RegExMatch_MBS &match = pMatch(ref.match);
    if (ref.group == 0)
        return match;
    return RegExMatch_MBS(match, ref.group);
}

M_MatchRows::RowInfo MatchListModel::Info(int row) const
{
    const RegExMatch_MBS record = Record(row);
    M_MatchRows::RowInfo info;
    info.isGroup = RowAt(row).group > 0;
    info.noMatch = record.NoMatch();
    info.start = record.NoMatch() ? -1 : record.StartPos;
    info.length = record.StringLen();
    return info;
}

QString MatchListModel::RawText(int row) const
{
    const RowRef ref = RowAt(row);
    if (ref.match < 0 || !mMatches || ref.match >= qint64(mMatches->size()))
        return QString();
    const quint64 key = textKey(ref.match, ref.group);
    if (const QString *kept = mTexts.object(key))
        return *kept;
    const QString text = pMatch(ref.match).SubExpressionString(ref.group);
    // The cost is the length plus one, so empty texts count as well. It is capped at the cache's
    // limit because QCache discards at once an object that costs more; a huge text is kept but
    // pushes out the others.
    mTexts.insert(key, new QString(text), int(std::min<qsizetype>(text.size() + 1, kTextCacheCharacters)));
    return text;
}

bool MatchListModel::IsExpandable(int row) const
{
    const RowRef ref = RowAt(row);
    // The count includes the whole match, so 2 means one capture group.
    return ref.match >= 0 && ref.group == 0 && mMatches && ref.match < qint64(mMatches->size()) &&
           pMatch(ref.match).SubExpressionCount() >= 2;
}

bool MatchListModel::IsExpanded(int row) const
{
    const RowRef ref = RowAt(row);
    if (ref.match < 0 || ref.group != 0)
        return false;
    return std::binary_search(mOpen.begin(), mOpen.end(), Open{ref.match, 0, {}, 0},
                              [](const Open &a, const Open &b) { return a.match < b.match; });
}

void MatchListModel::InsertGroupRows(int row, const QStringList &names)
{
    // Pending rows must be announced first: the row numbers given to the view below have to fit
    // the rows it already knows.
    FlushAddedRows();
    if (!IsExpandable(row) || IsExpanded(row))
        return;
    const qint64 match = RowAt(row).match;
    const int groups = pMatch(match).SubExpressionCount() - 1;
    const auto at = std::lower_bound(mOpen.begin(), mOpen.end(), match,
                                     [](const Open &open, qint64 m) { return open.match < m; });
    beginInsertRows(QModelIndex(), row + 1, row + groups);
    // Taken before the insertion, which invalidates the iterator. The new entry goes in with
    // rowsBefore 0 and gets its real value from pRenumber.
    const size_t index = size_t(at - mOpen.begin());
    mOpen.insert(at, Open{match, groups, names, 0});
    pRenumber(index);
    mCommitted += groups;
    endInsertRows();
}

void MatchListModel::RemoveGroupRows(int row)
{
    FlushAddedRows();
    if (!IsExpanded(row))
        return;
    const qint64 match = RowAt(row).match;
    const auto at = std::lower_bound(mOpen.begin(), mOpen.end(), match,
                                     [](const Open &open, qint64 m) { return open.match < m; });
    // Read before the entry is erased. Afterwards the same index names the next open match, the
    // first whose rowsBefore has to shrink.
    const int groups = at->groups;
    beginRemoveRows(QModelIndex(), row + 1, row + groups);
    const size_t index = size_t(at - mOpen.begin());
    mOpen.erase(at);
    pRenumber(index);
    mCommitted -= groups;
    endRemoveRows();
}

int MatchListModel::rowCount(const QModelIndex &parent) const
{
    // Pending rows are left out, since Qt expects the count to change only within an announced
    // insertion, removal or reset.
    return parent.isValid() ? 0 : mCommitted;
}

int MatchListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant MatchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= mCommitted)
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return Label(index.row());
        return M_Escaping::EscapeInvisibles(RawText(index.row()), QStringLiteral("\\s"), {}, true);
    }
    if (role == RawTextRole && index.column() == 1)
        return RawText(index.row());
    return QVariant();
}

Qt::ItemFlags MatchListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
