#pragma once

#include "code/CopyAsCodeState.h"

#include <QString>
#include <QStringList>
#include <optional>

// The Copy Pattern As commands as one entry point: the text each command puts on the clipboard,
// from the window state gathered when it runs. The window registers one handler per name of
// CommandNames() that gathers the state, puts TextFor(name, state) on the clipboard and returns
// true.
namespace M_CopyAsCode
{

// The menu item names of every Copy Pattern As command (raw, escaped, literal and code items).
QStringList CommandNames();

// The clipboard text of a command, or nothing for a name that is no Copy Pattern As command.
// Names are matched without regard to case.
std::optional<QString> TextFor(const QString &commandName, const CopyAsCodeState &state);

// What the language of a command cannot do of the window's patterns, one sentence each; empty
// where the copied text does what the window does (and for the commands of other targets).
QStringList LimitsFor(const QString &commandName, const CopyAsCodeState &state);
// The headline of the message that tells the user of those limits after copying.
QString LimitsMessage();

// The escaped forms: invisible characters as pattern escapes (a space as \s), then backslashes
// doubled, then the one kind of quote escaped.
QString EscapedForDoubleQuote(const QString &text);
QString EscapedForSingleQuote(const QString &text);

} // namespace M_CopyAsCode
