/*
 * Colours a plain text editor in short slices, so that long texts don't hold up the event loop. A
 * run works on a snapshot of the text; its paints fill mColors, one entry per document position,
 * and the viewport's paint events are answered from that array, so colours never become document
 * formats. Bracket emphasis is different: it is written into the document as bold and underline,
 * and tracked by cursors. Edits shift the stored colours at once and raise a flag, on which the
 * next slice compares the texts and restarts the run if they differ.
 */
#include "editors/ColorizerRunner.h"

#include "editors/ColouredTextPainter.h"
#include "editors/EditorViewKeeper.h"
#include "platform/Appearance.h"
#include "platform/RuntimeException.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>

// Without a parent given, the editor owns the runner.
ColorizerRunner::ColorizerRunner(QPlainTextEdit *editor, QObject *parent)
    : QObject(parent ? parent : editor), mEditor(editor), mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    // Each slice arms the timer again, so input and painting are handled in between.
    mTimer->setInterval(1);
    connect(mTimer, &QTimer::timeout, this, &ColorizerRunner::onTimer);
    mMeasure = [](const QString &text) {
        return QFontMetricsF(QApplication::font()).horizontalAdvance(text);
    };
    connect(editor->document(), &QTextDocument::contentsChange, this, &ColorizerRunner::onContentsChange);
    // The text area of a QPlainTextEdit is drawn by its viewport, so the paint events to catch
    // arrive there, not at the editor.
    editor->viewport()->installEventFilter(this);
}

ColorizerRunner::~ColorizerRunner() = default;

void ColorizerRunner::setTextMeasure(PatternColorizer::TextMeasure measure)
{
    mMeasure = std::move(measure);
    // The cached widths came from the former measure.
    mWidths.clear();
}

QString ColorizerRunner::editorText(const QPlainTextEdit *editor)
{
    // Raw text has one character for each document position, and the separators are swapped one
    // for one, so an index into this string is also a cursor position.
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
    // The rest comes from the last published results, or from the starting ones while a run is
    // under way; only the names and their width are read live.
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
    plainInsertedText();
    const QString text = editorText(mEditor);
    mTextMayHaveChanged = false;
    // A run on this very text goes on by its timer. Once a run has ended mColorizer is null, so
    // the same text is then coloured afresh.
    if (mColorizer && text == mRunText)
        return;
    beginRun(text);
    // The first slice runs before returning, and its errors reach the caller.
    slice(true, kFirstSliceMicroseconds);
}

void ColorizerRunner::finish()
{
    // Ends because publishResults resets mColorizer, on success and on failure alike; an error
    // also leaves the loop as an exception.
    while (mColorizer && mEditor)
        slice(true, kSliceMicroseconds);
}

void ColorizerRunner::clear()
{
    // The run is dropped without publishing: no finished signal follows, and mResults stays as it
    // was.
    mTimer->stop();
    mColorizer.reset();
    mActive = false;
    mColors.clear();
    mColors.shrink_to_fit();
    dropEmphasis();
    if (mEditor)
        mEditor->viewport()->update();
}

void ColorizerRunner::clearColours()
{
    // The array keeps its size and a run under way goes on, so its later paints still show.
    std::fill(mColors.begin(), mColors.end(), kUnpainted);
    if (mEditor)
        mEditor->viewport()->update();
}

// The callers have checked mEditor, which is used here without a test.
void ColorizerRunner::beginRun(const QString &text)
{
    // A run on an older text is dropped: none of its paints may land on the new text.
    mTimer->stop();
    mColorizer.reset();
    mRunText = text;
    mPositions = PositionMap(text);
    // characterCount includes the final paragraph separator: "abc" gives 4 entries.
    const size_t size = size_t(mEditor->document()->characterCount());
    // With the size unchanged the old colours stay on screen until applyPaint reaches them, which
    // avoids a flash of plain text.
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
        // Bounds the cache over a long session; emptying it only costs measuring again.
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
    // Nobody up the event loop could catch an error here, so it is only kept in mLastError.
    slice(false, kSliceMicroseconds);
}

void ColorizerRunner::slice(bool rethrow, double budget)
{
    if (!mColorizer || !mEditor)
        return;
    plainInsertedText();
    if (mTextMayHaveChanged) {
        mTextMayHaveChanged = false;
        // The flag is also raised by mere format changes, the emphasis of this class among them,
        // so only a real difference in the text restarts the run.
        const QString now = editorText(mEditor);
        if (now != mRunText)
            beginRun(now);
    }
    ++mSliceCount;
    // An empty range: if nothing is painted, mTouchedTo stays below mTouchedFrom and endSlice asks
    // for no redraw.
    mTouchedFrom = INT_MAX;
    mTouchedTo = -1;
    mColorizer->setSliceBudget(budget);
    bool done = false;
    try {
        done = mColorizer->runSlice(Appearance::isDarkMode());
    } catch (const std::exception &e) {
        const auto *runtime = dynamic_cast<const RuntimeException *>(&e);
        mLastError = runtime ? runtime->Message() : QString::fromUtf8(e.what());
        // Must come before publishResults, which destroys the colorizer that endSlice still takes
        // brace pairs from.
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
    // Both ends are mapped, not the start and the length, since a length counted in the run's
    // positions need not be the same in UTF-16.
    const int from = std::min(mPositions.ToUtf16(int(op.start)), size);
    const int to = std::min(mPositions.ToUtf16(int(op.start + op.length)), size);
    if (from >= to)
        return;
    // mResetEnd is where the old colours begin. With mResetEnd at 10, a paint of 15 to 20 first
    // clears 10 to 20 and then colours 15 to 20, so the gap of 10 to 15 loses its old colours too.
    // A later paint of 12 to 14 clears nothing and just overwrites.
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
        // Moved to a local list, so a slot of bracesEmphasized that causes new pairs can't disturb
        // the loop.
        const auto pairs = std::move(mPendingEmphasis);
        mPendingEmphasis.clear();
        emphasize(pairs);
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
    // What is still stale now was shown by an earlier run and not claimed again by this one.
    dropStaleEmphasis();
}

void ColorizerRunner::onContentsChange(int position, int removed, int added)
{
    mTextMayHaveChanged = true;
    // Text typed beside an emphasised bracket can take on its bold and underline, so insertions
    // are noted while any emphasis exists. mApplying leaves out the format changes made by
    // setEmphasis.
    if (!mApplying && added > 0 && mEditor && (!mEmphasis.empty() || !mStaleEmphasis.empty())) {
        // Also a format change of others (removed == added): making it plain is harmless.
        const int end = std::max(0, mEditor->document()->characterCount() - 1);
        QTextCursor inserted(mEditor->document());
        // The reported range may reach past the last valid cursor position, hence the clamping.
        inserted.setPosition(std::min(position, end));
        inserted.setPosition(std::min(position + added, end), QTextCursor::KeepAnchor);
        if (inserted.hasSelection()) {
            // Kept as a cursor, so the range follows further edits until plainInsertedText handles
            // it.
            mInserted.push_back(inserted);
            // Before the next paint also where no run follows the change.
            if (mInserted.size() == 1)
                QMetaObject::invokeMethod(this, &ColorizerRunner::plainInsertedText, Qt::QueuedConnection);
        }
    }
    if (!mActive || !mEditor)
        return;
    const size_t size = size_t(mEditor->document()->characterCount());
    // A format change reports the same range removed and added: the colours stay. A real
    // replacement of the same length keeps the old colours until the restarted run repaints.
    if (removed == added && mColors.size() == size)
        return;
    // Shifts the colours with the text if the counts agree with the new size. Ten entries with 2
    // removed and 5 added at 3 become 13: three unpainted ones go in at 5, and the replaced
    // entries 3 and 4 are cleared.
    if (position >= 0 && removed >= 0 && added >= 0 && size_t(position) + size_t(removed) <= mColors.size() &&
        mColors.size() - size_t(removed) + size_t(added) == size) {
        const auto at = mColors.begin() + position;
        if (removed > added) {
            mColors.erase(at + added, at + removed);
        } else if (added > removed) {
            mColors.insert(at + removed, size_t(added - removed), kUnpainted);
        }
        // Starts from begin() again, as the erase or insert above has invalidated the iterator.
        std::fill(mColors.begin() + position, mColors.begin() + position + std::min(removed, added),
                  kUnpainted);
    } else {
        // The counts don't fit the array, so no old colour can be placed reliably.
        mColors.assign(size, kUnpainted);
    }
    // Entries past the change have moved or gone, and the mark must not point beyond a shortened
    // array.
    mResetEnd = std::min(mResetEnd, position);
}

// ---- Bracket emphasis ---------------------------------------------------------------------------

void ColorizerRunner::setEmphasis(const std::vector<QTextCursor> &cursors, bool on)
{
    if (cursors.empty() || !mEditor)
        return;
    QPlainTextEdit *editor = mEditor;
    // Has to stay set until the edit block has ended, as the document reports the grouped changes
    // to onContentsChange at that point.
    mApplying = true;
    {
        const EditorViewKeeper keep(editor, EditorViewKeeper::Scroll | EditorViewKeeper::Modified);
        QTextCharFormat format;
        // Switching off writes the editor font's own weight and underline; merging leaves other
        // format properties alone.
        format.setFontWeight(on ? QFont::Bold : editor->font().weight());
        format.setFontUnderline(on || editor->font().underline());
        QTextCursor batch(editor->document());
        batch.beginEditBlock();
        for (QTextCursor cursor : cursors) {
            // A cursor whose character was deleted has no selection left and nothing to change.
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

void ColorizerRunner::emphasize(const std::vector<std::pair<qsizetype, qsizetype>> &pairs)
{
    if (!mEditor)
        return;
    std::vector<QTextCursor> shown;
    const int length = std::max(0, mEditor->document()->characterCount() - 1);
    // Positions are the run's; outside a run they are the editor's current text.
    const PositionMap current = mColorizer ? PositionMap() : PositionMap(editorText(mEditor));
    // A run's positions belong to its snapshot, so its own map is used while it lasts.
    const PositionMap &map = mColorizer ? mPositions : current;
    for (const auto &[open, close] : pairs) {
        for (const qsizetype pos : {open, close}) {
            const int from = std::min(map.ToUtf16(int(pos)), length);
            const int to = std::min(map.ToUtf16(int(pos + 1)), length);
            if (from >= to)
                continue;
            QTextCursor cursor(mEditor->document());
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            // Stays on its character: text typed just after it does not join the selection.
            cursor.setKeepPositionOnInsert(true);
            // Already shown by an earlier run: keep it, nothing to change.
            const auto stale =
                std::find_if(mStaleEmphasis.begin(), mStaleEmphasis.end(), [&](const QTextCursor &c) {
                    return c.selectionStart() == from && c.selectionEnd() == to;
                });
            if (stale != mStaleEmphasis.end())
                mStaleEmphasis.erase(stale);
            else
                shown.push_back(cursor);
            // Recorded in either case, so that the next run finds it as stale. If both brackets
            // were already shown, the list of new ones is empty and the document isn't touched.
            mEmphasis.push_back(cursor);
        }
    }
    setEmphasis(shown, true);
}

// Adds a pair to those already shown; earlier ones stay until dropEmphasis or the end of a later
// run.
void ColorizerRunner::showEmphasis(qsizetype openPos, qsizetype closePos)
{
    plainInsertedText();
    emphasize({{openPos, closePos}});
}

void ColorizerRunner::dropEmphasis()
{
    plainInsertedText();
    mStaleEmphasis.insert(mStaleEmphasis.end(), mEmphasis.begin(), mEmphasis.end());
    mEmphasis.clear();
    dropStaleEmphasis();
}

void ColorizerRunner::plainInsertedText()
{
    if (mInserted.empty() || !mEditor)
        return;
    std::vector<QTextCursor> inserted;
    inserted.swap(mInserted);
    // The characters shown emphasised now keep it.
    std::vector<std::pair<int, int>> kept;
    for (const auto *list : {&mEmphasis, &mStaleEmphasis})
        for (const QTextCursor &c : *list)
            if (c.hasSelection())
                kept.push_back({c.selectionStart(), c.selectionEnd()});
    // The loop below walks each range from left to right, which needs the kept characters in
    // order.
    std::sort(kept.begin(), kept.end());
    std::vector<QTextCursor> plain;
    for (const QTextCursor &range : inserted) {
        int from = range.selectionStart();
        const int to = range.selectionEnd();
        for (const auto &[a, b] : kept) {
            // Cuts the kept characters out of the range: 10 to 20 with 12 to 13 and 16 to 17 kept
            // leaves 10 to 12, 13 to 16 and 17 to 20 to be made plain.
            if (b <= from || a >= to)
                continue;
            if (a > from) {
                QTextCursor part(mEditor->document());
                part.setPosition(from);
                part.setPosition(a, QTextCursor::KeepAnchor);
                plain.push_back(part);
            }
            from = std::max(from, b);
        }
        if (from < to) {
            QTextCursor part(mEditor->document());
            part.setPosition(from);
            part.setPosition(to, QTextCursor::KeepAnchor);
            plain.push_back(part);
        }
    }
    setEmphasis(plain, false);
}

// ---- Drawing ------------------------------------------------------------------------------------

bool ColorizerRunner::eventFilter(QObject *watched, QEvent *event)
{
    // Widths measured in the former font no longer hold.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        mWidths.clear();
    // Returning true keeps the event from the viewport, so the editor doesn't draw over the
    // result; on false it paints as usual.
    if (event->type() == QEvent::Paint && mActive && mEditor && watched == mEditor->viewport())
        return paintViewport(static_cast<QPaintEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool ColorizerRunner::paintViewport(QPaintEvent *event)
{
    ColouredTextPainter::Visible visible;
    const bool painted = ColouredTextPainter::PaintViewport(
        mEditor, event,
        [this](int from, int to) {
            // Runs of one colour over the painted characters.
            ColourRuns runs;
            for (int k = from; k < to; ++k) {
                const size_t pos = size_t(k);
                if (pos >= mColors.size() || mColors[pos] == kUnpainted)
                    continue;
                // The stored value is made opaque only here, after the test for kUnpainted.
                const QRgb colour = 0xFF000000u | mColors[pos];
                // Extends the last run only if it touches this character and has the same colour:
                // with 5, 6 and 8 in one colour and 7 unpainted, the runs are 5 with length 2 and
                // 8 with length 1.
                if (!runs.isEmpty() && runs.last().start + runs.last().length == k &&
                    runs.last().colour.rgba() == colour)
                    ++runs.last().length;
                else
                    runs.append({k, 1, QColor::fromRgba(colour), false});
            }
            return runs;
        },
        &visible);
    // endSlice compares later paints with this range to decide on a redraw, so it changes only
    // when something was really drawn.
    if (painted) {
        mVisibleFrom = visible.from;
        mVisibleTo = visible.to;
    }
    return painted;
}
