#pragma once

#include <QString>

// Keyless, reversible scrambling: keeps a value from being read at a glance, nothing more.
// Anyone with this code can undo it.
namespace M_Scrambler
{

// The UTF-8 bytes of the text, scrambled, as a text of as many characters as bytes: each
// character is one byte (U+0000..U+00FF, Latin-1).
QString Scramble(const QString &plain);
// Undoes Scramble. Throws RuntimeException (number 0) when it fails.
QString Unscramble(const QString &scrambled);

} // namespace M_Scrambler
