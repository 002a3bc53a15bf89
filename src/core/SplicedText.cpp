#include "core/SplicedText.h"

#include <algorithm>
#include <cstring>

SplicedText::SplicedText(const QString &whole) : mBuffer(whole), mWritten(whole.size()) {}

SplicedText::SplicedText(const QString &old, qsizetype from, qsizetype to, const QString &inserted)
    : mOld(old), mInserted(inserted)
{
    mFrom = std::clamp<qsizetype>(from, 0, old.size());
    mTo = std::clamp<qsizetype>(to, mFrom, old.size());
    // Left unwritten: the pages are first touched as the text is written.
    mBuffer = QString(mFrom + inserted.size() + (old.size() - mTo), Qt::Uninitialized);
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
    const auto copy = [&](QStringView part, qsizetype partStart) {
        const qsizetype from = std::max(mWritten, partStart);
        const qsizetype to = std::min(n, partStart + part.size());
        if (from < to)
            std::memcpy(out + from, part.utf16() + (from - partStart), size_t(to - from) * sizeof(char16_t));
    };
    copy(QStringView(mOld).left(mFrom), 0);
    copy(mInserted, mFrom);
    copy(QStringView(mOld).mid(mTo), mFrom + mInserted.size());
    mWritten = n;
    if (mWritten == size()) {
        mOld.clear();
        mInserted.clear();
    }
}
