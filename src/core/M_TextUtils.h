#pragma once

#include <QString>
#include <QStringList>

// Small text helpers used all over the program.
//
// Positions are 1-based; 0 means "not found"; ranges given as first and last include both ends.
// A character is a code point (a character outside the BMP counts once). Byte positions count
// the bytes of the text's UTF-8 form.
//
// Two comparison families: Contains, BeginsWith, EndsWith, IsIn and ArrayContains ignore letter
// case; the functions ending in B and EqualsExactly compare exactly.
namespace M_TextUtils
{

// Character classes over the UTF-8 bytes; an empty text gives false.
bool IsHexDigits(const QString &text);
bool IsAlphanumericASCII(const QString &text);
bool IsUppercaseASCII(const QString &text);
// One or more ASCII digits and nothing else (not even a trailing line break). Safe from any thread.
bool IsAllDigits(const QString &text);

// Characters first..last; a first below 1 counts as 1, a last of 0 means the last character.
QString MidFromTo(const QString &text, qsizetype first, qsizetype last);
QString SubstringFromTo(const QString &text, qsizetype first, qsizetype last);
// UTF-8 bytes first..last as a text; a first below 1 counts as 1. A character cut by the range
// becomes U+FFFD.
QString MidBFromTo(const QString &text, qsizetype first, qsizetype last);
// UTF-8 byte length of `length` characters from character `start` on (-1: to the end).
qsizetype LenBOfMid(const QString &text, qsizetype start, qsizetype length);

// The text itself when it has at most `limit` characters, else its trimmed start and end joined
// by the separator. Throws RuntimeException when it must shorten with a limit below 3.
QString TruncateMiddle(const QString &text, qsizetype limit, const QString &separator);
// Everything up to and including the count-th delimiter; an empty delimiter means the text's own
// line ending. Fewer delimiters, or a negative count, give the whole text.
QString FirstLines(const QString &text, qsizetype count, const QString &delimiter);
// Pieces of `size` characters (the last one shorter). Throws OutOfBoundsException for size < 1.
QStringList SplitIntoChunks(const QString &text, qsizetype size);

QString CR();
QString LF();
QString Tab();
// Where the decimal number the text begins with lies, in UTF-16 positions [begin, end): after
// blanks and tabs, a sign, ASCII digits with an optional fraction, and an exponent when it has
// digits. begin == end when the text does not begin with a digit (after the sign), or with a
// point and a digit.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};
Span LeadingNumberSpan(const QString &text);
// Every line ending (CR LF, CR, LF) replaced by lineEnding.
QString ReplaceLineEndings(const QString &text, const QString &lineEnding);
// A field's text as a plain text file for the user holds it: each lone CR (the field's line
// break) becomes the platform's line end, LF; CR LF pairs and LFs stay as they are.
QString ToPlatformLineBreaks(const QString &fieldText);

// 1-based UTF-8 byte position <-> 1-based character position. Positions of 0 or below come back
// unchanged; past the end, each further byte counts as one character. Safe from any thread.
qsizetype BytePosToCharPos(const QString &text, qsizetype bytePos);
qsizetype CharPosToBytePos(const QString &text, qsizetype charPos);
// Byte position of the n-th non-overlapping occurrence of the delimiter, 0 when there are fewer.
qsizetype NthInStrB(const QString &text, const QString &delimiter, qsizetype n);

bool Contains(const QString &text, const QString &part);
bool ContainsB(const QString &text, const QString &part);
bool BeginsWith(const QString &text, const QString &prefix);
bool EndsWith(const QString &text, const QString &suffix);
// An empty text is in every set.
bool IsIn(const QString &text, const QString &set);
// Exact search of text inside other; an empty text is never found.
bool IsInB(const QString &text, const QString &other);
bool EqualsExactly(const QString &a, const QString &b);
void AppendTo(QString &target, const QString &text);
// The characters of the text that occur in `allowed` (letters without regard to case).
QString KeepOnlyChars(const QString &text, const QString &allowed);
bool ArrayContains(const QStringList &list, const QString &value);

} // namespace M_TextUtils
