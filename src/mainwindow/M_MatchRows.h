#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The rules of the match list and of the selection sync that need no window: row labels, the
// width of the label column, finding rows by label or by source position, the list's scroll
// position after a refill, and the mappings between the source and the replaced text.
//
// Positions count characters (code points) from the start of the whole source, 0-based.
namespace M_MatchRows
{

// --- Labels ------------------------------------------------------------------------------------
// What a group row's label holds after its match number.
inline const QString kGroupMark = QStringLiteral(": $");

// The label of match row i (0-based): i + 1 in decimal.
QString MatchLabel(qint64 matchIndex);
// The label of group row g of the match labelled matchLabel: "12: $2", then a blank and the
// group's name when names has an entry for g (also an empty one).
QString GroupLabel(const QString &matchLabel, int group, const QStringList &names);
bool IsGroupLabel(const QString &label);
// The match number a label starts with (0 when it starts with none).
qint64 LabelNumber(const QString &label);

// --- The label column ----------------------------------------------------------------------------
// The text whose bold width sizes the label column: a "5" per digit of the match count (at most
// 15) and, with capture groups, ": $" and a "5" per digit of the group count (at most 3).
QString WidthSample(qint64 matchCount, int groupCount);
// The narrowest the label column gets for the widest group name: 60, or 60 more than the name,
// but at most 120.
int WidthFloor(int longestGroupNameWidth);
// The column's width for the sample's measured width.
int ColumnWidth(int floor, double sampleWidth);

// --- Rows ------------------------------------------------------------------------------------------
// What a row stands for: its match or group (start -1 for a group that took no part).
struct RowInfo {
    qint64 start = -1;
    qint64 length = 0;
    bool isGroup = false;
    bool noMatch = false;
};
// Whether a row contains position p: from its start through its end, where a match row ends
// just after its last character and a group row at its last character.
bool Contains(const RowInfo &row, qint64 p);

// The list's rows as these rules read them.
class RowsView
{
public:
    virtual ~RowsView() = default;
    virtual int Count() const = 0;
    virtual QString Label(int row) const = 0;
    virtual RowInfo Info(int row) const = 0;
};

// The row a source selection starting at a selects: the last row in list order that contains
// a, found by a binary search (rows of groups that took no part are passed over); -1 for none.
int RowForPosition(const RowsView &rows, qint64 a);

// Finding the remembered row again after a refill: label is the remembered label, matchRows the
// number of match rows. row is the row to select (-1: none); anchor is the match's own row.
struct Reselection {
    int row = -1;
    int anchor = -1;
};
Reselection FindRowToReselect(const RowsView &rows, const QString &label, int matchRows);
// The top row after a refill: the remembered one when it is 0 or more; otherwise the anchor, or
// three rows above the selected row when it lies more than three rows below its anchor.
int RestoredScrollPosition(int remembered, int selectedRow, int anchorRow);

// The rows to open again after a refill, in the order to open them (bottom up): row b - 1 of
// every remembered label number b with 1 <= b <= matchRows.
std::vector<int> RowsToReexpand(const QSet<QString> &expandedLabels, int matchRows);

// --- Source and replaced text ------------------------------------------------------------------------
// A match in the source and its replacement in the replaced text.
struct MatchSpan {
    qint64 start = 0;
    qint64 length = 0;
    qint64 replacementPos = 0;
    qint64 replacementLength = 0;
};
class MatchSpans
{
public:
    virtual ~MatchSpans() = default;
    virtual qint64 Count() const = 0;
    virtual MatchSpan At(qint64 i) const = 0;
};

struct Selection {
    qint64 start = 0;
    qint64 length = 0;
    bool operator==(const Selection &) const = default;
};
// The replaced-text selection for a source selection (start a, length len): the whole
// replacement when a lies inside a match, else the same distance after the previous match's
// replacement (at least one character).
Selection SourceToReplaced(const MatchSpans &matches, qint64 a, qint64 length);
// The source selection for a replaced-text position l: the whole match when l lies inside a
// replacement, else one character the same distance after the previous match.
Selection ReplacedToSource(const MatchSpans &matches, qint64 l);

// --- Arrow keys in the replaced text -----------------------------------------------------------------
// The field shows its caret as a one-character selection, so an arrow or page key first
// collapses it.
enum class ArrowAction { None, Collapse, Extend };
struct ArrowKey {
    ArrowAction action = ArrowAction::None;
    bool handled = false; // the field must not process the key itself
    bool operator==(const ArrowKey &) const = default;
};
// key is a Qt::Key value; selectionLength the field's selection length before the key.
ArrowKey ReplacedArrowKey(int key, bool shift, qint64 selectionLength);

} // namespace M_MatchRows
