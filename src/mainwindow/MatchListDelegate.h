#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

class LB_Special;
class MatchListModel;
class QPainter;

// Paints the match list's cells. Each match and its group rows are tinted with one of the two
// match colours (odd matches the first, even ones the second, Qt alpha 105), group rows' labels
// on white; a white line separates the matches; the selected row carries one bar with rounded
// ends in the selection colour; match numbers are bold italic, group labels italic; invisible
// characters of the matched text show as escapes in violet (9400FF), and a text that does not fit
// ends in "...". An empty text shows "[no match]" (a group that took no part) or
// "[zero-width match]". Open and closed match rows show a disclosure triangle.
//
// Only what a cell can show is made of a row's text: the escape walk stops at the cell's edge.
class MatchListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The room the disclosure triangle takes at the left of column 0.
    static constexpr int kDisclosureWidth = 16;
    // The escape colour and the Qt alpha of the tints.
    static QColor EscapeColor() { return QColor(0x94, 0x00, 0xFF); }
    static constexpr int kTintAlpha = 105;
    // The most characters of a text the escape walk looks at.
    static constexpr int kMostCharacters = 4096;

    explicit MatchListDelegate(LB_Special *list);

    // Where the two match colours come from; read at every paint. Unset: blue and violet.
    using TintSource = std::function<std::pair<QColor, QColor>()>;
    void SetTintSource(TintSource source) { mTints = std::move(source); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The two painting steps of a cell, in the cell's own coordinates (0, 0, width, height).
    void CellBackgroundPaint(QPainter &painter, int row, int column, const QSize &cell, bool selected,
                             const QPalette &palette) const;
    void CellTextPaint(QPainter &painter, int row, int column, const QSize &cell, bool selected,
                       const QPalette &palette, const QFont &font) const;

private:
    const MatchListModel *model() const;
    void pEscapeWalk(QPainter &painter, const QString &raw, int x, int y, int width, const QColor &system,
                     const QColor &incoming) const;

    LB_Special *mList;
    TintSource mTints;
};
