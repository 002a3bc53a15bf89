#pragma once

#include <QByteArray>
#include <QString>

// Encodings of raw bytes (files, clipboard data), byte-order marks, UTF-8 stepping, the hex form
// of UTF-8 text and line-ending detection.
namespace M_Encoding
{

// The encodings the program tells apart. The native UTF-16/UTF-32 handles are distinct from the
// explicit byte orders even where their bytes coincide.
enum class Encoding {
    None, // raw bytes without a known encoding
    UTF8,
    UTF16, // native byte order
    UTF16BE,
    UTF16LE,
    UTF32, // native byte order
    UTF32BE,
    UTF32LE,
    ASCII,
    Latin1,
    Windows1252,
};

// What GuessEncoding reports for empty input, and when no Unicode form fits the bytes.
constexpr Encoding kEmptyTextEncoding = Encoding::ASCII;
constexpr Encoding kFallbackEncoding = Encoding::Windows1252;

// Bytes together with the encoding they are in.
struct EncodedText {
    QByteArray bytes;
    Encoding encoding = Encoding::None;
    bool operator==(const EncodedText &) const = default;
};

QByteArray BOM_UTF8();
QByteArray BOM_UTF16();
QByteArray BOM_UTF16BE();
QByteArray BOM_UTF16LE();
QByteArray BOM_UTF32();
QByteArray BOM_UTF32BE();
QByteArray BOM_UTF32LE();

Encoding UTF8();
Encoding UTF32();

// Never fails: byte-order mark (unless skipped), then validity of the five Unicode forms, then
// the positions of zero bytes decide. Only the first kGuessBytes are looked at (a character cut
// at their end counts as whole), so a guess costs the same for a file of any size.
Encoding GuessEncoding(const QByteArray &bytes, bool skipBOM = false);
constexpr qsizetype kGuessBytes = 1 << 20;
// The same guess over all of the bytes, however many: what GuessEncoding gives for a text of up
// to kGuessBytes.
Encoding GuessEncodingOfWholeText(const QByteArray &bytes, bool skipBOM = false);
// The bytes tagged with the guessed encoding, a leading mark of that encoding removed unless
// skipBOM is set.
EncodedText DecodeWithBOM(const QByteArray &bytes, bool skipBOM = false);
// The encoding a leading byte-order mark names, or None.
Encoding EncodingFromBOM(const QByteArray &bytes);
QByteArray BOMForEncoding(Encoding encoding);

// 0: every character takes several bytes (UTF-16/32), 1: single byte, 2: variable (UTF-8).
int EncodingWidthClass(Encoding encoding);
// Whether bytes and characters of the text differ, so it must be walked character by character.
bool IsMultiByte(const EncodedText &text);
bool IsLittleEndian(Encoding encoding);
Encoding ToExplicitByteOrder(Encoding encoding);
Encoding ToNativeByteOrder(Encoding encoding);
// max(a, b) / total strictly between 0.3 and 0.6.
bool IsPlausibleZeroRatio(qint64 a, qint64 b, qint64 total);
// Whether the bytes are well-formed in the encoding (strict for the Unicode forms).
bool IsValidData(const QByteArray &bytes, Encoding encoding);

// The characters of tagged bytes; bytes without an encoding are read as UTF-8. A leading
// byte-order mark stays a character (U+FEFF).
QString Decode(const EncodedText &text);
// The text's characters in the encoding; characters it cannot hold become '?'. No mark is written.
EncodedText Encode(const QString &text, Encoding encoding);
// Converted when it has another encoding; untagged bytes just get the encoding.
EncodedText EnsureEncoding(const EncodedText &text, Encoding encoding);
EncodedText ToUTF8(const EncodedText &text);

// 1-based position of the first character start at or after the 0-based byte offset; 0 when none.
// Safe from any thread.
qsizetype NextUTF8CharStart(const QByteArray &utf8, qsizetype offset);
// As above; throws TypeMismatchException unless the text is tagged UTF-8.
qsizetype NextUTF8CharStart(const EncodedText &text, qsizetype offset);

// Every UTF-8 byte as two upper-case hex digits, no separators.
QString HexEncodeUTF8(const QString &text);
// Pairs of hex digits (either case) back to bytes; pairs that are not hex digits and a trailing
// single digit are skipped.
QByteArray HexDecode(const QString &hex);
// The same bytes read as UTF-8 text (a leading U+FEFF stays a character).
QString HexDecodeUTF8(const QString &hex);

// The line ending the text uses (its last one decides): CR, CR LF or LF; else the default.
QString DetectLineEnding(const QString &text, const QString &defaultEnding);

} // namespace M_Encoding
