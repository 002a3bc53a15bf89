#pragma once

#include <QString>

// A new whole text made of the start of another, a text put in and the rest of the other, written
// into its own buffer only as far as it is asked for: making a text of tens of megabytes at once
// (the first writes of that much fresh memory most of it) holds the window. The buffer's units
// from Written() on are not yet written; nothing may read them before they are. Move-only: the
// writing is this object's, whoever else shares the buffer.
class SplicedText
{
public:
    SplicedText() = default;
    // A text already whole: nothing to write.
    SplicedText(const QString &whole); // NOLINT(google-explicit-constructor)
    // old with its units from..to replaced by inserted. With crBreaks (for an inserted text with
    // no CR, and an old one whose breaks are all CR, as a field reads its text), each line break
    // of inserted is written as CR, the whole then read as the field reads it: an LF first after
    // a CR stays, the end of a CR LF pair, one break in a document.
    SplicedText(const QString &old, qsizetype from, qsizetype to, const QString &inserted,
                bool crBreaks = false);
    SplicedText(SplicedText &&) noexcept = default;
    SplicedText &operator=(SplicedText &&) noexcept = default;
    SplicedText(const SplicedText &) = delete;
    SplicedText &operator=(const SplicedText &) = delete;

    qsizetype size() const { return mBuffer.size(); }
    // The buffer, written up to Written() (shared: a holder sees the units as they are written).
    const QString &Buffer() const { return mBuffer; }
    qsizetype Written() const { return mWritten; }
    void WriteUpTo(qsizetype n);
    // Written to its end.
    const QString &Whole()
    {
        WriteUpTo(size());
        return mBuffer;
    }
    // The parts, to read without writing.
    QStringView Old() const { return mOld; }
    qsizetype From() const { return mFrom; }
    qsizetype To() const { return mTo; }
    QStringView Inserted() const { return mInserted; }

private:
    QString mBuffer;
    QString mOld;
    QString mInserted;
    qsizetype mFrom = 0;
    qsizetype mTo = 0;
    qsizetype mWritten = 0;
    bool mCrBreaks = false;
};
