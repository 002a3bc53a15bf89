/*
 * Fills an edited text in steps: the splicing constructor only sizes the buffer and keeps the
 * sources, and each WriteUpTo carries the copying on from mWritten. When mWritten reaches the end,
 * the sources are released, so Old() and Inserted() are empty from then on.
 */
#include "core/SplicedText.h"

#include "core/M_TextFieldUtils.h"

#include <algorithm>
#include <cstring>

SplicedText::SplicedText(const QString &whole) : mBuffer(whole), mWritten(whole.size()) {}

SplicedText::SplicedText(const QString &old, qsizetype from, qsizetype to, const QString &inserted,
                         bool crBreaks)
    : mOld(old), mInserted(inserted), mCrBreaks(crBreaks)
{
    mFrom = std::clamp<qsizetype>(from, 0, old.size());
    // A to before from counts as from, a pure insertion.
    mTo = std::clamp<qsizetype>(to, mFrom, old.size());
    // Left unwritten: the pages are first touched as the text is written.
    mBuffer = QString(mFrom + inserted.size() + (old.size() - mTo), Qt::Uninitialized);
    // WriteUpTo returns early for an empty result and would never release the old text.
    if (mBuffer.isEmpty())
        mOld.clear();
}

void SplicedText::WriteUpTo(qsizetype n)
{
    n = std::min(n, size());
    if (n <= mWritten)
        return;
    // Written in place, not through data(): the buffer may be shared with a reader of its written
    // part, who must see the same units.
    auto *out = const_cast<char16_t *>(reinterpret_cast<const char16_t *>(mBuffer.constData()));
    const auto copy = [&](QStringView part, qsizetype partStart, bool crBreaks) {
        // Clips the part to the units still due: with parts starting at 0, 2 and 5, going from 3
        // to 6 copies units 3-4 of the insertion, then 5 of the rest.
        const qsizetype from = std::max(mWritten, partStart);
        const qsizetype to = std::min(n, partStart + part.size());
        if (from >= to)
            return;
        const char16_t *in = part.utf16() + (from - partStart);
        if (!crBreaks) {
            std::memcpy(out + from, in, size_t(to - from) * sizeof(char16_t));
            return;
        }
        for (qsizetype i = 0; i < to - from; ++i)
            out[from + i] = M_TextFieldUtils::IsDocumentBreak(QChar(in[i])) ? u'\r' : in[i];
        // Otherwise CR LF across the seam would become two breaks.
        if (from == mFrom && mFrom > 0 && in[0] == u'\n' && mOld.at(mFrom - 1) == QLatin1Char('\r'))
            out[from] = u'\n';
    };
    copy(QStringView(mOld).left(mFrom), 0, false);
    copy(mInserted, mFrom, mCrBreaks);
    copy(QStringView(mOld).mid(mTo), mFrom + mInserted.size(), false);
    mWritten = n;
    if (mWritten == size()) {
        mOld.clear();
        mInserted.clear();
    }
}
