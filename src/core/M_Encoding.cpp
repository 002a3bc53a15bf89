/*
 * Guesses, checks and converts the encoding of raw bytes, which travel with their encoding in an
 * EncodedText. The guess looks for a byte order mark first, then tests which Unicode forms the
 * bytes are valid in and breaks a tie by where the zero bytes fall. DecodeWithBOM also cuts the
 * mark off; Decode turns labelled bytes into a QString, Encode goes the other way, and
 * EnsureEncoding joins the two. Unicode forms go through Qt's converters, one-byte encodings
 * through loops and a table here. No state is kept between calls.
 */
#include "core/M_Encoding.h"

#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <optional>

namespace M_Encoding
{

namespace
{

// Decides which byte order plain UTF16 and UTF32 stand for throughout this namespace.
constexpr bool kNativeLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Puts the unit together byte by byte, so p needs no alignment: 41 00 gives 0x0041 in
// little-endian order and 0x4100 in big-endian order.
char16_t unit16(const unsigned char *p, bool littleEndian)
{
    return littleEndian ? char16_t(p[0] | (p[1] << 8)) : char16_t((p[0] << 8) | p[1]);
}

char32_t unit32(const unsigned char *p, bool littleEndian)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit after a shift by 24.
    return littleEndian
               ? (char32_t(p[0]) | char32_t(p[1]) << 8 | char32_t(p[2]) << 16 | char32_t(p[3]) << 24)
               : (char32_t(p[0]) << 24 | char32_t(p[1]) << 16 | char32_t(p[2]) << 8 | char32_t(p[3]));
}

// cut: the bytes are the start of a longer text, so a pair may be cut after its first half.
bool validUtf16(QByteArrayView bytes, bool littleEndian, bool cut = false)
{
    if (bytes.size() % 2 != 0)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unit16(p + 2 * i, littleEndian);
        // A low surrogate is reached here only without a high one before it, because the second
        // half of a good pair is skipped below.
        if (QChar::isLowSurrogate(u))
            return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= units)
                return cut;
            if (!QChar::isLowSurrogate(unit16(p + 2 * (i + 1), littleEndian)))
                return false;
            // Steps over the second half of the pair, which would otherwise be rejected as a stray
            // low surrogate.
            ++i;
        }
    }
    return true;
}

// Strict enough to rule out most plain ASCII: "Hell" read as one big-endian unit is 0x48656C6C,
// far above 0x10FFFF. Empty input passes, as it does in validUtf16.
bool validUtf32(QByteArrayView bytes, bool littleEndian)
{
    if (bytes.size() % 4 != 0)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        const char32_t u = unit32(p + i, littleEndian);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return false;
    }
    return true;
}

// The start of a longer UTF-8 text without a character cut at its end.
QByteArrayView wholeUtf8Characters(QByteArrayView bytes)
{
    // Walks back over continuation bytes to the lead byte of the last character, looking at four
    // bytes at most, the longest a UTF-8 character can be.
    qsizetype lead = bytes.size() - 1;
    while (lead >= 0 && bytes.size() - lead < 4 && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return bytes;
    const auto b = static_cast<unsigned char>(bytes[lead]);
    const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A text ending in E2 82 has a lead byte that promises three bytes with only two there, so
    // both are dropped; E2 82 AC stays whole. Bytes that are malformed rather than cut are left in
    // for the validity check to reject.
    return bytes.size() - lead < length ? bytes.first(lead) : bytes;
}

// Windows-1252 at 0x80..0x9F; the five unassigned bytes keep their C1 control.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns nothing for the encodings that Decode and Encode handle in their own loops. None is
// treated as UTF-8.
std::optional<QStringConverter::Encoding> qtConverter(Encoding encoding)
{
    switch (encoding) {
    case Encoding::None:
    case Encoding::UTF8:
        return QStringConverter::Utf8;
    case Encoding::UTF16:
        return kNativeLittleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    case Encoding::UTF16BE:
        return QStringConverter::Utf16BE;
    case Encoding::UTF16LE:
        return QStringConverter::Utf16LE;
    case Encoding::UTF32:
        return kNativeLittleEndian ? QStringConverter::Utf32LE : QStringConverter::Utf32BE;
    case Encoding::UTF32BE:
        return QStringConverter::Utf32BE;
    case Encoding::UTF32LE:
        return QStringConverter::Utf32LE;
    default:
        return std::nullopt;
    }
}

} // namespace

// Literals keep their embedded zero bytes.
QByteArray BOM_UTF8()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}
QByteArray BOM_UTF16BE()
{
    return QByteArrayLiteral("\xFE\xFF");
}
QByteArray BOM_UTF16LE()
{
    return QByteArrayLiteral("\xFF\xFE");
}
QByteArray BOM_UTF32BE()
{
    return QByteArrayLiteral("\x00\x00\xFE\xFF");
}
QByteArray BOM_UTF32LE()
{
    return QByteArrayLiteral("\xFF\xFE\x00\x00");
}

// The mark in this machine's byte order, to match what qtConverter picks for plain UTF16.
QByteArray BOM_UTF16()
{
    return kNativeLittleEndian ? BOM_UTF16LE() : BOM_UTF16BE();
}

QByteArray BOM_UTF32()
{
    return kNativeLittleEndian ? BOM_UTF32LE() : BOM_UTF32BE();
}

Encoding UTF8()
{
    return Encoding::UTF8;
}

Encoding UTF32()
{
    return Encoding::UTF32;
}

// A limit that is not a multiple of 4 would make validUtf32 reject every text longer than the
// limit, whatever it holds.
static_assert(kGuessBytes % 4 == 0);

namespace
{

// The guess over the first guessBytes (a multiple of 4, so that no UTF-32 unit is cut).
Encoding guessEncoding(const QByteArray &whole, bool skipBOM, qsizetype guessBytes)
{
    if (whole.isEmpty())
        return kEmptyTextEncoding;

    Encoding result = Encoding::None;
    // With skipBOM a mark is not looked for, but its bytes stay in the text and take part in the
    // tests below.
    if (!skipBOM)
        result = EncodingFromBOM(whole);

    if (result == Encoding::None) {
        // Only a text that was really shortened may end in half a character; in a complete one
        // that is an error and counts against the encoding.
        const bool cut = whole.size() > guessBytes;
        const QByteArrayView bytes = QByteArrayView(whole).first(std::min(whole.size(), guessBytes));
        const bool utf32BE = validUtf32(bytes, false);
        const bool utf32LE = validUtf32(bytes, true);
        const bool utf16BE = validUtf16(bytes, false, cut);
        const bool utf16LE = validUtf16(bytes, true, cut);
        const bool utf8 = Utf8::isValid(cut ? wholeUtf8Characters(bytes) : bytes);
        const int validCount = int(utf32BE) + int(utf32LE) + int(utf16BE) + int(utf16LE) + int(utf8);

        // One valid form settles it without counting zeros. "abc" has an odd length, which rules
        // out UTF-16 and UTF-32 and leaves UTF-8.
        if (validCount == 1) {
            result = utf32BE   ? Encoding::UTF32BE
                     : utf32LE ? Encoding::UTF32LE
                     : utf16BE ? Encoding::UTF16BE
                     : utf16LE ? Encoding::UTF16LE
                               : Encoding::UTF8;
        } else {
            const qint64 size = bytes.size();
            // Several forms often fit at once: "Hello!" is valid UTF-8 and also valid UTF-16 in
            // both byte orders. Having no zero bytes, it falls through to UTF-8 below.
            if (utf32BE || utf32LE || utf16BE || utf16LE) {
                // Zero bytes sit in the high-order positions of ASCII-heavy UTF-16/32 text.
                qint64 zerosAt[4] = {0, 0, 0, 0}; // by byte position modulo 4
                const char *data = bytes.data();
                for (qint64 i = 0; i < size; ++i) {
                    if (data[i] == 0)
                        ++zerosAt[i % 4];
                }
                const qint64 zeros = zerosAt[0] + zerosAt[1] + zerosAt[2] + zerosAt[3];
                // With no zeros, or nothing but zeros, their positions say nothing about the byte
                // order.
                if (zeros > 0 && zeros < size) {
                    // UTF-32 has to be tried before UTF-16, because its zeros can look like those
                    // of UTF-16 too.
                    if (utf32BE || utf32LE) {
                        // Zeros in the first and in the second half of each four-byte unit.
                        const qint64 inFirstHalf = zerosAt[0] + zerosAt[1],
                                     inSecondHalf = zerosAt[2] + zerosAt[3];
                        // "Hi" in UTF-32LE is 48 00 00 00 69 00 00 00: two zeros in the first
                        // halves, four in the second. 4 of 8 bytes is 0.5, which is plausible, and
                        // the larger second half means little-endian.
                        if (IsPlausibleZeroRatio(inFirstHalf, inSecondHalf, size)) {
                            if (utf32LE && inFirstHalf < inSecondHalf)
                                result = Encoding::UTF32LE;
                            else if (utf32BE && inFirstHalf >= inSecondHalf)
                                result = Encoding::UTF32BE;
                        }
                    }
                    // Also reached when UTF-32 was valid but its zeros did not bear it out.
                    if (result == Encoding::None && (utf16BE || utf16LE)) {
                        const qint64 atEven = zerosAt[0] + zerosAt[2], atOdd = zerosAt[1] + zerosAt[3];
                        // "Hi" in UTF-16LE is 48 00 69 00: no zeros at even positions and two at
                        // odd ones. 2 of 4 bytes is 0.5, and more zeros at odd positions means
                        // little-endian. A tie counts as big-endian.
                        if (IsPlausibleZeroRatio(atEven, atOdd, size)) {
                            if (utf16LE && atEven < atOdd)
                                result = Encoding::UTF16LE;
                            else if (utf16BE && atEven >= atOdd)
                                result = Encoding::UTF16BE;
                        }
                    }
                }
            }
            // UTF-8 comes after the zero count because ASCII text stored as UTF-16 is also valid
            // UTF-8, its zero bytes included.
            if (result == Encoding::None && utf8)
                result = Encoding::UTF8;
            // Reached, for example, by the bytes 41 E9: valid UTF-16 in both orders, without zeros
            // to choose by, and not valid UTF-8.
            if (result == Encoding::None)
                return kFallbackEncoding;
        }
    }
    return ToExplicitByteOrder(result);
}

} // namespace

Encoding GuessEncoding(const QByteArray &bytes, bool skipBOM)
{
    return guessEncoding(bytes, skipBOM, kGuessBytes);
}

// Judges every byte, so nothing counts as cut and a broken character at the very end matters. It
// costs time in proportion to the text, where GuessEncoding stops at kGuessBytes.
Encoding GuessEncodingOfWholeText(const QByteArray &bytes, bool skipBOM)
{
    return guessEncoding(bytes, skipBOM, bytes.size());
}

EncodedText DecodeWithBOM(const QByteArray &bytes, bool skipBOM)
{
    const Encoding e = GuessEncoding(bytes, skipBOM);
    // The caller asked for marks to be ignored, so one that is there stays in the returned bytes.
    if (skipBOM)
        return {bytes, e};
    const QByteArray bom = BOMForEncoding(e);
    // The encoding may have been guessed from the content alone, so the mark is cut off only when
    // it is really there.
    if (!bom.isEmpty() && bytes.startsWith(bom))
        return {bytes.mid(bom.size()), e};
    return {bytes, e};
}

Encoding EncodingFromBOM(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return Encoding::None;
    // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so it must be tested
    // first; the other way round, UTF-32LE text would be taken for UTF-16.
    if (bytes.startsWith(BOM_UTF32LE()))
        return ToNativeByteOrder(Encoding::UTF32LE);
    if (bytes.startsWith(BOM_UTF32BE()))
        return ToNativeByteOrder(Encoding::UTF32BE);
    if (bytes.startsWith(BOM_UTF8()))
        return Encoding::UTF8;
    if (bytes.startsWith(BOM_UTF16LE()))
        return ToNativeByteOrder(Encoding::UTF16LE);
    if (bytes.startsWith(BOM_UTF16BE()))
        return ToNativeByteOrder(Encoding::UTF16BE);
    return Encoding::None;
}

QByteArray BOMForEncoding(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
        return BOM_UTF8();
    case Encoding::UTF16:
        return BOM_UTF16();
    case Encoding::UTF32:
        return BOM_UTF32();
    case Encoding::UTF16LE:
        return BOM_UTF16LE();
    case Encoding::UTF16BE:
        return BOM_UTF16BE();
    case Encoding::UTF32LE:
        return BOM_UTF32LE();
    case Encoding::UTF32BE:
        return BOM_UTF32BE();
    default:
        return {};
    }
}

// Sorts encodings by how IsMultiByte must treat them: 0 for units of two or four bytes, 2 for
// UTF-8, where the content decides, and 1 for all others, None included.
int EncodingWidthClass(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
        return 2;
    case Encoding::UTF16:
    case Encoding::UTF16BE:
    case Encoding::UTF16LE:
    case Encoding::UTF32:
    case Encoding::UTF32BE:
    case Encoding::UTF32LE:
        return 0;
    default:
        return 1;
    }
}

bool IsMultiByte(const EncodedText &text)
{
    if (text.bytes.size() < 2 || text.encoding == Encoding::None)
        return false;
    switch (EncodingWidthClass(text.encoding)) {
    case 0:
        return true;
    case 1:
        return false;
    default:
        // UTF-8 text counts as multi-byte only when it holds a byte outside ASCII, so "abc" gives
        // false.
        return std::any_of(text.bytes.cbegin(), text.bytes.cend(),
                           [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    }
}

bool IsLittleEndian(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF16LE:
    case Encoding::UTF32LE:
        return true;
    case Encoding::UTF16:
    case Encoding::UTF32:
        return kNativeLittleEndian;
    // Encodings without a byte order also give false, so false does not mean big-endian by itself.
    default:
        return false;
    }
}

Encoding ToExplicitByteOrder(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF32:
        return IsLittleEndian(encoding) ? Encoding::UTF32LE : Encoding::UTF32BE;
    case Encoding::UTF16:
        return IsLittleEndian(encoding) ? Encoding::UTF16LE : Encoding::UTF16BE;
    default:
        return ToNativeByteOrder(encoding);
    }
}

// Replaces a named byte order by the plain form when it is this machine's own. On a little-endian
// machine UTF16LE becomes UTF16, while UTF16BE stays as it is.
Encoding ToNativeByteOrder(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF32BE:
    case Encoding::UTF32LE:
        return IsLittleEndian(encoding) == kNativeLittleEndian ? Encoding::UTF32 : encoding;
    case Encoding::UTF16BE:
    case Encoding::UTF16LE:
        return IsLittleEndian(encoding) == kNativeLittleEndian ? Encoding::UTF16 : encoding;
    default:
        return encoding;
    }
}

bool IsPlausibleZeroRatio(qint64 a, qint64 b, qint64 total)
{
    if (total <= 0)
        return false;
    const double x = static_cast<double>(std::max(a, b)) / static_cast<double>(total);
    return x > 0.3 && x < 0.6;
}

bool IsValidData(const QByteArray &bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
        return Utf8::isValid(bytes);
    case Encoding::UTF16:
    case Encoding::UTF16BE:
    case Encoding::UTF16LE:
        return validUtf16(bytes, IsLittleEndian(encoding));
    case Encoding::UTF32:
    case Encoding::UTF32BE:
    case Encoding::UTF32LE:
        return validUtf32(bytes, IsLittleEndian(encoding));
    case Encoding::ASCII:
        return std::none_of(bytes.cbegin(), bytes.cend(),
                            [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    // Nothing is checked for the remaining encodings, None included, so true says nothing about
    // their bytes.
    default:
        return true;
    }
}

QString Decode(const EncodedText &text)
{
    if (const auto converter = qtConverter(text.encoding)) {
        // ConvertInitialBom keeps a leading mark as U+FEFF, which Qt would otherwise drop; callers
        // that do not want it remove it first, as DecodeWithBOM does. Stateless makes an
        // incomplete character at the end an error instead of something to be continued by a later
        // call.
        QStringDecoder decoder(*converter,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        return decoder.decode(text.bytes);
    }
    QString result;
    result.reserve(text.bytes.size());
    // One byte gives one character. In Windows-1252, 0x80 becomes U+20AC through the table, while
    // 0xE9 becomes U+00E9 directly; ASCII turns any byte from 0x80 up into the replacement
    // character.
    for (char ch : text.bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            result.append(QChar(b));
        else if (text.encoding == Encoding::ASCII)
            result.append(QChar::ReplacementCharacter);
        else if (text.encoding == Encoding::Windows1252 && b < 0xA0)
            result.append(QChar(kWindows1252High[b - 0x80]));
        else
            result.append(QChar(b));
    }
    return result;
}

EncodedText Encode(const QString &text, Encoding encoding)
{
    if (const auto converter = qtConverter(encoding)) {
        // Without the WriteBom flag no mark is added; a caller that wants one has to put
        // BOMForEncoding in front.
        QStringEncoder encoder(*converter, QStringConverter::Flag::Stateless);
        return {encoder.encode(text), encoding};
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Stays '?' for a character the target encoding cannot hold, so such a conversion loses
        // text without reporting it.
        char out = '?';
        if (u < 0x80) {
            out = static_cast<char>(u);
        } else if (encoding == Encoding::Latin1 && u <= 0xFF) {
            out = static_cast<char>(u);
        } else if (encoding == Encoding::Windows1252) {
            if (u >= 0xA0 && u <= 0xFF) {
                out = static_cast<char>(u);
            } else {
                // Searches the decoding table backwards: the index of the character plus 0x80 is
                // its byte. U+20AC at index 0 gives 0x80 and U+0178 at index 31 gives 0x9F.
                const auto it = std::find(kWindows1252High.begin(), kWindows1252High.end(), u);
                if (it != kWindows1252High.end())
                    out = static_cast<char>(0x80 + (it - kWindows1252High.begin()));
            }
        }
        // A surrogate pair is one character: one '?'.
        i += Utf8::charLengthAt(text, i) - 1;
        bytes.append(out);
    }
    return {bytes, encoding};
}

EncodedText EnsureEncoding(const EncodedText &text, Encoding encoding)
{
    if (text.encoding == encoding)
        return text;
    // With None on either side there is nothing to convert from or to, so the bytes stay and only
    // the label changes.
    if (text.encoding == Encoding::None || encoding == Encoding::None)
        return {text.bytes, encoding};
    return Encode(Decode(text), encoding);
}

// Text labelled None is only relabelled, so the result holds valid UTF-8 only if the bytes already
// were.
EncodedText ToUTF8(const EncodedText &text)
{
    return EnsureEncoding(text, Encoding::UTF8);
}

// Returns the position, counted from 1, of the first character that starts after the first offset
// bytes, or 0 when there is none. Passing each result back in walks the text: for 41 C3 A9 42,
// starting at 0, the results are 1, 2, 4 and then 0.
qsizetype NextUTF8CharStart(const QByteArray &utf8, qsizetype offset)
{
    offset = std::max<qsizetype>(offset, 0);
    const qsizetype n = utf8.size();
    if (n == 0 || n < offset + 1)
        return 0;
    for (qsizetype i = offset; i < n; ++i) {
        if (!Utf8::isContinuation(static_cast<unsigned char>(utf8[i])))
            return i + 1;
    }
    return 0;
}

qsizetype NextUTF8CharStart(const EncodedText &text, qsizetype offset)
{
    const qsizetype n = text.bytes.size();
    // Comes before the encoding check, so an empty text or an offset at or past the end gives 0 in
    // any encoding and does not throw.
    if (n == 0 || n < std::max<qsizetype>(offset, 0) + 1)
        return 0;
    if (text.encoding != Encoding::UTF8)
        throw TypeMismatchException(QStringLiteral("This function will only work on UTF8-encoded strings."));
    return NextUTF8CharStart(text.bytes, offset);
}

QString HexEncodeUTF8(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

QByteArray HexDecode(const QString &hex)
{
    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    };
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Goes strictly pair by pair. A pair with a character that is not a hex digit is left out
    // whole and a single last digit is ignored, so "41G1427" gives the bytes 41 42.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi >= 0 && lo >= 0)
            bytes.append(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

QString HexDecodeUTF8(const QString &hex)
{
    // A leading U+FEFF is a character of the text, not a mark to drop.
    return Utf8::decode(HexDecode(hex));
}

// Goes backwards, so in a text with mixed line endings the last one decides.
QString DetectLineEnding(const QString &text, const QString &defaultEnding)
{
    // CR and LF are single UTF-16 units, so the scan works on the text itself. A text that ends
    // in a line break is judged by its last two units only.
    const qsizetype n = text.size();
    if (n == 0)
        return defaultEnding;
    qsizetype first = 0;
    const QChar last = text[n - 1];
    // Looking at two units is enough to tell CR LF from a single LF; "a", CR, "b", LF gives LF.
    if (last == u'\r' || last == u'\n')
        first = std::max<qsizetype>(0, n - 2);
    for (qsizetype i = n - 1; i >= first; --i) {
        // The LF of a CR LF pair is met first when going backwards, so a CR met here stands alone
        // or is followed by something else.
        if (text[i] == u'\r')
            return QStringLiteral("\r");
        // The test i > first keeps the look at the previous unit inside the text when the LF is
        // its very first unit.
        if (text[i] == u'\n')
            return (i > first && text[i - 1] == u'\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    return defaultEnding;
}

} // namespace M_Encoding
