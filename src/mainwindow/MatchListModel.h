#pragma once

#include "engine/RegExMatch_MBS.h"
#include "mainwindow/M_MatchRows.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>
#include <vector>

// The rows of the match list, read straight from the window's match records: a match row per
// record (in the records' order, which is by start position) and, below an open match row, one
// group row per capture group. Nothing is kept per row: a row is found from its index with a
// binary search over the open matches, and its label, record and texts are made when asked, so
// only the rows being shown ever have strings.
//
// Column 0 shows the label, column 1 the matched text with invisible characters escaped.
class MatchListModel : public QAbstractTableModel, public M_MatchRows::RowsView
{
    Q_OBJECT
public:
    // The unescaped text of a row (column 1's tag).
    static constexpr int RawTextRole = Qt::UserRole + 1;

    explicit MatchListModel(QObject *parent = nullptr);

    // The records the rows stand for; the window keeps them. Empties the list.
    void SetMatches(const RegExMatchList *matches);
    const RegExMatchList *Matches() const { return mMatches; }

    // --- The list's rows ---------------------------------------------------------------------------
    // Rows of the list, added ones not yet announced to the view included.
    int ListCount() const { return mCommitted + mPending; }
    // Match rows in the list.
    qint64 MatchRowCount() const { return mMatchRows; }
    // Appends the row of the next record. The view hears of it at FlushAddedRows, or with the
    // kAnnouncedBatch rows added before it, so that a slice of a fill costs a few announcements.
    static constexpr int kAnnouncedBatch = 1 << 16;
    void AddMatchRow();
    void FlushAddedRows();
    void DeleteAllRows();

    // Where row r stands: its match (index into the records) and group (0 for the match row).
    struct RowRef {
        qint64 match = -1;
        int group = 0;
    };
    RowRef RowAt(int row) const;
    // The row of match i; -1 when it has no row yet.
    int RowOfMatch(qint64 match) const;
    QString Label(int row) const override;
    M_MatchRows::RowInfo Info(int row) const override;
    int Count() const override { return ListCount(); }
    // The record a row stands for: the match's own, or a group record made from it.
    RegExMatch_MBS Record(int row) const;
    // The text as matched (kept for the rows lately shown).
    QString RawText(int row) const;
    bool IsExpandable(int row) const;
    bool IsExpanded(int row) const;
    bool IsGroupRow(int row) const { return RowAt(row).group > 0; }

    // Opens match row `row`: SubExpressionCount - 1 group rows right below it, labelled with names
    // (the pattern's group names). Nothing for a group row, a row without groups or an open one.
    void InsertGroupRows(int row, const QStringList &names);
    // Closes it: removes exactly the group rows it was opened with.
    void RemoveGroupRows(int row);

    // --- QAbstractTableModel ----------------------------------------------------------------------
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Open {
        qint64 match;
        int groups;        // group rows below the match row
        QStringList names; // the group names its labels were made with
        int rowsBefore;    // group rows of the open matches above it
    };
    // The index in mOpen of the last open match whose row is at or above `row`; -1 for none.
    int pOpenAtOrAbove(int row) const;
    int pMatchRowOf(const Open &open) const { return int(open.match) + open.rowsBefore; }
    void pRenumber(size_t from);
    const RegExMatch_MBS &pMatch(qint64 i) const { return (*mMatches)[size_t(i)]; }

    const RegExMatchList *mMatches = nullptr;
    qint64 mMatchRows = 0;   // match rows added
    int mCommitted = 0;      // rows the view knows of
    int mPending = 0;        // rows added since the last announcement
    std::vector<Open> mOpen; // by match index
    // Raw texts of rows lately shown, by (match, group).
    mutable QCache<quint64, QString> mTexts;
};
