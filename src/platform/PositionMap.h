#pragma once

#include <QString>
#include <vector>

// Converts between code-point positions (how the program counts characters) and the UTF-16
// positions of QString and Qt's text widgets. Text without surrogate pairs maps one to one.
class PositionMap
{
public:
    PositionMap() = default;
    explicit PositionMap(const QString &text);

    // Number of code points in the text, and of UTF-16 units.
    int Length() const { return mLength; }
    int Utf16Length() const { return mUtf16Length; }
    // The map of text, whose first Utf16Length() units are the text this map was made from:
    // only what follows them is scanned.
    void Extend(QStringView text);
    // The map after the units at..at+removed were replaced by added others, where neither those
    // nor the units around them are surrogates: the pairs after them move.
    void Splice(int at, int removed, int added);
    bool IsIdentity() const { return mPairs.empty(); }

    // Code-point position (0..Length) to UTF-16 position; clamped to the text.
    int ToUtf16(int codePointPos) const;
    // UTF-16 position to code-point position; a position inside a surrogate pair lands on the
    // start of the character that the pair forms.
    int ToCodePoint(int utf16Pos) const;

    // One-shot conversions for a single lookup.
    static int ToUtf16(const QString &text, int codePointPos);
    static int ToCodePoint(const QString &text, int utf16Pos);
    static int CodePointLength(const QString &text);

private:
    std::vector<int> mPairs; // UTF-16 index of every high surrogate that starts a pair
    int mLength = 0;
    int mUtf16Length = 0;
};
