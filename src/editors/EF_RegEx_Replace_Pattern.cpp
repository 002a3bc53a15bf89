#include "editors/EF_RegEx_Replace_Pattern.h"

namespace
{

bool isAsciiDigit(uint c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(uint c)
{
    return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

QList<ReplacePatternPaint> ReplacePatternPaints(const QString &text)
{
    const QList<uint> chars = text.toUcs4();
    const int count = int(chars.size());
    QList<ReplacePatternPaint> paints;
    // Paints first..last inclusive, cut at the end of the text.
    const auto paint = [&](int first, int last, QRgb color) {
        last = std::min(last, count - 1);
        if (last >= first)
            paints.append({first, last - first + 1, color});
    };
    const auto at = [&](int i) -> uint { return i < count ? chars[i] : 0; };

    int i = 0;
    while (i < count) {
        const uint c = chars[i];
        const uint next = at(i + 1);
        if (c == '$') {
            if (next == '`' || next == '\'' || next == '&') {
                paint(i, i + 1, kReplaceReferenceColor);
                i += 2;
            } else if (isAsciiDigit(next)) {
                int j = i + 2;
                while (j < count && isAsciiDigit(chars[j]))
                    ++j;
                paint(i, j - 1, kReplaceReferenceColor);
                i = j;
            } else {
                paint(i, i, kReplaceStrayDollarColor);
                i += 1;
            }
        } else if (c == '\\') {
            if (next == '\\') {
                // Only the first backslash: the second is the escaped character.
                paint(i, i, kReplaceReferenceColor);
                i += 2;
            } else if (next == 'n' || next == 'r' || next == 't' || next == 'f') {
                paint(i, i + 1, kReplaceReferenceColor);
                i += 2;
            } else if (next == 'x') {
                int j = i + 2;
                while (j < i + 4 && j < count && isHexDigit(chars[j]))
                    ++j;
                paint(i, j - 1, kReplaceReferenceColor);
                i = j;
            } else if (next == 'c') {
                paint(i, i + 2, kReplaceReferenceColor);
                i += 3;
            } else if (isAsciiDigit(next)) {
                int j = i + 2;
                while (j < i + 4 && j < count && isAsciiDigit(chars[j]))
                    ++j;
                paint(i, j - 1, kReplaceReferenceColor);
                i = j;
            } else {
                paint(i, i, kReplaceReferenceColor);
                i += 2;
            }
        } else {
            i += 1;
        }
    }
    return paints;
}
