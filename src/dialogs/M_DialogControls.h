#pragma once

#include <QRect>
#include <QString>

class EF_Pattern;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// Controls of the dialogs, made at their designed places with the named fonts ("System",
// "SmallSystem") that their layouts give.
namespace M_DialogControls
{

// A check box at frame in the small system font. Where the designed width would cut its caption
// in the fonts of this system, the box grows to the right, but not past the window's margin.
QCheckBox *MakeCheckBox(QWidget *parent, const QString &name, const QString &caption, const QRect &frame);

// A label at frame, its text at the top left; a multi-line label wraps its words.
QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &frame,
                  const QString &fontName, bool multiLine = false);

// The width a single-line label needs to show its whole text in bold.
int BoldTextWidth(const QLabel *label);

// Makes a dialog's pattern field single-line: Return and keypad Enter press the button (when it
// is enabled) instead of breaking the line, whatever the field's mode. In pattern mode Return or
// Enter with Ctrl or Alt stays the field's own typing of a line-break escape.
void MakeSingleLine(EF_Pattern *field, QPushButton *button);

} // namespace M_DialogControls
