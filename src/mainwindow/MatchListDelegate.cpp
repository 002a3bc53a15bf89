/*
 * Paints the match list's cells without the base class: paint moves the origin to the cell's
 * corner, then draws the background and the text over it. The row's label decides the tint and
 * what column 0 shows, while column 1 shows the matched text. pEscapeWalk draws that text in two
 * stages: it first looks for a character that needs an escape within the visible part, then draws
 * either one shortened string or piece by piece. Both stages stop after kMostCharacters
 * characters, so a very long match does not slow down painting.
 */
#include "mainwindow/MatchListDelegate.h"

#include "core/M_Escaping.h"
#include "editors/EF_Special_Styled.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/M_MatchRows.h"
#include "mainwindow/MatchListModel.h"
#include "platform/Appearance.h"

#include <QPainter>
#include <QPainterPath>

namespace
{

// The leftmost point of a cell's text.
constexpr int kTextInset = 3;

// The escape of one character, or the character itself when it is shown as it is.
QString escapeOf(char32_t c)
{
    // Printable ASCII from 0x21 to 0x7E skips the escaping call; the space, 0x20, goes through it.
    if (c > 0x20 && c < 0x7F)
        return QString(QChar(c));
    return M_Escaping::EscapeInvisibles(QString::fromUcs4(&c, 1), QStringLiteral("\\s"), {}, true);
}

bool isShownAsItself(char32_t c, const QString &shown)
{
    // One character takes at most two UTF-16 units, so anything longer must be an escape and needs
    // no comparison.
    return shown.size() <= 2 && shown == QString::fromUcs4(&c, 1);
}

} // namespace

MatchListDelegate::MatchListDelegate(LB_Special *list) : QStyledItemDelegate(list), mList(list) {}

const MatchListModel *MatchListDelegate::model() const
{
    return mList->Rows();
}

QSize MatchListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(100, mList->RowHeight());
}

void MatchListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The shifted origin and the clip must not leak into the next cell, hence the save and restore
    // around both steps.
    painter->save();
    painter->translate(option.rect.topLeft());
    // Set after the translation, so the clip is in cell coordinates. The selection bar relies on
    // it, as its rectangles reach beyond the cell.
    painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
    const bool selected = option.state & QStyle::State_Selected;
    CellBackgroundPaint(*painter, index.row(), index.column(), option.rect.size(), selected, option.palette);
    CellTextPaint(*painter, index.row(), index.column(), option.rect.size(), selected, option.palette,
                  option.font);
    painter->restore();
}

void MatchListDelegate::CellBackgroundPaint(QPainter &painter, int row, int column, const QSize &cell,
                                            bool selected, const QPalette &palette) const
{
    const QString label = model()->Label(row);
    const qint64 number = M_MatchRows::LabelNumber(label);
    const bool group = M_MatchRows::IsGroupLabel(label);
    const int w = cell.width();
    const int h = cell.height();

    QColor fill(Qt::white);
    // The first cell of a group row stays opaque white. Other cells are tinted by the parity of
    // the row's number: 3 takes the first tint, 4 the second.
    if (column != 0 || !group) {
        const auto tints = mTints ? mTints() : std::make_pair(QColor(0, 0, 255), QColor(0x80, 0, 0xFF));
        fill = number % 2 != 0 ? tints.first : tints.second;
        fill.setAlpha(kTintAlpha);
    }
    // The list's own background and selection stay under it: the cell is painted here alone.
    painter.fillRect(QRect(0, 0, w, h), palette.color(QPalette::Active, QPalette::Base));
    painter.fillRect(QRect(0, 0, w, h), fill);

    if (selected) {
        // One bar over the whole row, rounded at its ends, 2 units inside the row; each cell
        // paints its part of it.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
        const int last = mList->model()->columnCount() - 1;
        QRectF bar;
        // With cells 100 wide, the first cell's bar runs from 2 to 202 and the clip cuts off its
        // right end, leaving the left corners rounded. The last cell's bar runs from -100 to 98,
        // which leaves the right corners rounded. Cells between them get a plain rectangle, so the
        // pieces join without a gap.
        if (column == 0)
            bar = QRectF(2, 2, 2 * w, h - 4);
        else if (column >= last)
            bar = QRectF(-w, 2, 2 * w - 2, h - 4);
        else
            bar = QRectF(0, 2, w, h - 4);
        if (column == 0 || column >= last)
            painter.drawRoundedRect(bar, 7.5, 7.5);
        else
            painter.drawRect(bar);
        painter.restore();
    }

    // A white line at the top edge parts a row from the one above; rows numbered 1 and group rows
    // go without it.
    if (number != 1 && !group) {
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLine(0, 0, w, 0);
    }
}

void MatchListDelegate::CellTextPaint(QPainter &painter, int row, int column, const QSize &cell,
                                      bool selected, const QPalette &palette, const QFont &font) const
{
    const QColor incoming =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    const int w = cell.width();
    QFont look = font;
    look.setBold(false);
    look.setItalic(column == 0);
    painter.setFont(look);
    const QFontMetrics metrics(look);
    // The baseline that centres the text: with height 20, ascent 12 and descent 4 it is (20 + 12 -
    // 4) / 2 = 14, so the text spans 2 to 18.
    const int y = (cell.height() + metrics.ascent() - metrics.descent()) / 2;

    if (column == 0) {
        const QString label = model()->Label(row);
        const QColor ink = Appearance::isDarkMode() ? QColor(0xA7, 0xA7, 0xA7) : QColor(0x33, 0x33, 0x33);
        painter.setPen(ink);
        if (model()->IsExpandable(row)) {
            const qreal cy = cell.height() / 2.0;
            const qreal cx = kDisclosureWidth / 2.0;
            QPainterPath triangle;
            // The triangle points down for an expanded row and right for a collapsed one.
            if (model()->IsExpanded(row)) {
                triangle.moveTo(cx - 4, cy - 2);
                triangle.lineTo(cx + 4, cy - 2);
                triangle.lineTo(cx, cy + 3);
            } else {
                triangle.moveTo(cx - 2, cy - 4);
                triangle.lineTo(cx + 3, cy);
                triangle.lineTo(cx - 2, cy + 4);
            }
            triangle.closeSubpath();
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(triangle, ink);
            painter.restore();
        }
        // The triangle's width is kept free on rows without one too, so the labels line up.
        const int x = kDisclosureWidth + kTextInset;
        const qsizetype mark = label.indexOf(M_MatchRows::kGroupMark);
        // The number before the group mark is drawn in full, and the rest is shortened to the
        // space left. qMax keeps that space from going negative in a narrow column.
        if (mark >= 0) {
            const QString number = label.left(mark);
            painter.drawText(x, y, number);
            const int u = metrics.horizontalAdvance(number);
            painter.drawText(x + u, y,
                             metrics.elidedText(label.mid(mark), Qt::ElideRight, qMax(0, w - x - u)));
        } else {
            look.setBold(true);
            painter.setFont(look);
            painter.drawText(x, y, label);
        }
        return;
    }

    const int x = kTextInset;
    if (column != 1) {
        painter.setPen(EF_Special_Styled::OrdinaryTextColor());
        return;
    }
    const QString raw = model()->RawText(row);
    // Empty text has two causes, told apart by the record: the row has no match, or its match has
    // zero width.
    if (raw.isEmpty()) {
        painter.setPen(EscapeColor());
        const bool noMatch = model()->Record(row).NoMatch();
        painter.drawText(x, y, noMatch ? QStringLiteral("[no match]") : QStringLiteral("[zero-width match]"));
        return;
    }
    pEscapeWalk(painter, raw, x, y, w, palette.color(QPalette::Active, QPalette::Text), incoming);
}

void MatchListDelegate::pEscapeWalk(QPainter &painter, const QString &raw, int x, int y, int width,
                                    const QColor &system, const QColor &incoming) const
{
    const QFontMetricsF metrics(painter.font());
    // Where pieces must stop so that the dots still fit: with a width of 200 and dots 12 wide, the
    // limit is 178.
    const double limit = width - metrics.horizontalAdvance(QStringLiteral("...")) - 10;
    // Reads one code point and moves the index past it, by two units for a surrogate pair. A lone
    // surrogate is taken as a single unit, so the index moves on with each call and the loops end.
    const auto next = [&raw](qsizetype &i) {
        char32_t c = raw.at(i).unicode();
        if (raw.at(i).isHighSurrogate() && i + 1 < raw.size() && raw.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(raw.at(i), raw.at(i + 1));
            i += 2;
        } else {
            ++i;
        }
        return c;
    };

    // Whether anything that can show needs an escape: the text is looked at up to the cell's edge.
    bool escapes = false;
    qsizetype end = 0;
    double reach = 0;
    // An escape beyond the cell's edge does not count, since it could not be seen.
    for (int n = 0; end < raw.size() && n < kMostCharacters && reach <= width - x; ++n) {
        const char32_t c = next(end);
        const QString shown = escapeOf(c);
        if (!isShownAsItself(c, shown)) {
            escapes = true;
            break;
        }
        reach += metrics.horizontalAdvance(shown);
    }
    if (!escapes) {
        // The list draws such a text itself, shortened at the cell's edge.
        painter.setPen(EF_Special_Styled::OrdinaryTextColor());
        QString visible = raw.left(end);
        // True when the character cap ended the scan with room to spare, so the dots are added by
        // hand. If the edge ended it, the text is already too wide and elidedText shortens it.
        if (end < raw.size() && reach <= width - x)
            visible += QStringLiteral("...");
        painter.drawText(x, y, metrics.elidedText(visible, Qt::ElideRight, width - x));
        return;
    }

    // Character by character: ordinary ones as they are, invisible ones as their escapes, and
    // "..." right after the last piece that fits.
    painter.setPen(system);
    double pos = 0;
    qsizetype i = 0;
    for (int n = 0; i < raw.size(); ++n) {
        const char32_t c = next(i);
        const QString shown = escapeOf(c);
        bool cut = false;
        // An ordinary character is drawn before the limit is tested, so the last one may run past
        // it. An escape is drawn only if it fits whole, so it is never shown in part.
        if (isShownAsItself(c, shown)) {
            painter.drawText(QPointF(x + pos, y), shown);
            pos += metrics.horizontalAdvance(shown);
            cut = pos >= limit;
        } else {
            painter.setPen(EscapeColor());
            const double w = metrics.horizontalAdvance(shown);
            if (pos + w < limit) {
                painter.drawText(QPointF(x + pos, y), shown);
                pos += w;
            } else {
                cut = true;
            }
            // Without this the characters after an escape, and the dots, would keep the escape
            // colour.
            painter.setPen(incoming);
            cut = cut || pos >= limit;
        }
        // The cap adds dots only if text is left over; a text of exactly kMostCharacters
        // characters ends without them.
        if (cut || (n + 1 >= kMostCharacters && i < raw.size())) {
            painter.drawText(QPointF(x + pos, y), QStringLiteral("..."));
            return;
        }
    }
}
