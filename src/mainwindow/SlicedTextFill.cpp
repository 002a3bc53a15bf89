#include "mainwindow/SlicedTextFill.h"

#include "editors/EF_Special_Styled.h"
#include "platform/Clock.h"
#include "platform/SliceScheduler.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace
{

// UTF-16 units appended at a time: a few milliseconds of the document's work.
constexpr qsizetype kPiece = 1 << 16;
// A slice's time: the pass it runs in keeps room for the paint and the window's own work.
constexpr double kSliceMicroseconds = 20000;
// A line longer than this goes in whole, in one piece with its line break: Qt lays a block out
// again, whole and at once, whenever text is added to it.
constexpr qsizetype kLongLine = 1 << 15;

// The end of the line that position `at` of text lies in (after its line break, a CR LF pair
// counted whole), when that line, from lineStart on, is longer than kLongLine; else -1.
qsizetype endOfLongLine(const QString &text, qsizetype lineStart, qsizetype at)
{
    qsizetype i = at;
    while (i < text.size() && !EF_Special_Styled::IsLineBreak(text.at(i)))
        ++i;
    if (i - lineStart <= kLongLine)
        return -1;
    if (i < text.size())
        i += text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
    return i;
}

} // namespace

SlicedTextFill::SlicedTextFill(EF_Special_Styled *field)
    : QObject(field), mField(field), mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    mTimer->setInterval(1);
    SliceScheduler::Connect(mTimer, this, [this] { pSlice(false); });
}

void SlicedTextFill::Start(const QString &text)
{
    Stop();
    mField->SetText(QString());
    if (text.isEmpty()) {
        emit Finished();
        return;
    }
    mText = text;
    mAt = 0;
    mLineStart = 0;
    mFilling = true;
    // The field reads the text from here rather than keeping a copy of its own.
    mOwnerText = mField->SetOwnerText(text);
    // A piece now: a short text is in at once, a long one follows from the timer.
    pSlice(true);
}

void SlicedTextFill::Stop()
{
    mTimer->stop();
    mFilling = false;
    mText.clear();
    mAt = 0;
}

void SlicedTextFill::pSlice(bool onePiece)
{
    if (!mFilling)
        return;
    SliceScheduler::Instance().NoteSliceRan();
    const double started = Clock::Microseconds();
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
            qsizetype n = std::min(kPiece, mText.size() - mAt);
            // Never between the halves of a character or of a CR LF pair.
            if (mAt + n < mText.size() &&
                (mText.at(mAt + n - 1).isHighSurrogate() ||
                 (mText.at(mAt + n - 1) == QLatin1Char('\r') && mText.at(mAt + n) == QLatin1Char('\n'))))
                --n;
            // Never inside a long line: the piece takes the rest of it.
            qsizetype lineStart = mAt + n;
            while (lineStart > mAt && !EF_Special_Styled::IsLineBreak(mText.at(lineStart - 1)))
                --lineStart;
            if (lineStart == mAt)
                lineStart = mLineStart;
            if (lineStart < mAt + n && mAt + n < mText.size()) {
                if (const qsizetype end = endOfLongLine(mText, lineStart, mAt + n); end > 0) {
                    n = end - mAt;
                    lineStart = end;
                }
            }
            mLineStart = lineStart;
            // A change of the field's own meanwhile ends the reading from here: the rest goes
            // in as text.
            if (mOwnerText && mField->KeepsOwnText())
                mOwnerText = false;
            if (mOwnerText) {
                mField->AppendOwnerText(n);
            } else {
                end.movePosition(QTextCursor::End);
                end.insertText(mText.mid(mAt, n), QTextCharFormat());
            }
            mAt += n;
            if (onePiece || Clock::Microseconds() - started >= kSliceMicroseconds)
                break;
        }
        const QTextCursor now = mField->textCursor();
        if (now.anchor() != anchor || now.position() != position) {
            QTextCursor back(mField->document());
            back.setPosition(anchor);
            back.setPosition(position, QTextCursor::KeepAnchor);
            mField->setTextCursor(back);
        }
    } catch (...) {
        mField->SetDisableSelChange(false);
        mField->SetDisableTextChange(false);
        Stop();
        throw;
    }
    mField->SetDisableSelChange(false);
    mField->SetDisableTextChange(false);
    if (mAt < mText.size()) {
        mTimer->start();
        return;
    }
    mFilling = false;
    mText.clear();
    mAt = 0;
    emit Finished();
}
