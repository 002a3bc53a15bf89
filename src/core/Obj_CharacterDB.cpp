/*
 * Splits a text into characters once, then moves an index over that list and keeps a window of
 * five characters and their code points beside it. All moves go through MoveTo, so index and
 * window change together and the getters only read what it left.
 */
#include "core/Obj_CharacterDB.h"

#include "platform/Utf8.h"

#include <algorithm>

namespace
{

qint64 codeOf(const QString &ch)
{
    return ch.isEmpty() ? 0 : qint64(Utf8::codePointAt(ch, 0));
}

} // namespace

Obj_CharacterDB::Obj_CharacterDB(const QString &text) : zOriginalString(text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = Utf8::charLengthAt(text, i);
        zChars.append(text.mid(i, length));
        i += length;
    }
    zLastIndex = zChars.size() - 1;
    // MoveTo does nothing when the index is unchanged, so starting at -1 makes the first call fill
    // the window. For an empty text the cursor lands on 0, which is already past the end.
    zCurrentIndex = -1;
    MoveTo(0);
}

void Obj_CharacterDB::MoveTo(qint64 index)
{
    if (index == zCurrentIndex)
        return;
    // Past the end, CharAt gives empty texts for all five, which is what the cursor must show.
    zCurrentIndex = std::clamp<qint64>(index, -1, zLastIndex + 1);
    // Both tables run in step: entry k belongs to the character k places after the cursor. On
    // "abc" at index 1 the window holds "b", "c" and three empty texts.
    QString *const chars[] = {&zThisChar, &zNextChar, &zThirdChar, &zFourthChar, &zFifthChar};
    qint64 *const codes[] = {&zThisCharAsc, &zNextCharAsc, &zThirdCharAsc, &zFourthCharAsc, &zFifthCharAsc};
    for (int k = 0; k < 5; ++k) {
        *chars[k] = zCurrentIndex > zLastIndex ? QString() : CharAt(zCurrentIndex + k);
        *codes[k] = codeOf(*chars[k]);
    }
}

// Position -1 counts as the end too.
bool Obj_CharacterDB::IsEOF() const
{
    return zCurrentIndex == -1 || zCurrentIndex > zLastIndex;
}

// An empty text is at its beginning wherever the cursor stands.
bool Obj_CharacterDB::IsBOF() const
{
    return zCurrentIndex == -1 || zLastIndex == -1;
}

bool Obj_CharacterDB::MoveFirst()
{
    MoveTo(0);
    return !IsEOF();
}

bool Obj_CharacterDB::MoveNext()
{
    MoveTo(zCurrentIndex + 1);
    return !IsEOF();
}

// From index 0 this goes to -1 and returns false; further calls are clamped and stay there.
bool Obj_CharacterDB::MovePrevious()
{
    MoveTo(zCurrentIndex - 1);
    return !IsBOF();
}

bool Obj_CharacterDB::MoveLast()
{
    MoveTo(zLastIndex);
    return !IsEOF();
}

QString Obj_CharacterDB::CharAt(qint64 index) const
{
    if (index < 0 || index > zLastIndex)
        return {};
    return zChars.at(index);
}

void Obj_CharacterDB::Chars(QString &c1, QString &c2) const
{
    c1 = zThisChar;
    c2 = zNextChar;
}

void Obj_CharacterDB::Chars(QString &c1, QString &c2, QString &c3) const
{
    Chars(c1, c2);
    c3 = zThirdChar;
}

void Obj_CharacterDB::Chars(QString &c1, QString &c2, QString &c3, QString &c4) const
{
    Chars(c1, c2, c3);
    c4 = zFourthChar;
}

void Obj_CharacterDB::Chars(QString &c1, QString &c2, QString &c3, QString &c4, QString &c5) const
{
    Chars(c1, c2, c3, c4);
    c5 = zFifthChar;
}

QString Obj_CharacterDB::ThisString(qint64 length) const
{
    return StringAt(zCurrentIndex, length);
}

// Raising a negative start does not shorten the length: StringAt(-2, 3) on "abcd" gives "abc". A
// length reaching past the end is cut off there.
QString Obj_CharacterDB::StringAt(qint64 start, qint64 length) const
{
    start = std::max<qint64>(start, 0);
    if (length <= 0 || start > zLastIndex)
        return {};
    const qint64 end = std::min<qint64>(start + length, zLastIndex + 1);
    QString result;
    for (qint64 i = start; i < end; ++i)
        result += zChars.at(i);
    return result;
}
