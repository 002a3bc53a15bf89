#pragma once

#include <QString>
#include <QStringList>

// A cursor over the characters (code points) of one text that keeps the character under it and
// the four after it at hand, for scanners that look at short sequences.
//
// Indexes are 0-based; -1 stands before the first character, LastIndex() + 1 after the last.
// The Move functions report whether the cursor then stands on a character (MovePrevious: whether
// it is not before the start); callers that only move ignore the result.
// EOF and BOF are IsEOF and IsBOF here: EOF is a macro of the C library.
class Obj_CharacterDB
{
public:
    explicit Obj_CharacterDB(const QString &text);

    void MoveTo(qint64 index);
    bool IsEOF() const;
    bool IsBOF() const;
    bool MoveFirst();
    bool MoveNext();
    bool MovePrevious();
    bool MoveLast();

    // The character at the index, or the empty text outside the text; the cursor stays.
    QString CharAt(qint64 index) const;
    QString ThisChar() const { return zThisChar; }
    QString NextChar() const { return zNextChar; }
    QString ThirdChar() const { return zThirdChar; }
    QString FourthChar() const { return zFourthChar; }
    QString FifthChar() const { return zFifthChar; }
    void Chars(QString &c1, QString &c2) const;
    void Chars(QString &c1, QString &c2, QString &c3) const;
    void Chars(QString &c1, QString &c2, QString &c3, QString &c4) const;
    void Chars(QString &c1, QString &c2, QString &c3, QString &c4, QString &c5) const;
    // `length` characters from the cursor, or from the index `start`; a negative start counts as 0.
    QString ThisString(qint64 length) const;
    QString StringAt(qint64 start, qint64 length) const;
    // Code point of the current character; 0 when there is none.
    qint64 ThisCharAsc() const { return zThisCharAsc; }

    qint64 Index() const { return zCurrentIndex; }
    void SetIndex(qint64 index) { MoveTo(index); }
    qint64 LastIndex() const { return zLastIndex; }
    bool IsEmpty() const { return zLastIndex == -1; }

private:
    qint64 zLastIndex = -1;
    QString zOriginalString;
    QStringList zChars;
    qint64 zCurrentIndex = -1;
    QString zThisChar;
    QString zNextChar;
    QString zThirdChar;
    QString zFourthChar;
    QString zFifthChar;
    qint64 zThisCharAsc = 0;
    qint64 zNextCharAsc = 0;
    qint64 zThirdCharAsc = 0;
    qint64 zFourthCharAsc = 0;
    qint64 zFifthCharAsc = 0;
};
