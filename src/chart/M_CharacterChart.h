#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <limits>
#include <optional>

class QMimeData;

// The character chart's rules without a widget: what a row shows, how the jump fields read
// their numbers and filter keys, what a dragged row carries, where the chart is placed and the
// colour of its column captions.
namespace M_CharacterChart
{

// One data row per code point, U+0000 to U+10FFFF.
constexpr qint64 kCodePointCount = 0x110000;

// The four cells of a row and whether the code point has a character (surrogates have none).
struct RowCells {
    QString Char;
    QString Dec;
    QString Hex;
    QString Oct;
    bool Valid = false;
};
RowCells CellsFor(qint64 codePoint);

bool HasCharacter(qint64 codePoint);
// The number as the cells and the jump fields show it: plain decimal; upper-case hexadecimal of
// at least two digits; octal.
QString DecimalText(qint64 number);
QString HexText(qint64 number);
QString OctalText(qint64 number);

// What a row dragged out of the chart carries: its character, U+FFFD for a surrogate, which has
// no UTF-8 form.
QString DragText(qint64 codePoint);

// A jump field's number (base 10, 16 or 8): the digits of the base at the start of the text,
// after any spaces, in either letter case; 0 when there are none. A number too large for 64 bits
// gives kOverflow, which lies beyond every code point.
constexpr qint64 kOverflow = std::numeric_limits<qint64>::max();
qint64 ParseNumber(const QString &text, int base);

// A key typed into the hexadecimal (16) or octal (8) field, as its text with the special keys
// as control characters (M_Keyboard::KeyText): a digit of the base is inserted in place of the
// selection (hexadecimal in upper case, octal as typed); Backspace, Tab, Escape and the arrow
// keys are left to the field; every other key (Delete, Home, End, the page keys and Return
// included) beeps and changes nothing. A key without text is left to the field.
enum class KeyAnswer { Insert, Beep, LeaveToField };
struct DigitKey {
    KeyAnswer Answer;
    QString Text; // what to insert
};
DigitKey FilterDigitKey(const QString &keyText, int base);

// An edit of the hexadecimal (16) or octal (8) field that did not come from a key (a paste, the
// X11 selection, the context menu), from its text before to its text after: what was put in
// must be digits of the base, as a typed key must; the field's text then, its hexadecimal
// letters in upper case. None when something else was put in: the field keeps its text.
std::optional<QString> FilterEditedText(const QString &before, const QString &after, int base);

// The code point a key typed into the list jumps to, judged by its first character; none for an
// empty key, Tab and the codes 27 to 31 (Escape and the arrow keys), which the list keeps.
std::optional<qint64> ListKeyCodePoint(const QString &keyText);

// The text a drop carries, from the first of its plain-text formats that can be read: one with a
// charset the program knows is brought to UTF-8 from it (a Windows-1252 byte 80 is the euro
// sign); one without a charset is read as Qt reads dropped text. Empty when none can be read.
QString DroppedText(const QMimeData &data);

// The first character of a text, as a whole code point; none for an empty text.
std::optional<qint64> FirstCodePoint(const QString &text);

// The chart's Left beside the front document window: 10 pixels right of it when that leaves the
// chart more than 10 pixels short of the first screen's available width and (left, chartTop)
// lies on a screen (M_WindowList::PointIsOnScreen); otherwise 10 pixels short of the first screen's available
// right edge.
qint64 PlacedLeft(const QRect &documentWindow, qint64 chartWidth, qint64 chartTop,
                  const QList<QRect> &availableAreas);

// The column captions' colour: black at transparency 0x80 in the light appearance,
// (FF, FE, FE) at transparency 0x72 in the dark one.
QColor CaptionColor(bool dark);

} // namespace M_CharacterChart
