#include "platform/PositionMap.h"

#include <algorithm>

PositionMap::PositionMap(const QString &text)
{
    Extend(text);
}

void PositionMap::Extend(QStringView text)
{
    const QChar *data = text.data();
    const int n = int(text.size());
    // A high surrogate that ended the text before may pair with what follows it now.
    int i = mUtf16Length;
    if (i > 0 && data[i - 1].isHighSurrogate())
        --i;
    for (; i + 1 < n; ++i) {
        if (data[i].isHighSurrogate() && data[i + 1].isLowSurrogate()) {
            mPairs.push_back(i);
            ++i;
        }
    }
    mUtf16Length = n;
    mLength = n - static_cast<int>(mPairs.size());
}

void PositionMap::Splice(int at, int removed, int added)
{
    const int delta = added - removed;
    for (auto it = std::lower_bound(mPairs.begin(), mPairs.end(), at); it != mPairs.end(); ++it)
        *it += delta;
    mUtf16Length += delta;
    mLength += delta;
}

int PositionMap::ToUtf16(int codePointPos) const
{
    codePointPos = std::clamp(codePointPos, 0, mLength);
    if (mPairs.empty())
        return codePointPos;
    // The k-th pair starts at code point mPairs[k] - k; count the pairs before the position.
    int lo = 0, hi = static_cast<int>(mPairs.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (mPairs[mid] - mid < codePointPos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return codePointPos + lo;
}

int PositionMap::ToCodePoint(int utf16Pos) const
{
    utf16Pos = std::clamp(utf16Pos, 0, mUtf16Length);
    if (mPairs.empty())
        return utf16Pos;
    // Every pair that starts before the position takes one code point less; a position inside
    // a pair therefore lands on the start of that character.
    const auto before = std::lower_bound(mPairs.begin(), mPairs.end(), utf16Pos) - mPairs.begin();
    return utf16Pos - static_cast<int>(before);
}

int PositionMap::ToUtf16(const QString &text, int codePointPos)
{
    return PositionMap(text).ToUtf16(codePointPos);
}

int PositionMap::ToCodePoint(const QString &text, int utf16Pos)
{
    return PositionMap(text).ToCodePoint(utf16Pos);
}

int PositionMap::CodePointLength(const QString &text)
{
    return PositionMap(text).Length();
}
