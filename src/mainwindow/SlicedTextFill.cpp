#include "mainwindow/SlicedTextFill.h"

#include "editors/EF_OwnerTextView.h"
#include "editors/EF_Special_Styled.h"
#include "platform/Clock.h"
#include "platform/SliceScheduler.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace
{

// UTF-16 units appended at a time: a few milliseconds of the document's work.
constexpr qsizetype kPiece = 1 << 16;
// A slice's time: the pass it runs in keeps room for the paint and the window's own work.
constexpr double kSliceMicroseconds = 20000;
// After a slice this long, the end of the fill (the owner's work on the whole text, its view
// made again) comes in a pass of its own.
constexpr double kFinishAloneAfterMicroseconds = 5000;
// A line longer than this goes in whole, in one piece with its line break: Qt lays a block out
// again, whole and at once, whenever text is added to it. (Not a line the field lays out itself,
// which Qt never lays out: that goes in by pieces.)
constexpr qsizetype kLongLine = EF_Special_Styled::kLongLine;

// The first line break at or after `from` (before `to`), else `to`: every break is at most a CR or
// at least U+2029, a single test for most characters of a line of megabytes.
qsizetype nextBreak(const QString &text, qsizetype from, qsizetype to)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = from; i < to; ++i) {
        const char16_t u = units[i];
        if ((u <= u'\r' || u >= 0x2029) && EF_Special_Styled::IsLineBreak(QChar(u)))
            return i;
    }
    return to;
}

} // namespace

SlicedTextFill::SlicedTextFill(EF_Special_Styled *field)
    : QObject(field), mField(field), mTimer(new QTimer(this))
{
    mSliceMicroseconds = kSliceMicroseconds;
    mTimer->setSingleShot(true);
    mTimer->setInterval(1);
    SliceScheduler::Connect(mTimer, this, [this] { pSlice(false); });
}

void SlicedTextFill::Start(const QString &text)
{
    Start(SplicedText(text));
}

void SlicedTextFill::Start(SplicedText text)
{
    Stop();
    mField->SetText(QString());
    if (text.size() == 0) {
        emit Finished();
        return;
    }
    mSplice = std::move(text);
    mText = mSplice.Buffer();
    mAt = 0;
    mLineStart = 0;
    mLongStart = mLongEnd = 0;
    mFilling = true;
    // The field reads the text from here rather than keeping a copy of its own.
    mField->SetOwnerText(mText);
    mOwnerText = true;
    // A piece now: a short text is in at once, a long one follows from the timer.
    pSlice(true);
}

void SlicedTextFill::Insert(SplicedText text)
{
    Stop();
    const QStringView old = text.Old();
    const QStringView inserted = text.Inserted();
    const QString held = mField->Text();
    const auto *view = qobject_cast<const EF_OwnerTextView *>(mField);
    bool after = text.Written() == 0 && !old.isEmpty() && !inserted.isEmpty() &&
                 held.constData() == old.data() && held.size() == old.size() && text.From() == old.size() &&
                 !(view && view->LaysOutOwnText());
    // The line the text joins goes in whole in the fill's rules where it is long; and an LF first
    // makes one break with a CR before it: both need the line to go in again.
    qsizetype lineStart = old.size();
    if (after) {
        while (lineStart > 0 && old.size() - lineStart <= kLongLine &&
               !EF_Special_Styled::IsLineBreak(old.at(lineStart - 1)))
            --lineStart;
        qsizetype line = old.size() - lineStart;
        for (qsizetype i = 0;
             i < inserted.size() && line <= kLongLine && !EF_Special_Styled::IsLineBreak(inserted[i]); ++i)
            ++line;
        after =
            line <= kLongLine && !(inserted.front() == QLatin1Char('\n') && old.back() == QLatin1Char('\r'));
    }
    if (!after) {
        Start(std::move(text));
        return;
    }
    mAt = old.size();
    mSplice = std::move(text);
    mText = mSplice.Buffer();
    mLineStart = lineStart;
    mLongStart = mLongEnd = 0;
    mOwnerText = false;
    mContinues = true;
    // Shorter slices: the document's own tables, large from the start here, grow by a copy of
    // themselves (tens of milliseconds) inside a piece now and then, which no piece can foresee.
    mSliceMicroseconds = kSliceMicroseconds / 2;
    mHeldRevision = mField->TextRevision();
    mFilling = true;
    mTimer->start();
}

void SlicedTextFill::Stop()
{
    mTimer->stop();
    mFilling = false;
    mText.clear();
    mSplice = SplicedText();
    mAt = 0;
    mLongStart = mLongEnd = 0;
    mContinues = false;
    mSliceMicroseconds = kSliceMicroseconds;
}

// Appends the next n units of the text at the end, those of a long line in a format that Qt
// lays out without shaping where the script needs none: Qt shapes a block whole whenever it lays
// it out (most of the time a line of megabytes takes to go in), and a long line on screen is
// drawn by the highlighter, shaped, in any case.
void SlicedTextFill::pAppend(QTextCursor &end, qsizetype n, bool longLine)
{
    pWrite(mAt + n);
    const QTextCharFormat format = !longLine ? QTextCharFormat()
                                   : mAt < mLongEnd
                                       ? mLongFormat
                                       : EF_Special_Styled::LongLineFormat(QStringView(mText).sliced(mAt, n));
    // A change of the field's own meanwhile ends the reading from here: the rest goes in as text.
    if (mOwnerText && mField->KeepsOwnText())
        mOwnerText = false;
    if (mOwnerText) {
        mField->AppendOwnerText(n, format);
    } else {
        // In an edit block, put at the end by its position: the cursor's x is not worked out (on
        // a long line, the character attributes of the whole block once more).
        end.beginEditBlock();
        end.setPosition(mField->document()->characterCount() - 1);
        end.insertText(mText.mid(mAt, n), format);
        end.endEditBlock();
    }
    mAt += n;
}

// Whether the line from..to (its break included) goes in by pieces: a line the field lays out
// itself, all of it in the one format the line takes.
bool SlicedTextFill::pByPieces(qsizetype from, qsizetype to)
{
    const auto *view = qobject_cast<const EF_OwnerTextView *>(mField);
    const qsizetype own = view ? view->LaysOutLinesLongerThan() : 0;
    if (own <= 0 || to - from <= own + 2)
        return false;
    pWrite(to);
    mLongStart = from;
    mLongEnd = to;
    qsizetype end = to;
    while (end > from && EF_Special_Styled::IsLineBreak(mText.at(end - 1)))
        --end;
    mLongFormat = EF_Special_Styled::LongLineFormat(QStringView(mText).sliced(from, end - from));
    return true;
}

// The end of the line that position `at` lies in (after its line break, a CR LF pair counted
// whole), when that line, from lineStart on, is longer than kLongLine; else -1. The text is
// written as far as it is read.
qsizetype SlicedTextFill::pEndOfLongLine(qsizetype lineStart, qsizetype at)
{
    qsizetype i = at;
    for (;;) {
        if (i >= mSplice.Written())
            pWrite(i + kPiece);
        const qsizetype written = std::min(mSplice.Written(), mText.size());
        i = nextBreak(mText, i, written);
        if (i < written || i >= mText.size())
            break;
    }
    if (i - lineStart <= kLongLine)
        return -1;
    if (i < mText.size()) {
        pWrite(i + 2);
        i += mText.at(i) == QLatin1Char('\r') && i + 1 < mText.size() && mText.at(i + 1) == QLatin1Char('\n')
                 ? 2
                 : 1;
    }
    return i;
}

// A piece ending n units on from where the fill is, taking the long line that goes in by pieces
// past the field's limit at once: up to the limit the document's layout lays the line out, shaped
// whole (the most of an open of a line of a megabyte).
qsizetype SlicedTextFill::pFirstLongPiece(qsizetype n) const
{
    const auto *view = qobject_cast<const EF_OwnerTextView *>(mField);
    qsizetype end = std::max(mAt + n, mLongStart + view->LaysOutLinesLongerThan() + 2);
    end = std::min(end, mLongEnd);
    if (end < mLongEnd && mText.at(end - 1).isHighSurrogate())
        ++end;
    return end - mAt;
}

void SlicedTextFill::pPutCaretBack(int anchor, int position)
{
    const QTextCursor now = mField->textCursor();
    if (now.anchor() == anchor && now.position() == position)
        return;
    QTextCursor back(mField->document());
    back.beginEditBlock(); // no x worked out for it either
    back.setPosition(anchor);
    back.setPosition(position, QTextCursor::KeepAnchor);
    back.endEditBlock();
    mField->setTextCursor(back);
}

void SlicedTextFill::pSlice(bool onePiece)
{
    if (!mFilling)
        return;
    SliceScheduler::Instance().NoteSliceRan();
    if (mAt >= mText.size()) {
        pFinish();
        return;
    }
    const double started = Clock::Microseconds();
    if (mContinues) {
        // What the document holds is written out first, a slice's worth at a time (megabytes of
        // fresh memory), and then read by the field from here.
        while (mSplice.Written() < mAt && Clock::Microseconds() - started < mSliceMicroseconds)
            pWrite(std::min(mAt, mSplice.Written() + 16 * kPiece));
        if (mSplice.Written() < mAt) {
            mTimer->start();
            return;
        }
        mContinues = false;
        // A change of the field's meanwhile lets the rest go in as text, as in any fill.
        mOwnerText = mField->TextRevision() == mHeldRevision;
        if (mOwnerText)
            mField->ContinueOwnerText(mText, mAt);
    }
    // The pieces are one change for the owner, told at the end. The field's caret stays where it
    // is, also when it stands at the end, where appended text would push it along.
    const QTextCursor caret = mField->textCursor();
    const int anchor = caret.anchor();
    const int position = caret.position();
    mField->SetDisableTextChange(true);
    mField->SetDisableSelChange(true);
    try {
        QTextCursor end(mField->document());
        while (mAt < mText.size()) {
            // Written a unit past the piece, which the checks below read.
            pWrite(mAt + kPiece + 1);
            qsizetype n = std::min(kPiece, mText.size() - mAt);
            // Never between the halves of a character or of a CR LF pair.
            if (mAt + n < mText.size() &&
                (mText.at(mAt + n - 1).isHighSurrogate() ||
                 (mText.at(mAt + n - 1) == QLatin1Char('\r') && mText.at(mAt + n) == QLatin1Char('\n'))))
                --n;
            // Never inside a long line: the piece takes the rest of it, unless the field lays such
            // a line out itself.
            qsizetype lineStart = mAt + n;
            while (lineStart > mAt && !EF_Special_Styled::IsLineBreak(mText.at(lineStart - 1)))
                --lineStart;
            if (lineStart == mAt)
                lineStart = mLineStart;
            qsizetype longFrom = -1; // where in the piece a long line starts
            if (mAt < mLongEnd) {
                // The next piece of a long line going in by pieces.
                n = std::min(n, mLongEnd - mAt);
                longFrom = mLongStart;
                lineStart = mAt + n == mLongEnd ? mLongEnd : mLongStart;
            } else if (lineStart < mAt + n && mAt + n < mText.size()) {
                if (const qsizetype end = pEndOfLongLine(lineStart, mAt + n); end > 0) {
                    longFrom = lineStart;
                    if (pByPieces(lineStart, end)) {
                        lineStart = mLongStart;
                        n = pFirstLongPiece(n);
                    } else {
                        n = end - mAt;
                        lineStart = end;
                    }
                }
            } else if (mAt + n == mText.size() && mAt + n - lineStart > kLongLine) {
                longFrom = lineStart;
                if (pByPieces(lineStart, mText.size()))
                    n = pFirstLongPiece(n);
            }
            mLineStart = lineStart;
            // The caret at the end would be pushed along and put back once the piece is in, and
            // putting it back works out its place on its line: on a long line, the character
            // attributes of the whole block. So its first character goes in alone, the caret is
            // put back while that is all there is, and then the rest.
            const QTextCursor caretNow = mField->textCursor();
            const int docEnd = mField->document()->characterCount() - 1;
            if (n > 2 && (caretNow.position() == docEnd || caretNow.anchor() == docEnd)) {
                const bool pair = mText.at(mAt).isHighSurrogate() || (mText.at(mAt) == QLatin1Char('\r') &&
                                                                      mText.at(mAt + 1) == QLatin1Char('\n'));
                const qsizetype head = pair ? 2 : 1;
                pAppend(end, head, longFrom >= 0 && longFrom <= mAt);
                pPutCaretBack(anchor, position);
                n -= head;
            }
            // The short lines before a long line go in as they are.
            if (longFrom > mAt) {
                const qsizetype before = longFrom - mAt;
                pAppend(end, before, false);
                n -= before;
            }
            pAppend(end, n, longFrom >= 0);
            if (onePiece || Clock::Microseconds() - started >= mSliceMicroseconds)
                break;
        }
        pPutCaretBack(anchor, position);
    } catch (...) {
        mField->SetDisableSelChange(false);
        mField->SetDisableTextChange(false);
        Stop();
        throw;
    }
    mField->SetDisableSelChange(false);
    mField->SetDisableTextChange(false);
    if (mAt < mText.size() ||
        (!onePiece && Clock::Microseconds() - started >= kFinishAloneAfterMicroseconds)) {
        mTimer->start();
        return;
    }
    pFinish();
}

void SlicedTextFill::pFinish()
{
    mFilling = false;
    mText.clear();
    mSplice = SplicedText();
    mAt = 0;
    emit Finished();
}
