#include "editors/ColouredTextPainter.h"

#include "editors/EF_OwnerTextView.h"
#include "editors/LongLines.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ColouredTextPainter
{
namespace
{

// The editor's protected helpers that drawing needs, reached through pointers to members.
struct EditorAccess : QPlainTextEdit {
    using QPlainTextEdit::blockBoundingRect;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;
    using QPlainTextEdit::getPaintContext;
};

QRectF blockRect(const QPlainTextEdit *editor, const QTextBlock &block)
{
    return (editor->*(&EditorAccess::blockBoundingRect))(block);
}

// Lines this long are drawn only where the paint event's area lies.
constexpr int kNarrowLineLength = 256;
// The lines of a long block are shaped on their own (LongLines), when no longer than a long block
// themselves and without right-to-left text (ordered over the whole paragraph) or tabs (whose
// widths the block's layout keeps from its own history).
constexpr int kLongBlock = int(LongLines::kShapedAlone);

// The block's direction. Qt finds it by reading the block up to its first strong character, which
// is all of a line without one (digits, NULs), for each visual line drawn; a long block laid out by
// the editors' LongLineLayout has it in its layout's options, worked out once per layout.
Qt::LayoutDirection directionOf(const QTextBlock &block)
{
    const Qt::LayoutDirection laidOut = block.layout()->textOption().textDirection();
    if (block.length() > kLongBlock && block.layout()->lineCount() > 0 &&
        laidOut != Qt::LayoutDirectionAuto &&
        block.blockFormat().layoutDirection() == Qt::LayoutDirectionAuto)
        return laidOut;
    return block.textDirection();
}

// A line of a block, shaped: the block's own line, or one shaped on its own from the line's text.
// Positions given to and taken from `line` are `base` less than those in the block.
struct ShapedLine {
    QTextLine line;
    int base = 0;
    QString text; // from base
    std::unique_ptr<QTextLayout> own;
};

bool shapedInTheBlock(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c == '\t')
            return true;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDF:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// blockText: the block's text, or empty for a long block (read only if a line must be shaped in
// the block after all).
ShapedLine shapeLine(const QTextBlock &block, int lineIndex, const QString &blockText)
{
    const QTextLine line = block.layout()->lineAt(lineIndex);
    const auto inBlock = [&] {
        return ShapedLine{line, 0, block.length() > kLongBlock ? block.text() : blockText, nullptr};
    };
    if (block.length() <= kLongBlock || line.textLength() > kLongBlock ||
        directionOf(block) != Qt::LeftToRight)
        return inBlock();
    const QTextDocument *doc = block.document();
    const int blockPos = block.position();
    const int start = line.textStart();
    const int end = start + line.textLength();
    // Read a character at a time: a cursor placed in the block asks the block's layout for its x.
    QString text(end - start, Qt::Uninitialized);
    for (int k = start; k < end; ++k)
        text[k - start] = doc->characterAt(blockPos + k);
    if (shapedInTheBlock(text))
        return inBlock();
    auto own = std::make_unique<QTextLayout>(text, doc->defaultFont());
    own->setCacheEnabled(true); // shaped once for all the positions asked of it
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    own->setTextOption(option);
    // The fonts of the characters' own formats.
    QList<QTextLayout::FormatRange> formats;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int a = std::max(fragment.position() - blockPos, start);
        const int b = std::min(fragment.position() - blockPos + fragment.length(), end);
        if (a < b)
            formats.append({a - start, b - a, fragment.charFormat()});
    }
    own->setFormats(formats);
    own->beginLayout();
    QTextLine shaped = own->createLine();
    shaped.setLeadingIncluded(true);
    shaped.setLineWidth(line.width());
    shaped.setPosition(line.position());
    own->endLayout();
    return {shaped, start, std::move(text), std::move(own)};
}

struct LinePainter {
    QPlainTextEdit *editor;
    QPainter &painter;
    const QRect &clip;
    const Colourer &colourer;
    const std::vector<std::pair<int, int>> &selectionRanges;
    const std::vector<QTextCharFormat> &selectionFormats;
    const QString &blockText; // empty for a long block, whose lines read their own

    void paint(const QTextBlock &block, int lineIndex, const QPointF &offset) const;
};

void LinePainter::paint(const QTextBlock &block, int lineIndex, const QPointF &offset) const
{
    const QTextLayout *layout = block.layout();
    const QTextLine blockLine = layout->lineAt(lineIndex);
    const QRectF lineRect = blockLine.rect().translated(offset);
    if (lineRect.bottom() < clip.top() || lineRect.top() > clip.bottom())
        return;
    const ShapedLine shaped = shapeLine(block, lineIndex, blockText);
    const QTextLine &line = shaped.line;
    const int base = shaped.base;
    const int blockPos = block.position();
    const int lineStart = blockLine.textStart();
    const int lineEnd = lineStart + blockLine.textLength();
    int from = lineStart;
    int to = lineEnd;
    if (to - from > kNarrowLineLength) {
        // A long unwrapped line: only the part within the area being painted, with a margin,
        // never cutting a surrogate pair.
        const QTextDocument *doc = block.document();
        const int left = base + line.xToCursor(clip.left() - offset.x(), QTextLine::CursorBetweenCharacters);
        const int right =
            base + line.xToCursor(clip.right() - offset.x(), QTextLine::CursorBetweenCharacters);
        from = std::max(from, std::min(left, right) - 4);
        to = std::min(to, std::max(left, right) + 4);
        if (from > lineStart && doc->characterAt(blockPos + from).isLowSurrogate())
            --from;
        if (to < lineEnd && doc->characterAt(blockPos + to).isLowSurrogate())
            ++to;
    }
    const auto xOf = [&](int k) { return line.cursorToX(k - base); };
    const bool lastLine = lineIndex == layout->lineCount() - 1;

    // Backgrounds: character formats first, then the selections over them.
    const auto fillRange = [&](int a, int b, const QBrush &brush, bool toLineEnd) {
        a = std::max(a, from);
        b = std::min(b, to);
        if (a > b || (a == b && !toLineEnd))
            return;
        const qreal x1 = xOf(a);
        qreal x2 = xOf(b);
        if (toLineEnd)
            x2 += QFontMetricsF(editor->font()).horizontalAdvance(QLatin1Char(' '));
        painter.fillRect(QRectF(offset.x() + x1, lineRect.top(), x2 - x1, lineRect.height()), brush);
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() - blockPos >= to ||
            fragment.position() - blockPos + fragment.length() <= from)
            continue;
        const QBrush background = fragment.charFormat().background();
        if (background.style() != Qt::NoBrush) {
            const int a = fragment.position() - blockPos;
            fillRange(a, a + fragment.length(), background, false);
        }
    }
    // An empty brush of a selection (a hidden one) draws nothing and leaves the text's colours,
    // as Qt's own text layout does.
    for (size_t s = 0; s < selectionRanges.size(); ++s) {
        const QTextCharFormat &format = selectionFormats[s];
        if (format.background().style() == Qt::NoBrush)
            continue;
        const auto [a, b] = selectionRanges[s];
        if (format.boolProperty(QTextFormat::FullWidthSelection)) {
            painter.fillRect(QRectF(0, lineRect.top(), editor->viewport()->width(), lineRect.height()),
                             format.background());
            continue;
        }
        // A selection that goes on past the block's end shows its line break as a blank.
        fillRange(a, b, format.background(), lastLine && b >= block.length());
    }

    // The colour of every character of the range: its format's, the owner's over it, a
    // selection's over both.
    const size_t count = size_t(std::max(0, to - from));
    const QRgb plain = editor->palette().color(QPalette::Text).rgba();
    std::vector<QRgb> colors(count, plain);
    std::unique_ptr<bool[]> underlines(new bool[std::max<size_t>(count, 1)]());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QBrush foreground = fragment.charFormat().foreground();
        if (foreground.style() == Qt::NoBrush)
            continue;
        const int a = std::max(fragment.position() - blockPos, from);
        const int b = std::min(fragment.position() - blockPos + fragment.length(), to);
        for (int k = a; k < b; ++k)
            colors[size_t(k - from)] = foreground.color().rgba();
    }
    if (count > 0) {
        for (const ColourRun &run : colourer(blockPos + from, blockPos + to)) {
            const qint64 a = std::max<qint64>(run.start, blockPos + from);
            const qint64 b = std::min<qint64>(run.start + run.length, blockPos + to);
            for (qint64 k = a; k < b; ++k) {
                colors[size_t(k - blockPos - from)] = run.colour.rgba();
                underlines[size_t(k - blockPos - from)] = run.underline;
            }
        }
    }
    for (size_t s = 0; s < selectionRanges.size(); ++s) {
        const QTextCharFormat &format = selectionFormats[s];
        if (format.foreground().style() == Qt::NoBrush)
            continue;
        const int a = std::max(selectionRanges[s].first, from);
        const int b = std::min(selectionRanges[s].second, to);
        for (int k = a; k < b; ++k)
            colors[size_t(k - from)] = format.foreground().color().rgba();
    }

    // The glyphs, one run of equal colour at a time, and the owner's underlines below them.
    const QFontMetricsF metrics(editor->font());
    const auto draw = [&](QGlyphRun run) {
        // The run's own lines are drawn here: QPainter maps their place through the painter's
        // transform twice, which puts them off the glyphs in a widget inside a window.
        const QGlyphRun::GlyphRunFlags lines =
            run.flags() & (QGlyphRun::Underline | QGlyphRun::Overline | QGlyphRun::StrikeOut);
        run.setFlags(run.flags() & ~lines);
        painter.drawGlyphRun(offset, run);
        const QList<QPointF> positions = run.positions();
        if (!lines || positions.isEmpty())
            return;
        const QRawFont font = run.rawFont();
        const QList<QPointF> advances = font.advancesForGlyphIndexes(run.glyphIndexes());
        qreal left = positions.first().x();
        qreal right = left;
        for (qsizetype g = 0; g < positions.size(); ++g) {
            const qreal x = positions[g].x();
            left = std::min(left, x);
            right = std::max(right, x + (g < advances.size() ? advances[g].x() : 0));
        }
        const qreal baseline = offset.y() + positions.first().y();
        const qreal thickness = std::max<qreal>(1, font.lineThickness());
        const auto stroke = [&](qreal y) {
            painter.fillRect(QRectF(offset.x() + left, y, right - left, thickness), painter.pen().color());
        };
        if (lines & QGlyphRun::Underline)
            stroke(baseline + std::ceil(font.underlinePosition()));
        if (lines & QGlyphRun::Overline)
            stroke(baseline - font.ascent());
        if (lines & QGlyphRun::StrikeOut)
            stroke(baseline - std::round(font.ascent() / 3));
    };
    const auto underline = [&](int k, int end, QRgb color) {
        const qreal y = lineRect.top() + blockLine.ascent() + metrics.underlinePos();
        const qreal x1 = offset.x() + xOf(k);
        const qreal x2 = offset.x() + xOf(end);
        painter.fillRect(
            QRectF(std::min(x1, x2), y, std::abs(x2 - x1), std::max<qreal>(1, metrics.lineWidth())),
            QColor::fromRgba(color));
    };
    const auto sameRun = [&](qsizetype i, qsizetype j) {
        return colors[size_t(i)] == colors[size_t(j)] && underlines[size_t(i)] == underlines[size_t(j)];
    };
    // Qt shapes the line again for every glyphRuns call, so a stretch of printable ASCII (one
    // glyph a character, left to right) takes its runs once and splits them by colour.
    const QStringView text = QStringView(shaped.text).sliced(from - base, to - from);
    const bool ascii = directionOf(block) == Qt::LeftToRight &&
                       std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (ascii && count > 0) {
        const QList<QGlyphRun> runs = line.glyphRuns(from - base, to - from);
        qsizetype glyphs = 0;
        for (const QGlyphRun &run : runs)
            glyphs += run.glyphIndexes().size();
        if (glyphs == to - from) {
            qsizetype at = 0; // the character of the run's first glyph, from from
            for (const QGlyphRun &run : runs) {
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < indexes.size();) {
                    qsizetype end = g + 1;
                    while (end < indexes.size() && sameRun(at + g, at + end))
                        ++end;
                    const QRgb color = colors[size_t(at + g)];
                    QGlyphRun part = run;
                    part.setGlyphIndexes(indexes.mid(g, end - g));
                    part.setPositions(positions.mid(g, end - g));
                    painter.setPen(QColor::fromRgba(color));
                    draw(part);
                    if (underlines[size_t(at + g)])
                        underline(from + int(at + g), from + int(at + end), color);
                    g = end;
                }
                at += indexes.size();
            }
            return;
        }
    }
    for (int k = from; k < to;) {
        const QRgb color = colors[size_t(k - from)];
        int end = k + 1;
        while (end < to && sameRun(k - from, end - from))
            ++end;
        painter.setPen(QColor::fromRgba(color));
        for (const QGlyphRun &run : line.glyphRuns(k - base, end - k))
            draw(run);
        if (underlines[size_t(k - from)])
            underline(k, end, color);
        k = end;
    }
}

} // namespace

void ForEachVisibleBlock(const QPlainTextEdit *editor, const std::function<void(const QTextBlock &)> &visit)
{
    const int height = editor->viewport()->height();
    qreal top = (editor->*(&EditorAccess::contentOffset))().y();
    for (QTextBlock block = (editor->*(&EditorAccess::firstVisibleBlock))(); block.isValid() && top <= height;
         block = block.next()) {
        if (!block.isVisible())
            continue;
        visit(block);
        top += blockRect(editor, block).height();
    }
}

bool PaintViewport(QPlainTextEdit *editor, QPaintEvent *event, const Colourer &colourer, Visible *visible)
{
    QTextDocument *doc = editor->document();
    // The placeholder text and text being composed by an input method are the editor's to draw,
    // and so is a text whose lines the editor lays out itself.
    if (doc->isEmpty())
        return false;
    if (const auto *view = qobject_cast<const EF_OwnerTextView *>(editor); view && view->LaysOutOwnText())
        return false;
    const QRect clip = event->rect();
    const QRect view = editor->viewport()->rect();
    const QTextBlock first = (editor->*(&EditorAccess::firstVisibleBlock))();
    const QPointF origin = (editor->*(&EditorAccess::contentOffset))();
    {
        QPointF offset = origin;
        for (QTextBlock block = first; block.isValid() && offset.y() <= view.height(); block = block.next()) {
            if (!block.layout()->preeditAreaText().isEmpty())
                return false;
            offset.ry() += blockRect(editor, block).height();
        }
    }

    const auto context = (editor->*(&EditorAccess::getPaintContext))();
    QPainter painter(editor->viewport());
    painter.setClipRect(clip);
    const bool cursorShown =
        context.cursorPosition >= 0 &&
        (!editor->isReadOnly() || (editor->textInteractionFlags() & Qt::TextSelectableByKeyboard));
    Visible shown;
    QPointF offset = origin;
    for (QTextBlock block = first; block.isValid() && offset.y() <= view.bottom(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF rect = blockRect(editor, block).translated(offset);
        const int blockPos = block.position();
        const int blockLength = block.length();
        QTextLayout *layout = block.layout();
        // The lines on screen: a long block wrapped into many lines is walked, not drawn, above
        // and below the screen.
        int firstLine = -1;
        int lastLine = -1;
        for (int line = 0; line < layout->lineCount(); ++line) {
            const QTextLine textLine = layout->lineAt(line);
            const QRectF lineRect = textLine.rect().translated(offset);
            if (lineRect.top() > view.bottom())
                break;
            if (lineRect.bottom() >= view.top()) {
                if (firstLine < 0)
                    firstLine = line;
                lastLine = line;
                shown.from = std::min(shown.from, blockPos + textLine.textStart());
                shown.to = std::max(shown.to, blockPos + textLine.textStart() + textLine.textLength() + 1);
            }
        }
        if (firstLine >= 0 && rect.bottom() >= clip.top() && rect.top() <= clip.bottom()) {
            // The selections (the user's and the editor's extra ones) within this block.
            std::vector<std::pair<int, int>> ranges;
            std::vector<QTextCharFormat> formats;
            for (const auto &selection : context.selections) {
                const int from = selection.cursor.selectionStart() - blockPos;
                const int to = selection.cursor.selectionEnd() - blockPos;
                const bool fullWidth = selection.format.boolProperty(QTextFormat::FullWidthSelection);
                if (fullWidth && selection.cursor.position() - blockPos >= 0 &&
                    selection.cursor.position() - blockPos < blockLength) {
                    ranges.push_back({0, blockLength});
                    formats.push_back(selection.format);
                } else if (to > from && from < blockLength && to > 0) {
                    ranges.push_back({std::max(from, 0), std::min(to, blockLength)});
                    formats.push_back(selection.format);
                }
            }
            const QString blockText = blockLength > kLongBlock ? QString() : block.text();
            const LinePainter linePainter{editor, painter, clip, colourer, ranges, formats, blockText};
            for (int line = firstLine; line <= lastLine; ++line)
                linePainter.paint(block, line, offset);
            if (cursorShown && context.cursorPosition >= blockPos &&
                context.cursorPosition < blockPos + blockLength) {
                // The cursor takes the pen's colour: the text colour, not the last line's.
                painter.setPen(context.palette.color(QPalette::Text));
                const int at = context.cursorPosition - blockPos;
                // A long block's cursor is drawn on its line shaped on its own: on the line it
                // starts, as Qt places it, the end on the last line.
                int cursorLine = layout->lineCount() - 1;
                for (int line = 0; blockLength > kLongBlock && line < layout->lineCount(); ++line) {
                    const QTextLine textLine = layout->lineAt(line);
                    if (textLine.textStart() + textLine.textLength() > at) {
                        cursorLine = line;
                        break;
                    }
                }
                const ShapedLine shaped = blockLength > kLongBlock && cursorLine >= 0
                                              ? shapeLine(block, cursorLine, blockText)
                                              : ShapedLine{};
                if (shaped.own)
                    shaped.own->drawCursor(&painter, offset, at - shaped.base, editor->cursorWidth());
                else
                    layout->drawCursor(&painter, offset, at, editor->cursorWidth());
            }
        }
        offset.ry() += rect.height();
    }
    if (visible)
        *visible = shown;
    return true;
}

} // namespace ColouredTextPainter
