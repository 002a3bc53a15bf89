#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

class QPlainTextEdit;
class QWidget;

// Measuring texts and lines, scrolling a text area to its selection, plain-text copying, and
// hiding a text area's selection while it lacks the focus.
namespace M_TextFieldUtils
{

// A font by name: "System" is the application font, "SmallSystem" the smallest readable one.
QFont namedFont(const QString &name);

// Width in pixels of the text in that font (see namedFont), size (points; 0 is the font's default
// size) and style. Measured without a window, on one small picture made on the first call.
double TextWidth(const QString &text, const QString &fontName, int size, bool bold, bool italic);
double StringWidth(const QString &text, const QString &fontName, int size, bool bold, bool italic);

// (height - text size) / (text size + 4), truncated. A height or text size of 0 or less means the
// area's own (its height and its font's point size, truncated). Throws RuntimeException when no
// positive text size is known (a font sized in pixels).
int VisibleLineCount(const QPlainTextEdit *area, int height = 0, int textSize = 0);

// The lines the area's viewport shows whole, at the height of the line of the selection start as
// the area lays it out (at least 1). Unlike VisibleLineCount it needs no point size.
int ShownLineCount(const QPlainTextEdit *area);

// When the line of the selection start is outside the lines the area shows, puts it in the middle
// of them.
void ScrollSelectionIntoView(QPlainTextEdit *area);

// Puts the selected text, without styles, on the clipboard; an empty selection changes nothing.
void CopySelectionAsPlainText(const QPlainTextEdit *area);
// The same from a copy of the area's text that the caller keeps (a field's own): the document's
// characters at its UTF-16 positions, each paragraph break one character of IsDocumentBreak.
// Reading a large selection out of the document costs many times more. A text of another length
// than the document's is not taken for it: the selection is read from the document then.
void CopySelectionAsPlainText(const QPlainTextEdit *area, QStringView text);

// Whether the document makes a paragraph break of ch (CR, LF, U+2029 and Qt's two frame marks).
inline bool IsDocumentBreak(QChar ch)
{
    const char16_t u = ch.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}
// A text as Edit > Copy gives it: every character of IsDocumentBreak LF, everything else (line
// separators and no-break spaces too) as it is.
QString ClipboardText(QStringView text);

// The 0-based visual line (wrapped lines count) of a UTF-16 position in the area.
int lineNumAtCharPos(const QPlainTextEdit *area, int utf16Position);

// Whether a text area (QPlainTextEdit, QTextEdit) shows its selection while it lacks the focus:
// on, the selection is not drawn then (the text keeps its own colours) and comes back with the
// focus; a popup opened over the area (its context menu) takes no focus from it, so the selection
// shows while it is up. It holds through later palette changes of the area. Qt's default is to
// show it.
void SetHideSelection(QWidget *area, bool hide);
bool HideSelection(const QWidget *area);

} // namespace M_TextFieldUtils
