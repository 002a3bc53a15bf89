// Round trips of the text, encoding and escaping helpers over arbitrary text: what one helper
// writes the other reads back unchanged, and ranges put together give the whole text again.
#include "core/M_Encoding.h"
#include "core/M_Escaping.h"
#include "core/M_Scrambler.h"
#include "core/M_TextUtils.h"
#include "platform/PositionMap.h"
#include "platform/Utf8.h"

#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first two bytes steer the numbers; the rest is the text.
    const unsigned a = size > 0 ? data[0] : 0;
    const unsigned b = size > 1 ? data[1] : 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + qMin<size_t>(size, 2),
                           static_cast<qsizetype>(size - qMin<size_t>(size, 2)));
    const QString text = Utf8::decode(bytes);
    const QByteArray utf8 = text.toUtf8();
    const qsizetype length = PositionMap::CodePointLength(text);

    // Hex form, scrambler and the Unicode encodings.
    check(M_Encoding::HexDecodeUTF8(M_Encoding::HexEncodeUTF8(text)) == text, "hex round trip");
    check(M_Scrambler::Unscramble(M_Scrambler::Scramble(text)) == text, "scrambler round trip");
    using M_Encoding::Encoding;
    for (Encoding e : {Encoding::UTF8, Encoding::UTF16, Encoding::UTF16BE, Encoding::UTF16LE, Encoding::UTF32,
                       Encoding::UTF32BE, Encoding::UTF32LE}) {
        const M_Encoding::EncodedText encoded = M_Encoding::Encode(text, e);
        check(M_Encoding::IsValidData(encoded.bytes, e), "encoded bytes are valid");
        check(M_Encoding::Decode(encoded) == text, "encoding round trip");
    }
    // Raw bytes of any kind: guessed, decoded, never a crash.
    const M_Encoding::EncodedText guessed = M_Encoding::DecodeWithBOM(bytes, a & 1);
    (void)M_Encoding::Decode(guessed);
    const QString ending = M_Encoding::DetectLineEnding(text, QString());
    check(ending.isEmpty() || ending == QLatin1String("\r") || ending == QLatin1String("\n") ||
              ending == QLatin1String("\r\n"),
          "line ending");
    const qsizetype start = M_Encoding::NextUTF8CharStart(utf8, qsizetype(b) % (utf8.size() + 2));
    check(start == 0 || (start >= 1 && start <= utf8.size() && !Utf8::isContinuation(uchar(utf8[start - 1]))),
          "next character start");

    // Escaping: text without control characters comes back as it is; with marking nothing
    // invisible below U+00A0 is left.
    bool plain = true;
    for (QChar c : text)
        plain = plain && c.unicode() > 32;
    const QString escapedPlain = M_Escaping::EscapeInvisibles(text, QStringLiteral(" "), {}, false);
    if (plain)
        check(escapedPlain == text, "escaping leaves visible text alone");
    const QString marked = M_Escaping::EscapeInvisibles(text, QStringLiteral("\\s"), {}, true);
    for (QChar c : marked)
        check(c.unicode() > 32 && (c.unicode() < 0x7F || c.unicode() >= 0xA0), "marking leaves no control");
    const QString escapedChars = M_Escaping::EscapeCharacters(text, QStringLiteral("/'"), QStringLiteral("\\"));
    check(PositionMap::CodePointLength(escapedChars) >= length, "escaping never drops a character");

    // Ranges of characters and bytes put together give the text again.
    // A last position of 0 means the end of the text, so the cut is at 1 or later.
    const qsizetype k = length ? 1 + qsizetype(a) % length : 0;
    if (length)
        check(M_TextUtils::MidFromTo(text, 1, k) + M_TextUtils::MidFromTo(text, k + 1, length + 1) == text,
              "character ranges");
    const qsizetype byteCut = M_TextUtils::CharPosToBytePos(text, k + 1);
    check(M_TextUtils::MidBFromTo(text, 1, byteCut - 1) + M_TextUtils::MidBFromTo(text, byteCut, utf8.size()) ==
              text,
          "byte ranges at a character boundary");
    for (qsizetype c = 1; c <= length + 2; c += 1 + length / 8)
        check(M_TextUtils::BytePosToCharPos(text, M_TextUtils::CharPosToBytePos(text, c)) == c, "positions");
    check(M_TextUtils::LenBOfMid(text, 1, -1) == utf8.size(), "byte length");
    check(M_TextUtils::SplitIntoChunks(text, 1 + qsizetype(b) % 9).join(QString()) == text, "chunks");
    check(M_TextUtils::KeepOnlyChars(text, text) == text, "keep only its own characters");
    check(text.startsWith(M_TextUtils::FirstLines(text, qsizetype(b) % 4, QString())), "first lines");
    const QString shortened = M_TextUtils::TruncateMiddle(text, 3 + qsizetype(a) % 40, QStringLiteral("..."));
    check(length <= 3 + qsizetype(a) % 40 ? shortened == text : shortened.contains(QStringLiteral("...")),
          "truncation");
    const QByteArray ascii = utf8.left(a % 20);
    bool digits = !ascii.isEmpty();
    for (char ch : ascii)
        digits = digits && ch >= '0' && ch <= '9';
    check(M_TextUtils::IsAllDigits(QString::fromLatin1(ascii)) == digits, "all digits");
    return 0;
}
