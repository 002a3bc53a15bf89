#include "platform/Utf8.h"

#include <QStringDecoder>
#include <cstring>
#include <sys/mman.h>

namespace Utf8
{

QString decode(QByteArrayView bytes)
{
    // Without ConvertInitialBom the decoder swallows a leading U+FEFF; Stateless turns a cut
    // sequence at the end into U+FFFD instead of keeping it for a next call that never comes.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString fromCodePoint(char32_t codePoint)
{
    if (codePoint < 0x10000)
        return QString(QChar(static_cast<char16_t>(codePoint)));
    const char16_t pair[2] = {QChar::highSurrogate(codePoint), QChar::lowSurrogate(codePoint)};
    return QString(reinterpret_cast<const QChar *>(pair), 2);
}

qsizetype charCount(const char *data, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i)
        count += !isContinuation(static_cast<unsigned char>(data[i]));
    return count;
}

qsizetype offsetOfChar(QByteArrayView utf8, qsizetype charIndex)
{
    qsizetype seen = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(utf8[i]))) {
            if (seen == charIndex)
                return i;
            ++seen;
        }
    }
    return utf8.size();
}

int decodeNext(QByteArrayView utf8, qsizetype i, char32_t &codePoint)
{
    const auto byteAt = [&utf8](qsizetype k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char lead = byteAt(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int continuations;
    char32_t value;
    char32_t smallest;
    if ((lead & 0xE0) == 0xC0) {
        continuations = 1, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuations = 2, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        continuations = 3, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (i + continuations >= utf8.size())
        return 0;
    for (int k = 1; k <= continuations; ++k) {
        if (!isContinuation(byteAt(i + k)))
            return 0;
        value = (value << 6) | (byteAt(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return continuations + 1;
}

bool isValid(QByteArrayView utf8)
{
    const char *data = utf8.data();
    const qsizetype size = utf8.size();
    char32_t codePoint;
    for (qsizetype i = 0; i < size;) {
        // Runs of ASCII, most of most texts, eight bytes at a time: opening a file of megabytes
        // checks all of it.
        if (i + 8 <= size) {
            quint64 word;
            memcpy(&word, data + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const int length = decodeNext(utf8, i, codePoint);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QByteArray encode(QStringView text)
{
    // From here on the room (three bytes a unit, as toUtf8 takes) holds whole huge pages.
    constexpr qsizetype kLarge = qsizetype(2) << 20;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (text.size() < kLarge)
        return text.toUtf8();
    QByteArray out(3 * text.size(), Qt::Uninitialized);
    const auto at = reinterpret_cast<uintptr_t>(out.data());
    const uintptr_t from = (at + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (at + uintptr_t(out.size())) & ~(kHugePage - 1);
    void *const huge = reinterpret_cast<void *>(from);
    if (to > from)
        madvise(huge, to - from, MADV_HUGEPAGE); // advice only: may fail
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *const end = encoder.appendToBuffer(out.data(), text);
    // Taken back: the room may lie in the allocator's heap, where the system would otherwise fill
    // what is freed there later back into whole huge pages.
    if (to > from)
        madvise(huge, to - from, MADV_NOHUGEPAGE);
    if (encoder.hasError())
        return text.toUtf8(); // an unpaired surrogate: the encoder writes U+FFFD where toUtf8 writes '?'
    out.truncate(end - out.data());
    return out;
}

void append(QByteArray &utf8, char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    char bytes[4];
    int n = 0;
    if (c < 0x80) {
        bytes[n++] = char(c);
    } else if (c < 0x800) {
        bytes[n++] = char(0xC0 | (c >> 6));
        bytes[n++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[n++] = char(0xE0 | (c >> 12));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (c & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | (c >> 18));
        bytes[n++] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (c & 0x3F));
    }
    utf8.append(bytes, n);
}

std::vector<char32_t> codePoints(QStringView text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        out.push_back(codePointAt(text, i));
        i += charLengthAt(text, i);
    }
    return out;
}

} // namespace Utf8
