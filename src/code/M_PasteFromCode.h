#pragma once

#include <QString>
#include <optional>

// Reading a pattern back out of a code literal on the clipboard: the conversions behind the
// Paste Pattern From commands. Each takes the clipboard text and returns the text to insert, its
// line ends LF; an empty result inserts nothing.
namespace M_PasteFromCode
{

// One JavaScript double-quoted literal: a leading and a final double quote dropped, escapes
// resolved (\t tab, \r CR, \n LF, \f, \v, \xHH, \uHHHH, a backslash before a line end continues
// the line, any other character after a backslash stands for itself); "\r\n" gives one line end.
QString FromJavaScript(const QString &text);
// One or more Objective-C literals ("@" optional): text outside the literals is dropped; inside,
// \t, \r and \n are resolved and any other escaped character stands for itself. Text that does
// not begin with a literal is read as the inside of one.
QString FromObjectiveC(const QString &text);
// The replace field's PHP reading: every pair of backslashes halved.
QString FromPHP(const QString &text);
// The search field's PHP reading: a pair of equal "/" or "|" delimiters dropped, then FromPHP.
QString FromPHPSearch(const QString &text);
// The search field's Ruby reading: a pair of slashes dropped, no escape undone.
QString FromRubySearch(const QString &text);
// The replace field's Ruby reading: every \" becomes ".
QString FromRubyReplace(const QString &text);
// A Xojo string expression evaluated to its text (missing quotes repaired); nothing when it cannot
// be evaluated, and the caller pastes the clipboard as it is.
std::optional<QString> FromXojo(const QString &text);

} // namespace M_PasteFromCode
