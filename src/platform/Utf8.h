#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

// UTF-8 and code points in one place: decoding that keeps every character (Qt 6.4's fromUtf8
// drops a leading U+FEFF), the continuation-byte test, counting, walking and encoding code points.
// Plain loops without shared state, safe from any thread.
namespace Utf8
{

// Decodes UTF-8; a leading U+FEFF stays a character. Invalid bytes become U+FFFD.
QString decode(QByteArrayView bytes);
inline QString decode(const char *data, qsizetype length)
{
    return decode(QByteArrayView(data, length));
}

// One code point as a QString; U+FEFF alone is kept too (fromUcs4 drops it).
QString fromCodePoint(char32_t codePoint);

inline bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Code points in bytes [from, to) of valid UTF-8.
qsizetype charCount(const char *data, qsizetype from, qsizetype to);
inline qsizetype charCount(QByteArrayView utf8)
{
    return charCount(utf8.data(), 0, utf8.size());
}
// The 0-based byte offset where the character of that 0-based index starts; the byte length when
// the index lies at or past the end.
qsizetype offsetOfChar(QByteArrayView utf8, qsizetype charIndex);

// The code point that starts at byte i of strict UTF-8: its length in bytes (1 to 4), or 0 where
// the bytes are not UTF-8 there (a continuation byte, a cut or overlong sequence, a surrogate, a
// value past U+10FFFF).
int decodeNext(QByteArrayView utf8, qsizetype i, char32_t &codePoint);
// Whether the bytes are strict UTF-8 throughout.
bool isValid(QByteArrayView utf8);
// QString::toUtf8's bytes (an unpaired surrogate becomes '?'). A large text's room is asked of the
// system in huge pages where it has them: converting 10 MB then takes a few page faults, not one
// per 4 KiB, which cost more than the conversion itself.
QByteArray encode(QStringView text);
// Appends the UTF-8 form of a code point; a surrogate becomes U+FFFD.
void append(QByteArray &utf8, char32_t codePoint);

// The length in UTF-16 units (1 or 2) of the character at text[i]; an unpaired surrogate is one.
inline qsizetype charLengthAt(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}
// The code point of the character at text[i]; an unpaired surrogate is itself.
inline char32_t codePointAt(QStringView text, qsizetype i)
{
    return charLengthAt(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
}
// The code points of a text; an unpaired surrogate counts as one, as in its UTF-8 form.
std::vector<char32_t> codePoints(QStringView text);

} // namespace Utf8
