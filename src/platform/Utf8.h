#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// UTF-8 in one place: decoding that keeps every character (Qt 6.4's fromUtf8 drops a leading
// U+FEFF), the continuation-byte test, counting and walking code points.
namespace Utf8 {

// Decodes UTF-8; a leading U+FEFF stays a character. Invalid bytes become U+FFFD.
QString decode(QByteArrayView bytes);
inline QString decode(const char *data, qsizetype length) { return decode(QByteArrayView(data, length)); }

// One code point as a QString; U+FEFF alone is kept too (fromUcs4 drops it).
QString fromCodePoint(char32_t codePoint);

inline bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Code points in bytes [from, to) of valid UTF-8.
qsizetype charCount(const char *data, qsizetype from, qsizetype to);

} // namespace Utf8
