#pragma once

#include "menus/MNU_OptionsMenu.h"

#include <QString>
#include <QStringList>

class Pref_Pattwick;
class RegExMBS_HVN;
class RegExOptions;

// How a document window's options menu becomes its options record, its engine's options and
// limits, and inline mode letters in a pattern; and how a pattern's own mode letters lock items
// of the menu. The option items 0 to 6 are Case Sensitive (letter i, set when unchecked), Dot
// Matches Newline (s, set when checked), Greedy (U, set when unchecked), Allow Empty Matches,
// String Begin Is Line Begin, String End Is Line End and Treat Target As One Line (m, set when
// unchecked).
namespace M_RegExOptionsMenu
{

// One entry to the record: an option item sets its field from its check mark; a line-end row sets
// the record's line-end type from the window's (not from the row); anything else does nothing.
void SetRegExOptionsFromMenu(const MenuItemModel *item, RegExOptions &options, int lineEndTypePref);
// Every top-level entry (for the submenu its first row) to the record.
void SetAllRegExOptionsFromMenu(const MNU_OptionsMenu &menu, RegExOptions &options, int lineEndTypePref);
// The record, the line-end type and the settings' limits to the engine. A recursion limit of 0 or
// less is written back to the settings as 10000 and a negative backtracking limit as 0 before
// use; a backtracking limit of 0 leaves the engine's default.
void SetRegExMBSOptionsFromRegExOptions(RegExMBS_HVN &engine, const RegExOptions &options,
                                        int lineEndTypePref, Pref_Pattwick &prefs);

// The inline letters that give the menu's options: "i", "s" (when asked), "m", "U" (when asked).
void ModeStringsFromOptions(const MNU_OptionsMenu &menu, QStringList &onLetters, QStringList &offLetters,
                            bool withDotAll, bool withUngreedy);
// The pattern with its leading mode groups merged with the menu's letters into one group after
// its directives; a letter the pattern sets keeps the pattern's sense. Empty stays empty.
QString InsertOptionsIntoSearchPattern(const QString &pattern, const MNU_OptionsMenu &menu, bool withDotAll,
                                       bool withUngreedy);
// "true" or "false" for an option item's mark, inverted when asked.
QString GetOptionAsString(const MNU_OptionsMenu &menu, int index, bool invert);

// Locks item `index` when the pattern sets `letter`: its mark becomes valueWhenOn (letter
// switched on) or the opposite (switched off) and it is disabled; otherwise it is enabled with
// its mark kept. True when the pattern sets the letter.
bool AdjustOptionsMenuFromModeString(MNU_OptionsMenu &menu, int index, const QString &letter,
                                     const QStringList &onLetters, const QStringList &offLetters,
                                     bool valueWhenOn);
// The four lockable items (1 s, 0 i, 2 U, 6 m) from a comment-free pattern's leading groups.
void AdjustOptionsMenuFromPattern(MNU_OptionsMenu &menu, const QString &patternWithoutComments);

} // namespace M_RegExOptionsMenu
