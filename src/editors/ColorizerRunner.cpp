#include "editors/ColorizerRunner.h"

#include "editors/EditorViewKeeper.h"
#include "platform/Appearance.h"
#include "platform/RuntimeException.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace
{

// The editor's protected helpers that drawing needs, reached through pointers to members.
struct EditorAccess : QPlainTextEdit {
    using QPlainTextEdit::blockBoundingRect;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;
    using QPlainTextEdit::getPaintContext;
};

QAbstractTextDocumentLayout::PaintContext paintContext(const QPlainTextEdit *editor)
{
    return (editor->*(&EditorAccess::getPaintContext))();
}

QRectF blockRect(const QPlainTextEdit *editor, const QTextBlock &block)
{
    return (editor->*(&EditorAccess::blockBoundingRect))(block);
}

// Lines this long are drawn only where the paint event's area lies.
constexpr int kNarrowLineLength = 256;

} // namespace

ColorizerRunner::ColorizerRunner(QPlainTextEdit *editor, QObject *parent)
    : QObject(parent ? parent : editor), mEditor(editor), mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    mTimer->setInterval(1);
    connect(mTimer, &QTimer::timeout, this, &ColorizerRunner::onTimer);
    mMeasure = [](const QString &text) {
        return QFontMetricsF(QApplication::font()).horizontalAdvance(text);
    };
    connect(editor->document(), &QTextDocument::contentsChange, this, &ColorizerRunner::onContentsChange);
    editor->viewport()->installEventFilter(this);
}

ColorizerRunner::~ColorizerRunner() = default;

void ColorizerRunner::setTextMeasure(PatternColorizer::TextMeasure measure)
{
    mMeasure = std::move(measure);
    mWidths.clear();
}

QString ColorizerRunner::editorText(const QPlainTextEdit *editor)
{
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    return text;
}

quint32 ColorizerRunner::colorAt(int utf16Pos) const
{
    if (!mActive || utf16Pos < 0 || size_t(utf16Pos) >= mColors.size())
        return kUnpainted;
    return mColors[size_t(utf16Pos)];
}

PatternColorizer::Results ColorizerRunner::results() const
{
    PatternColorizer::Results results = mResults;
    results.groupNames = groupNames();
    results.longestGroupNameWidth = longestGroupNameWidth();
    return results;
}

QStringList ColorizerRunner::groupNames() const
{
    return mColorizer ? mColorizer->results().groupNames : mResults.groupNames;
}

int ColorizerRunner::longestGroupNameWidth() const
{
    return mColorizer ? mColorizer->results().longestGroupNameWidth : mResults.longestGroupNameWidth;
}

// ---- The run ------------------------------------------------------------------------------------

void ColorizerRunner::start()
{
    if (!mEditor)
        return;
    const QString text = editorText(mEditor);
    mTextMayHaveChanged = false;
    if (mColorizer && text == mRunText)
        return;
    beginRun(text);
    slice(true, kFirstSliceMicroseconds);
}

void ColorizerRunner::finish()
{
    while (mColorizer && mEditor)
        slice(true, kSliceMicroseconds);
}

void ColorizerRunner::clear()
{
    mTimer->stop();
    mColorizer.reset();
    mActive = false;
    mColors.clear();
    mColors.shrink_to_fit();
    mStaleEmphasis.insert(mStaleEmphasis.end(), mEmphasis.begin(), mEmphasis.end());
    mEmphasis.clear();
    dropStaleEmphasis();
    if (mEditor)
        mEditor->viewport()->update();
}

void ColorizerRunner::clearColours()
{
    std::fill(mColors.begin(), mColors.end(), kUnpainted);
    if (mEditor)
        mEditor->viewport()->update();
}

void ColorizerRunner::beginRun(const QString &text)
{
    // A run on an older text is dropped: none of its paints may land on the new text.
    mTimer->stop();
    mColorizer.reset();
    mRunText = text;
    mPositions = PositionMap(text);
    const size_t size = size_t(mEditor->document()->characterCount());
    if (mColors.size() != size)
        mColors.assign(size, kUnpainted);
    mActive = true;
    mResetEnd = 0;
    // The emphasis of the last run goes when this one ends, unless this one shows it again.
    mStaleEmphasis.insert(mStaleEmphasis.end(), mEmphasis.begin(), mEmphasis.end());
    mEmphasis.clear();
    mColorizer = std::make_unique<PatternColorizer>(text, Appearance::isDarkMode());
    mColorizer->setClosingBracePos(mClosingBracePos);
    // Every restart meets the same names again: each is measured once.
    mColorizer->setTextMeasure([this](const QString &entry) {
        if (const auto known = mWidths.constFind(entry); known != mWidths.cend())
            return *known;
        const double width = mMeasure ? mMeasure(entry) : 0;
        if (mWidths.size() >= 100000)
            mWidths.clear();
        mWidths.insert(entry, width);
        return width;
    });
    mColorizer->setPaintSink([this](const PatternColorizer::PaintOp &op) { applyPaint(op); });
    mResults = PatternColorizer::Results::Starting(text);
    mLastError.clear();
}

void ColorizerRunner::onTimer()
{
    slice(false, kSliceMicroseconds);
}

void ColorizerRunner::slice(bool rethrow, double budget)
{
    if (!mColorizer || !mEditor)
        return;
    if (mTextMayHaveChanged) {
        mTextMayHaveChanged = false;
        const QString now = editorText(mEditor);
        if (now != mRunText)
            beginRun(now);
    }
    ++mSliceCount;
    mTouchedFrom = INT_MAX;
    mTouchedTo = -1;
    mColorizer->setSliceBudget(budget);
    bool done = false;
    try {
        done = mColorizer->runSlice(Appearance::isDarkMode());
    } catch (const std::exception &e) {
        const auto *runtime = dynamic_cast<const RuntimeException *>(&e);
        mLastError = runtime ? runtime->Message() : QString::fromUtf8(e.what());
        endSlice();
        publishResults();
        emit colorizationFinished();
        if (rethrow)
            throw;
        return;
    }
    endSlice();
    if (done) {
        publishResults();
        emit colorizationFinished();
    } else {
        mTimer->start();
    }
}

void ColorizerRunner::applyPaint(const PatternColorizer::PaintOp &op)
{
    if (op.emphasis)
        return; // the brace pairs are taken at the end of the slice
    const int size = int(mColors.size());
    const int from = std::min(mPositions.ToUtf16(int(op.start)), size);
    const int to = std::min(mPositions.ToUtf16(int(op.start + op.length)), size);
    if (from >= to)
        return;
    if (to > mResetEnd) {
        // The old colours give way exactly where this run arrives.
        std::fill(mColors.begin() + std::max(mResetEnd, 0), mColors.begin() + to, kUnpainted);
        mResetEnd = to;
    }
    std::fill(mColors.begin() + from, mColors.begin() + to, op.color);
    mTouchedFrom = std::min(mTouchedFrom, from);
    mTouchedTo = std::max(mTouchedTo, to);
}

void ColorizerRunner::endSlice()
{
    for (const auto &pair : mColorizer->takeBracePairs())
        mPendingEmphasis.push_back({pair.open, pair.close});
    if (!mPendingEmphasis.empty()) {
        std::vector<QTextCursor> shown;
        const int length = std::max(0, mEditor->document()->characterCount() - 1);
        for (const auto &[open, close] : mPendingEmphasis) {
            for (const qsizetype pos : {open, close}) {
                const int from = std::min(mPositions.ToUtf16(int(pos)), length);
                const int to = std::min(mPositions.ToUtf16(int(pos + 1)), length);
                if (from >= to)
                    continue;
                QTextCursor cursor(mEditor->document());
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                // Already shown by an earlier run: keep it, nothing to change.
                const auto stale =
                    std::find_if(mStaleEmphasis.begin(), mStaleEmphasis.end(), [&](const QTextCursor &c) {
                        return c.selectionStart() == from && c.selectionEnd() == to;
                    });
                if (stale != mStaleEmphasis.end())
                    mStaleEmphasis.erase(stale);
                else
                    shown.push_back(cursor);
                mEmphasis.push_back(cursor);
            }
        }
        setEmphasis(shown, true);
        const auto pairs = std::move(mPendingEmphasis);
        mPendingEmphasis.clear();
        for (const auto &[open, close] : pairs)
            emit bracesEmphasized(open, close);
    }
    // Draw again only when the slice changed what is on screen.
    if (mTouchedTo > mTouchedFrom &&
        (mVisibleTo < 0 || (mTouchedFrom < mVisibleTo && mTouchedTo > mVisibleFrom)))
        mEditor->viewport()->update();
}

void ColorizerRunner::publishResults()
{
    // What the run never painted (line breaks and blanks at the end) keeps no older colour.
    if (size_t(mResetEnd) < mColors.size()) {
        std::fill(mColors.begin() + std::max(mResetEnd, 0), mColors.end(), kUnpainted);
        mResetEnd = int(mColors.size());
    }
    mResults = mColorizer->results();
    mColorizer.reset();
    mTimer->stop();
    dropStaleEmphasis();
}

void ColorizerRunner::onContentsChange(int position, int removed, int added)
{
    mTextMayHaveChanged = true;
    if (!mActive || !mEditor)
        return;
    const size_t size = size_t(mEditor->document()->characterCount());
    // A format change reports the same range removed and added: the colours stay. A real
    // replacement of the same length keeps the old colours until the restarted run repaints.
    if (removed == added && mColors.size() == size)
        return;
    if (position >= 0 && removed >= 0 && added >= 0 && size_t(position) + size_t(removed) <= mColors.size() &&
        mColors.size() - size_t(removed) + size_t(added) == size) {
        const auto at = mColors.begin() + position;
        if (removed > added) {
            mColors.erase(at + added, at + removed);
        } else if (added > removed) {
            mColors.insert(at + removed, size_t(added - removed), kUnpainted);
        }
        std::fill(mColors.begin() + position, mColors.begin() + position + std::min(removed, added),
                  kUnpainted);
    } else {
        mColors.assign(size, kUnpainted);
    }
    mResetEnd = std::min(mResetEnd, position);
}

// ---- Bracket emphasis ---------------------------------------------------------------------------

void ColorizerRunner::setEmphasis(const std::vector<QTextCursor> &cursors, bool on)
{
    if (cursors.empty() || !mEditor)
        return;
    QPlainTextEdit *editor = mEditor;
    mApplying = true;
    {
        const EditorViewKeeper keep(editor, EditorViewKeeper::Scroll | EditorViewKeeper::Modified);
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : editor->font().weight());
        format.setFontUnderline(on || editor->font().underline());
        QTextCursor batch(editor->document());
        batch.beginEditBlock();
        for (QTextCursor cursor : cursors) {
            if (cursor.hasSelection())
                cursor.mergeCharFormat(format);
        }
        batch.endEditBlock();
    }
    mApplying = false;
}

void ColorizerRunner::dropStaleEmphasis()
{
    std::vector<QTextCursor> stale;
    stale.swap(mStaleEmphasis);
    setEmphasis(stale, false);
}

// ---- Drawing ------------------------------------------------------------------------------------

bool ColorizerRunner::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        mWidths.clear();
    if (event->type() == QEvent::Paint && mActive && mEditor && watched == mEditor->viewport())
        return paintViewport(static_cast<QPaintEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool ColorizerRunner::paintViewport(QPaintEvent *event)
{
    QPlainTextEdit *editor = mEditor;
    QTextDocument *doc = editor->document();
    // The placeholder text and text being composed by an input method are the editor's to draw.
    if (doc->isEmpty())
        return false;
    const QRect clip = event->rect();
    const int viewHeight = editor->viewport()->height();
    const QTextBlock first = (editor->*(&EditorAccess::firstVisibleBlock))();
    const QPointF origin = (editor->*(&EditorAccess::contentOffset))();
    {
        QPointF offset = origin;
        for (QTextBlock block = first; block.isValid() && offset.y() <= viewHeight; block = block.next()) {
            if (!block.layout()->preeditAreaText().isEmpty())
                return false;
            offset.ry() += blockRect(editor, block).height();
        }
    }

    const auto context = paintContext(editor);
    QPainter painter(editor->viewport());
    painter.setClipRect(clip);
    const bool cursorShown =
        context.cursorPosition >= 0 &&
        (!editor->isReadOnly() || (editor->textInteractionFlags() & Qt::TextSelectableByKeyboard));
    const QRect view = editor->viewport()->rect();
    mVisibleFrom = INT_MAX;
    mVisibleTo = -1;
    QPointF offset = origin;
    for (QTextBlock block = first; block.isValid() && offset.y() <= view.bottom(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF rect = blockRect(editor, block).translated(offset);
        const int blockPos = block.position();
        const int blockLength = block.length();
        QTextLayout *layout = block.layout();
        // What is on screen, whatever this event paints: a later slice redraws only there.
        for (int line = 0; line < layout->lineCount(); ++line) {
            const QTextLine textLine = layout->lineAt(line);
            const QRectF lineRect = textLine.rect().translated(offset);
            if (lineRect.bottom() >= view.top() && lineRect.top() <= view.bottom()) {
                mVisibleFrom = std::min(mVisibleFrom, blockPos + textLine.textStart());
                mVisibleTo =
                    std::max(mVisibleTo, blockPos + textLine.textStart() + textLine.textLength() + 1);
            }
        }
        if (rect.bottom() >= clip.top() && rect.top() <= clip.bottom()) {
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
            for (int line = 0; line < layout->lineCount(); ++line)
                paintLine(painter, block, line, offset, clip, ranges, formats);
            if (cursorShown && context.cursorPosition >= blockPos &&
                context.cursorPosition < blockPos + blockLength) {
                // The cursor takes the pen's colour: the text colour, not the last run's.
                painter.setPen(context.palette.color(QPalette::Text));
                layout->drawCursor(&painter, offset, context.cursorPosition - blockPos,
                                   editor->cursorWidth());
            }
        }
        offset.ry() += rect.height();
    }
    return true;
}

void ColorizerRunner::paintLine(QPainter &painter, const QTextBlock &block, int lineIndex,
                                const QPointF &offset, const QRect &clip,
                                const std::vector<std::pair<int, int>> &selectionRanges,
                                const std::vector<QTextCharFormat> &selectionFormats)
{
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout->lineAt(lineIndex);
    const QRectF lineRect = line.rect().translated(offset);
    if (lineRect.bottom() < clip.top() || lineRect.top() > clip.bottom())
        return;
    const int blockPos = block.position();
    int from = line.textStart();
    int to = from + line.textLength();
    if (to - from > kNarrowLineLength) {
        // A long unwrapped line: only the part within the area being painted, with a margin,
        // never cutting a surrogate pair.
        const QTextDocument *doc = block.document();
        const int left = line.xToCursor(clip.left() - offset.x(), QTextLine::CursorBetweenCharacters);
        const int right = line.xToCursor(clip.right() - offset.x(), QTextLine::CursorBetweenCharacters);
        from = std::max(from, std::min(left, right) - 4);
        to = std::min(to, std::max(left, right) + 4);
        if (from > line.textStart() && doc->characterAt(blockPos + from).isLowSurrogate())
            --from;
        if (to < line.textStart() + line.textLength() && doc->characterAt(blockPos + to).isLowSurrogate())
            ++to;
    }
    const bool lastLine = lineIndex == layout->lineCount() - 1;

    // Backgrounds: character formats first, then the selections over them.
    const auto fillRange = [&](int a, int b, const QBrush &brush, bool toLineEnd) {
        a = std::max(a, from);
        b = std::min(b, to);
        if (a > b || (a == b && !toLineEnd))
            return;
        const qreal x1 = line.cursorToX(a);
        qreal x2 = line.cursorToX(b);
        if (toLineEnd)
            x2 += QFontMetricsF(mEditor->font()).horizontalAdvance(QLatin1Char(' '));
        painter.fillRect(QRectF(offset.x() + x1, lineRect.top(), x2 - x1, lineRect.height()), brush);
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QBrush background = fragment.charFormat().background();
        if (background.style() != Qt::NoBrush) {
            const int a = fragment.position() - blockPos;
            fillRange(a, a + fragment.length(), background, false);
        }
    }
    for (size_t s = 0; s < selectionRanges.size(); ++s) {
        const QTextCharFormat &format = selectionFormats[s];
        if (!format.hasProperty(QTextFormat::BackgroundBrush))
            continue;
        const auto [a, b] = selectionRanges[s];
        if (format.boolProperty(QTextFormat::FullWidthSelection)) {
            painter.fillRect(QRectF(0, lineRect.top(), mEditor->viewport()->width(), lineRect.height()),
                             format.background());
            continue;
        }
        // A selection that goes on past the block's end shows its line break as a blank.
        fillRange(a, b, format.background(), lastLine && b >= block.length());
    }

    // The colour of every character of the range: its format's, the kept one over it, a
    // selection's over both.
    const QRgb plain = mEditor->palette().color(QPalette::Text).rgba();
    std::vector<QRgb> colors(size_t(std::max(0, to - from)), plain);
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
    for (int k = from; k < to; ++k) {
        const size_t pos = size_t(blockPos + k);
        if (pos < mColors.size() && mColors[pos] != kUnpainted)
            colors[size_t(k - from)] = 0xFF000000u | mColors[pos];
    }
    for (size_t s = 0; s < selectionRanges.size(); ++s) {
        const QTextCharFormat &format = selectionFormats[s];
        if (!format.hasProperty(QTextFormat::ForegroundBrush))
            continue;
        const int a = std::max(selectionRanges[s].first, from);
        const int b = std::min(selectionRanges[s].second, to);
        for (int k = a; k < b; ++k)
            colors[size_t(k - from)] = format.foreground().color().rgba();
    }

    // The glyphs. Qt shapes the line again for every glyphRuns call, so a line of printable ASCII
    // (one glyph a character, left to right) takes its runs once and splits them by colour; other
    // text is drawn one range of equal colour at a time.
    const auto draw = [&painter, &offset](QGlyphRun run) {
        QPointF at = offset;
        if ((run.underline() || run.overline() || run.strikeOut()) && !run.positions().isEmpty()) {
            // Qt draws a run's lines from the point it is drawn at, not from its first glyph:
            // move the glyphs to start there.
            QList<QPointF> positions = run.positions();
            const qreal firstX = positions.first().x();
            for (QPointF &position : positions)
                position.rx() -= firstX;
            run.setPositions(positions);
            at.rx() += firstX;
        }
        painter.drawGlyphRun(at, run);
    };
    const QStringView text = QStringView(block.text()).sliced(from, to - from);
    const bool ascii = block.textDirection() == Qt::LeftToRight &&
                       std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (ascii) {
        const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
        qsizetype glyphs = 0;
        for (const QGlyphRun &run : runs)
            glyphs += run.glyphIndexes().size();
        if (glyphs == to - from) {
            qsizetype at = 0; // the character of the run's first glyph, from from
            for (const QGlyphRun &run : runs) {
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < indexes.size();) {
                    const QRgb color = colors[size_t(at + g)];
                    qsizetype end = g + 1;
                    while (end < indexes.size() && colors[size_t(at + end)] == color)
                        ++end;
                    QGlyphRun part = run;
                    part.setGlyphIndexes(indexes.mid(g, end - g));
                    part.setPositions(positions.mid(g, end - g));
                    painter.setPen(QColor::fromRgba(color));
                    draw(part);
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
        while (end < to && colors[size_t(end - from)] == color)
            ++end;
        painter.setPen(QColor::fromRgba(color));
        for (const QGlyphRun &run : line.glyphRuns(k, end - k))
            draw(run);
        k = end;
    }
}
