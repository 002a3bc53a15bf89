/*
 * Cuts, searches, tests and converts strings while moving between three ways of counting: UTF-16
 * units, code points and UTF-8 bytes. Character ranges go through charMid, which has a PositionMap
 * find the UTF-16 cut. Byte ranges and byte positions encode the text first, work on the bytes,
 * and decode again where the result is a text. The functions hold no state between calls, so they
 * can be called in any order.
 */
#include "core/M_TextUtils.h"

#include "core/M_Encoding.h"
#include "platform/PositionMap.h"
#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace M_TextUtils
{

namespace
{

template <typename Pred> bool allUnits(const QString &text, Pred pred)
{
    // Non-ASCII characters have only non-ASCII UTF-8 bytes, so testing the UTF-16 units for an
    // ASCII set answers the same as testing the UTF-8 bytes.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [&](QChar c) {
        const char16_t u = c.unicode();
        // The range test must come first: cast to char alone, U+0141 would lose its high byte and
        // pass for 'A' (0x41).
        return u < 0x80 && pred(static_cast<char>(u));
    });
}

// `count` code points from the 0-based code point `start`; a negative count means to the end.
QString charMid(const QString &text, qsizetype start, qsizetype count)
{
    const PositionMap map(text);
    // Clamped to the text before narrowing to the map's int positions, so 64-bit ranges never wrap.
    const qsizetype length = map.Length();
    start = std::clamp<qsizetype>(start, 0, length);
    // Compares count with what is left instead of adding first: with length 5, start 3 and count
    // 10, end is 5.
    const qsizetype end = (count < 0 || count > length - start) ? length : start + count;
    const int from = map.ToUtf16(static_cast<int>(start));
    const int to = map.ToUtf16(static_cast<int>(end));
    return text.mid(from, to - from);
}

qsizetype nthIndexOf(const QByteArray &haystack, const QByteArray &needle, qsizetype n)
{
    // Gives a 1-based byte position, so 0 is free to mean "not found". An empty needle must stop
    // here, since it would match without moving the search on.
    if (n < 1 || needle.isEmpty() || haystack.size() < n * needle.size())
        return 0;
    qsizetype from = 0;
    qsizetype found = -1;
    for (qsizetype k = 0; k < n; ++k) {
        found = haystack.indexOf(needle, from);
        if (found < 0)
            return 0;
        // Resumes behind the whole match, so matches never overlap: in "aaaa" the second "aa" is
        // found at offset 2 and reported as 3.
        from = found + needle.size();
    }
    return found + 1;
}

// Calls f with each character (one or two UTF-16 units) of the text.
template <typename F> void forEachChar(const QString &text, F f)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = Utf8::charLengthAt(text, i);
        // The view points into the text, so f has to copy what it wants to keep.
        f(QStringView(text).mid(i, length));
        i += length;
    }
}

} // namespace

bool IsHexDigits(const QString &text)
{
    return allUnits(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

bool IsAlphanumericASCII(const QString &text)
{
    return allUnits(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

bool IsUppercaseASCII(const QString &text)
{
    return allUnits(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsAllDigits(const QString &text)
{
    // PCRE's \d without Unicode properties is [0-9]; a loop keeps no shared state between threads.
    return allUnits(text, [](char c) { return c >= '0' && c <= '9'; });
}

QString MidFromTo(const QString &text, qsizetype first, qsizetype last)
{
    first = std::max<qsizetype>(first, 1);
    if (last == 0)
        last = PositionMap::CodePointLength(text);
    // Both ends count: 2 to 4 is 3 characters, taken from offset 1. A reversed range must return
    // before charMid, which would read a negative count as "to the end".
    const qsizetype count = last - first + 1;
    if (count <= 0)
        return {};
    return charMid(text, first - 1, count);
}

QString SubstringFromTo(const QString &text, qsizetype first, qsizetype last)
{
    return MidFromTo(text, first, last);
}

QString MidBFromTo(const QString &text, qsizetype first, qsizetype last)
{
    first = std::max<qsizetype>(first, 1);
    // Here a last of 0 has no special meaning, unlike in MidFromTo: the count is then 0 or less
    // and the result empty.
    const qsizetype count = last - first + 1;
    if (count <= 0)
        return {};
    return Utf8::decode(text.toUtf8().mid(first - 1, count));
}

qsizetype LenBOfMid(const QString &text, qsizetype start, qsizetype length)
{
    if (text.isEmpty())
        return 0;
    const QByteArray utf8 = text.toUtf8();
    // A start below 1 is moved to 1 without shortening the length. For "aéb", start 2 and length 1
    // span byte offsets 1 to 3, which gives 2.
    const qsizetype first = std::max<qsizetype>(start, 1) - 1;
    const qsizetype from = Utf8::offsetOfChar(utf8, first);
    if (length < 0)
        return utf8.size() - from;
    // Past the end, or a length reaching past it (however large): counted without overflow.
    const qsizetype to = (from == utf8.size() || length > utf8.size())
                             ? utf8.size()
                             : Utf8::offsetOfChar(utf8, first + length);
    return to - from;
}

QString TruncateMiddle(const QString &text, qsizetype limit, const QString &separator)
{
    const qsizetype length = PositionMap::CodePointLength(text);
    if (limit >= length)
        return text;
    if (limit < 3)
        throw RuntimeException(
            QStringLiteral("The character limit must be at least 3 for truncation in the middle."));
    // The tail is one character shorter than the head, leaving room for a one-character separator:
    // limit 10 gives 5 + 1 + 4. At limit 3 the tail is empty. A longer separator is not deducted,
    // so the result can then exceed the limit.
    const qsizetype half = limit / 2;
    const QString head = charMid(text, 0, half).trimmed();
    const QString tail = charMid(text, length - (half - 1), half - 1).trimmed();
    return head + separator + tail;
}

QString FirstLines(const QString &text, qsizetype count, const QString &delimiter)
{
    if (text.isEmpty() || count == 0)
        return {};
    if (count < 0)
        return text;
    const QString delim = delimiter.isEmpty() ? M_Encoding::DetectLineEnding(text, QString()) : delimiter;
    if (delim.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    const QByteArray delimUtf8 = delim.toUtf8();
    // The position is 1-based, so p - 1 bytes precede the delimiter, which is then put back. For
    // "a\nb\nc" and count 2, p is 4: the 3 bytes "a\nb" plus "\n".
    const qsizetype p = nthIndexOf(utf8, delimUtf8, count);
    if (p == 0)
        return text;
    return Utf8::decode(utf8.left(p - 1) + delimUtf8);
}

QStringList SplitIntoChunks(const QString &text, qsizetype size)
{
    if (size < 1)
        throw OutOfBoundsException();
    QStringList chunks;
    QString current;
    qsizetype inCurrent = 0;
    forEachChar(text, [&](QStringView ch) {
        current += ch;
        if (++inCurrent == size) {
            chunks.append(current);
            current.clear();
            inCurrent = 0;
        }
    });
    // Only a started piece is left to add: "abcde" by 2 ends with "e", "abcd" gets no empty last
    // piece, and an empty text gives an empty list.
    if (inCurrent > 0)
        chunks.append(current);
    return chunks;
}

QString CR()
{
    return QStringLiteral("\r");
}

QString LF()
{
    return QStringLiteral("\n");
}

QString Tab()
{
    return QStringLiteral("\t");
}

Span LeadingNumberSpan(const QString &text)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const auto isSign = [](QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype begin = i;
    if (i < n && isSign(text[i]))
        ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" are numbers while "."
    // and "-." are not.
    qsizetype digits = 0;
    for (; i < n && isDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return {begin, begin};
    // The number ends here unless the exponent proves to have digits. In "12e3" the end moves from
    // 2 to 4; in "12e+" it stays at 2, leaving "e+" outside the span.
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && isSign(text[j]))
            ++j;
        const qsizetype exponentStart = j;
        while (j < n && isDigit(text[j]))
            ++j;
        if (j > exponentStart)
            end = j;
    }
    return {begin, end};
}

QString ReplaceLineEndings(const QString &text, const QString &lineEnding)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            result += lineEnding;
            // Skips the LF of a CR LF pair, which would otherwise add a second line ending. The
            // replacement goes into a separate string and is never scanned itself, so lineEnding
            // may contain CR or LF.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            result += lineEnding;
        } else {
            result += c;
        }
    }
    return result;
}

QString ToPlatformLineBreaks(const QString &fieldText)
{
    QString text = fieldText;
    const qsizetype length = text.size();
    for (qsizetype i = text.indexOf(QLatin1Char('\r')); i >= 0; i = text.indexOf(QLatin1Char('\r'), i + 1)) {
        // One unit replaces one unit, so length and the search positions stay valid. In "a\r\r\nb"
        // the first CR becomes LF and the second, part of a pair, stays.
        if (i + 1 == length || text.at(i + 1) != QLatin1Char('\n'))
            text[i] = QLatin1Char('\n');
    }
    return text;
}

qsizetype BytePosToCharPos(const QString &text, qsizetype bytePos)
{
    if (bytePos <= 0)
        return bytePos;
    const QByteArray utf8 = text.toUtf8();
    if (bytePos > utf8.size())
        return Utf8::charCount(utf8) + (bytePos - utf8.size());
    // Counts the characters before the byte, then adds one. In "aéb" (4 bytes) byte 4 follows two
    // characters, so it is character 3; byte 6, past the end, gives 3 + 2 = 5.
    return Utf8::charCount(utf8.constData(), 0, bytePos - 1) + 1;
}

qsizetype CharPosToBytePos(const QString &text, qsizetype charPos)
{
    if (charPos <= 0)
        return charPos;
    const QByteArray utf8 = text.toUtf8();
    const qsizetype length = Utf8::charCount(utf8);
    // Mirrors the past-the-end rule of BytePosToCharPos so that positions survive the round trip:
    // in "aéb" character 5 gives 5 + (4 - 3) = byte 6.
    if (charPos > length)
        return charPos + (utf8.size() - length);
    return Utf8::offsetOfChar(utf8, charPos - 1) + 1;
}

qsizetype NthInStrB(const QString &text, const QString &delimiter, qsizetype n)
{
    // The result counts bytes, not characters: the second comma of "é,b,c" is at 5, as "é" takes
    // two bytes. It needs BytePosToCharPos before use as a character position.
    return nthIndexOf(text.toUtf8(), delimiter.toUtf8(), n);
}

bool Contains(const QString &text, const QString &part)
{
    return part.isEmpty() || text.contains(part, Qt::CaseInsensitive);
}

bool ContainsB(const QString &text, const QString &part)
{
    return part.isEmpty() || text.contains(part, Qt::CaseSensitive);
}

bool BeginsWith(const QString &text, const QString &prefix)
{
    return prefix.isEmpty() || text.startsWith(prefix, Qt::CaseInsensitive);
}

bool EndsWith(const QString &text, const QString &suffix)
{
    return suffix.isEmpty() || text.endsWith(suffix, Qt::CaseInsensitive);
}

bool IsIn(const QString &text, const QString &set)
{
    return text.isEmpty() || set.contains(text, Qt::CaseInsensitive);
}

bool IsInB(const QString &text, const QString &other)
{
    // The explicit test is needed because QString::contains finds an empty string in every text.
    return !text.isEmpty() && other.contains(text, Qt::CaseSensitive);
}

bool EqualsExactly(const QString &a, const QString &b)
{
    // Compares UTF-16 units without normalization, so a precomposed "é" differs from "e" with a
    // combining accent. A null and an empty QString are equal.
    return a == b;
}

void AppendTo(QString &target, const QString &text)
{
    target += text;
}

QString KeepOnlyChars(const QString &text, const QString &allowed)
{
    QString result;
    if (allowed.isEmpty())
        return result;
    forEachChar(text, [&](QStringView ch) {
        // Looks up the whole character, so a surrogate pair is not matched by half. Order, repeats
        // and the text's own case are kept: "a1B2b" with "ab" allowed gives "aBb".
        if (QStringView(allowed).contains(ch, Qt::CaseInsensitive))
            result += ch;
    });
    return result;
}

bool ArrayContains(const QStringList &list, const QString &value)
{
    // Matches whole entries, not parts of them: "ab" is not found in a list holding just "abc".
    return list.contains(value, Qt::CaseInsensitive);
}

} // namespace M_TextUtils
