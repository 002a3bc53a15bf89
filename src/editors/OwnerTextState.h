#pragma once

#include <QString>
#include <QStringView>
#include <memory>

// Where the text of a field lives: a text of its own (kept in step with its document), or a text
// its owner keeps, read without a copy, either put into the document piece by piece or drawn by
// the field itself. In every state the field's positions are those of View().
class OwnerTextState
{
public:
    OwnerTextState();
    ~OwnerTextState();
    OwnerTextState(const OwnerTextState &) = delete;
    OwnerTextState &operator=(const OwnerTextState &) = delete;

    enum class Mode { Own, InDocument, Drawn };
    Mode Current() const { return mMode; }
    bool IsOwners() const { return mMode != Mode::Own; }
    bool IsDrawn() const { return mMode == Mode::Drawn; }

    // The text as far as it has gone in, without a copy: an owner's line breaks as it keeps them.
    QStringView View() const;
    // The text as the field reads it back: every line break a CR, but for a drawn text's CR LF
    // pairs, which stay as they are (an owner's text without other breaks is shared, not copied;
    // with others, in a document, a copy kept in step as it goes in, so no read converts the
    // whole of it).
    QString Text() const;
    // UTF-16 units from..to of the owner's text as Text() reads them.
    QString Read(qsizetype from, qsizetype to) const;
    // The field's own text (while Own), kept in step with its document.
    QString &Own() { return mOwn; }
    const QString &Own() const { return mOwn; }
    // Replaces n units of the field's own text at `at`: in place when the text is the field's
    // alone, else (shared with a snapshot or a search) made anew in one pass, into the spare
    // buffer where one is ready.
    void Replace(qsizetype at, qsizetype n, QStringView inserted);
    // A text longer than this gets a spare buffer for its next edit, its memory touched off the
    // GUI thread: the copy an edit makes then goes into memory that is there already, where the
    // first touch of fresh memory costs several times the copy (for tens of megabytes, the most of
    // a key's pass).
    static constexpr qsizetype kSpareAbove = qsizetype(1) << 22;
    // Units a spare buffer holds, ready (0: none).
    qsizetype SpareReady() const;
    // Whether an edit is likely (the field has the keyboard focus; not at first): a spare is kept
    // only then, made for the text there is once it becomes so and dropped once it is not.
    void SetEditLikely(bool likely);

    // Starts reading the owner's text (shared), its first `in` units in (none by default); the
    // field's own is dropped.
    void StartOwner(const QString &text, bool drawn, qsizetype in = 0);
    // Units of the owner's text not in yet.
    qsizetype Remaining() const { return IsOwners() ? mOwner.size() - mLength : 0; }
    // n more units drawn; returns where they start.
    qsizetype AppendDrawn(qsizetype n);
    // The next n units, about to go into the document; the document's growth that follows is
    // taken by TakeDocumentGrowth until EndAppend.
    QStringView BeginAppend(qsizetype n);
    void EndAppend() { mAppending = 0; }
    // The document now holds docLength units: true when that is the owner's text going in.
    bool TakeDocumentGrowth(qsizetype docLength);
    // Back to a text of the field's own: empty (true if some text was in), or what was in, with
    // CR breaks.
    bool DropOwner();
    void KeepAsOwn();

    // Whether the document makes a line break of ch (which Text() reads as CR).
    static bool IsLineBreak(QChar ch);
    static QString WithCrBreaks(QStringView text);

private:
    Mode mMode = Mode::Own;
    QString mOwn;
    QString mOwner;
    qsizetype mLength = 0;    // units of the owner's text in
    qsizetype mAppending = 0; // units an append is putting into the document
    // Set once an owner's text in the document has shown a break other than CR: mOwn is then
    // what is in so far as the field reads it, kept in step piece by piece.
    bool mCrKept = false;

    void pIn(qsizetype from);
    void pPrepareSpare(qsizetype units);
    void pStopTouching();

    QString mSpare;
    bool mEditLikely = false;
    // The spare's memory is touched on a thread of its own (the first touch of fresh memory costs
    // several times the copy): nothing else reads or frees the spare until that thread has
    // stopped.
    struct Toucher;
    std::unique_ptr<Toucher> mToucher;
};
