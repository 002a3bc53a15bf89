#pragma once

#include "core/SplicedText.h"

#include <QObject>
#include <QString>
#include <QTextCharFormat>

class EF_Special_Styled;
class QTextCursor;
class QTimer;

// Puts a long text into a text field in time slices on a 1 ms single-shot timer, so that the
// window handles events while a text of megabytes goes in. A slice appends pieces until 20 ms
// have passed since it began; a line longer than 32K goes in whole, in one piece, but for one
// longer than the field lays out itself (EF_OwnerTextView::SetLaysOutLinesLongerThan), which goes
// in by pieces. The field raises one TextChange when the text is cleared and none while pieces go
// in; the owner hears Finished at the end, in a pass of its own after a slice of some length.
class SlicedTextFill : public QObject
{
    Q_OBJECT
public:
    explicit SlicedTextFill(EF_Special_Styled *field);

    // Empties the field and fills it with text. The first piece goes in now, so a short text is in
    // when this returns (and Finished has been emitted).
    void Start(const QString &text);
    // The same for a spliced text, which is written only as its pieces go in.
    void Start(SplicedText text);
    // A spliced text of what the field holds (its Old(), written with CR breaks): text put in
    // after its end, nothing taken out, goes in there, and the document keeps what it holds;
    // any other goes in whole (Start). Nothing goes in before the timer's first slice; its
    // slices take half the time of the others.
    void Insert(SplicedText text);
    // Stops a fill under way; the field keeps what it has.
    void Stop();
    bool IsFilling() const { return mFilling; }
    // The whole text being put in (while filling), written out to its end.
    const QString &Text() { return mSplice.Whole(); }
    QTimer *Timer() const { return mTimer; }

signals:
    void Finished();

private:
    void pSlice(bool onePiece);
    void pFinish();
    void pAppend(QTextCursor &end, qsizetype n, bool longLine);
    void pPutCaretBack(int anchor, int position);
    bool pByPieces(qsizetype from, qsizetype to);
    qsizetype pEndOfLongLine(qsizetype lineStart, qsizetype at);
    qsizetype pFirstLongPiece(qsizetype n) const;
    void pWrite(qsizetype upTo) { mSplice.WriteUpTo(upTo); }

    EF_Special_Styled *mField;
    QTimer *mTimer;
    SplicedText mSplice;
    QString mText; // mSplice's buffer, read as far as written
    qsizetype mAt = 0;
    qsizetype mLineStart = 0; // where the line that the last piece ended in starts
    // The long line going in by pieces (its break included) and its format.
    qsizetype mLongStart = 0;
    qsizetype mLongEnd = 0;
    QTextCharFormat mLongFormat;
    bool mFilling = false;
    bool mOwnerText = false; // the field reads its text from mText
    // Insert: mText up to mAt is what the document holds, which the field reads from mText once
    // that is written.
    bool mContinues = false;
    quint64 mHeldRevision = 0;
    double mSliceMicroseconds = 0;
};
