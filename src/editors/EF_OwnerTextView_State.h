#pragma once

// The state EF_OwnerTextView's two units share: the piece engine (EF_OwnerTextView.cpp: the
// paragraphs, their pieces and visual lines, the caret, the view and the drawing) and the editing
// of the field's own text over Qt's document (EF_OwnerTextView_Editing.cpp).
#include "editors/EF_OwnerTextView.h"

#include <QBasicTimer>
#include <QPointF>
#include <QTextCharFormat>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace OwnerTextViewParts
{

// Visual lines per paragraph, summed on demand (a Fenwick tree): where a paragraph starts on the
// scroll bar, and which paragraph a scroll bar value falls in.
class LineSums
{
public:
    void Clear()
    {
        mTree.clear();
        mValues.clear();
    }
    int Size() const { return int(mValues.size()); }
    int Value(int i) const { return mValues[size_t(i)]; }
    void Push(int v)
    {
        mValues.push_back(v);
        const size_t i = mValues.size();
        const size_t low = i & (~i + 1);
        mTree.push_back(int(v + Prefix(int(i - 1)) - Prefix(int(i - low))));
    }
    void Set(int index, int v)
    {
        const int delta = v - mValues[size_t(index)];
        if (delta == 0)
            return;
        mValues[size_t(index)] = v;
        for (size_t i = size_t(index) + 1; i <= mTree.size(); i += i & (~i + 1))
            mTree[i - 1] += delta;
    }
    // Lines of the paragraphs before index k.
    qint64 Prefix(int k) const
    {
        qint64 sum = 0;
        for (size_t i = size_t(k); i > 0; i -= i & (~i + 1))
            sum += mTree[i - 1];
        return sum;
    }
    // The paragraph holding line `line`.
    int Find(qint64 line) const
    {
        size_t pos = 0;
        size_t step = 1;
        while (step * 2 <= mTree.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (pos + step <= mTree.size() && mTree[pos + step - 1] <= line) {
                pos += step;
                line -= mTree[pos - 1];
            }
        }
        return std::min(int(pos), Size() - 1);
    }

private:
    std::vector<int> mTree;
    std::vector<int> mValues;
};

// The changes made to a text since a point, merged into one: units From()..OldEnd() of the text
// as it was are From()..NewEnd() of it now. Taken as Qt's document reports them (its counts may
// take the document's last paragraph end in); once they do not add up, they are not known.
class TextChanges
{
public:
    void Start(qsizetype length)
    {
        mKnown = true;
        mAny = false;
        mLength = length;
        mFrom = mOldEnd = mNewEnd = 0;
    }
    void Forget() { mKnown = false; }
    bool Known() const { return mKnown; }
    bool Any() const { return mAny; }
    qsizetype From() const { return mFrom; }
    qsizetype OldEnd() const { return mOldEnd; }
    qsizetype NewEnd() const { return mNewEnd; }
    // The text's length now, as the changes make it.
    qsizetype Length() const { return mLength + mNewEnd - mOldEnd; }
    // A change at `at`, the text `lengthAfter` long after it.
    void Take(qsizetype at, qsizetype removed, qsizetype added, qsizetype lengthAfter)
    {
        const qsizetype before = Length();
        if (!mKnown || at < 0 || at > before) {
            mKnown = false;
            return;
        }
        const qsizetype cut = std::clamp<qsizetype>(removed, 0, before - at);
        const qsizetype put = std::clamp<qsizetype>(std::min(at + added, lengthAfter) - at, 0, lengthAfter);
        if (before - cut + put != lengthAfter) {
            mKnown = false;
            return;
        }
        if (!mAny) {
            mAny = true;
            mFrom = at;
            mOldEnd = at + cut;
            mNewEnd = at + put;
            return;
        }
        // The span of both in the text before this change, then in the text after it.
        const qsizetype end = std::max(mNewEnd, at + cut);
        mOldEnd = end - (mNewEnd - mOldEnd);
        mNewEnd = end + put - cut;
        mFrom = std::min(mFrom, at);
    }

private:
    bool mKnown = false;
    bool mAny = false;
    qsizetype mLength = 0; // of the text as it was
    qsizetype mFrom = 0;
    qsizetype mOldEnd = 0;
    qsizetype mNewEnd = 0;
};

} // namespace OwnerTextViewParts

// A laid-out stretch of a paragraph: all of it, or one piece of a long one.
struct EF_OwnerTextView::Piece {
    std::unique_ptr<QTextLayout> layout;
    qsizetype from = 0; // UTF-16, in the text
    qsizetype to = 0;
    qreal height = 0;
};

struct EF_OwnerTextView::State {
    // Where each paragraph starts, in UTF-16 units of the text; a CR LF pair is one break.
    std::vector<qsizetype> starts{0};
    // Visual lines of each paragraph: counted once laid out at the current width, else guessed.
    OwnerTextViewParts::LineSums lines;
    // The long paragraphs: lines of each piece, 0 while not laid out.
    std::map<int, std::vector<int>> pieceLines;
    std::map<std::pair<int, int>, Piece> layouts;
    std::map<int, Qt::LayoutDirection> directions;
    // The format of each long paragraph, as the ordinary field holds it.
    std::map<int, QTextCharFormat> longFormats;
    ColourSource colours;
    qsizetype anchor = 0;
    qsizetype position = 0;
    qreal x = -1; // the x the caret keeps going up and down; below 0: the caret's own
    LineRef top;
    qreal width = -1; // what the line counts were made for
    bool barsDirty = false;
    bool barsScheduled = false;
    int barMax = 0; // the vertical bar's range as last set here
    bool settingBars = false;
    bool selecting = false;
    bool mightStartDrag = false;
    // The mouse selects since the press (Shift, a double or triple click, a drag): its release
    // makes the selection the primary one. A plain click selects nothing, whatever a handler
    // makes of its caret.
    bool mouseSelected = false;
    // The word a double click selected and the paragraph of a triple click, which a drag or a
    // Shift+click extend by words or paragraphs.
    std::pair<qsizetype, qsizetype> wordSelection;
    std::pair<qsizetype, qsizetype> blockSelection;
    QPointF pressPoint;
    QBasicTimer autoScroll;
    QBasicTimer tripleClick;
    QPointF tripleClickPoint;
    bool pageYValid = false;
    qreal pageY = 0;
    // Changes of the selection, counted to tell a key that moved nothing from one whose move
    // the owner took back (the caret it shows as one character).
    quint64 selectionChanges = 0;
    // The field's own text laid out here: above what length a line makes it so, whether it is
    // now, the revision of the text its lines were counted for, the start of the top line kept
    // across a change of the text (-1: none), and while the base class works with its cursor
    // (which scrolls by its document, whose long lines have no height).
    qsizetype ownAbove = 0;
    bool own = false;
    quint64 ownRevision = 0;
    qsizetype ownTop = -1;
    // The top line's start kept for the base class as the field leaves laying out its text
    // (-1: none): a text set whole empties the field first and takes it up again from there.
    qsizetype leftTop = -1;
    int qtScrolling = 0;
    // Whether Qt's text control has been told of the focus: not while the lines are laid out
    // here, where its caret code (the caret's rectangle, its blinking, at a focus change and at
    // every change of read-only) would lay out the caret's whole line.
    bool controlFocused = false;
    quint64 seenRevision = 0; // the text's revision when a change was last looked at
    int barValue = 0;         // the vertical bar's value as last set or taken here

    // The text's changes since the paragraph index (starts) was made, so the index follows an
    // edit by what the edit changed; and the text's revision after the last change taken.
    OwnerTextViewParts::TextChanges changes;
    quint64 changedRevision = 0;
    // While the lines are laid out here, the document's cursor is left behind the caret (setting
    // it makes Qt analyse the caret's whole line) until something reads it: where it was last
    // left or seen, and whether the caret has moved from there.
    qsizetype docAnchor = 0;
    qsizetype docPosition = 0;
    bool docBehind = false;
    // While the text control edits at its cursor (a drop, a paste by the middle button), the
    // cursor follows every selection set.
    int docFollowing = 0;
    // While the field edits its document itself: the document's cursor, left behind, moves with
    // the text, and the selection is still the caret's.
    int ownEditing = 0;
};
