/*
 * Carries the state of the options menu to the options record and to inline mode letters, the
 * record on to the regex engine, and a pattern's own letters back to the menu. Rows are told apart
 * by name and index, while marks for letters are looked up by option index. Several options are
 * worded as the opposite of the engine flag or letter they control, so the inversions here must
 * agree with one another. Where pattern and menu disagree on a letter, the pattern wins.
 */
#include "mainwindow/M_RegExOptionsMenu.h"

#include "core/M_TextUtils.h"
#include "core/Pref_Pattwick.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "engine/RegExMBS_HVN.h"
#include "platform/RegExOptions.h"

namespace M_RegExOptionsMenu
{
namespace
{

// An item the menu doesn't have counts as unchecked.
bool checked(const MNU_OptionsMenu &menu, int index)
{
    const MenuItemModel *item = menu.OptionItem(index);
    return item && item->Checked;
}

bool isLineEndRow(const MenuItemModel &item)
{
    return M_TextUtils::BeginsWith(item.Name, QStringLiteral("mnuLineEndings"));
}

bool has(const QStringList &letters, const QString &letter)
{
    // Mode letters differ by case (s and S are not the same letter).
    return letters.contains(letter, Qt::CaseSensitive);
}

} // namespace

void SetRegExOptionsFromMenu(const MenuItemModel *item, RegExOptions &options, int lineEndTypePref)
{
    if (!item)
        return;
    // Tested first and left at once, so that a line-end row's index is never taken for an option
    // number.
    if (isLineEndRow(*item)) {
        options.LineEndType = lineEndTypePref;
        return;
    }
    if (!M_TextUtils::BeginsWith(item->Name, QStringLiteral("mnuRegExOptions")))
        return;
    const bool on = item->Checked;
    // The index picks the field, so these numbers must match the menu's option order.
    switch (item->Index) {
    case 0:
        options.CaseSensitive = on;
        break;
    case 1:
        options.DotMatchAll = on;
        break;
    case 2:
        options.Greedy = on;
        break;
    case 3:
        options.MatchEmpty = on;
        break;
    case 4:
        options.StringBeginIsLineBegin = on;
        break;
    case 5:
        options.StringEndIsLineEnd = on;
        break;
    case 6:
        options.TreatTargetAsOneLine = on;
        break;
    default:
        break;
    }
}

void SetAllRegExOptionsFromMenu(const MNU_OptionsMenu &menu, RegExOptions &options, int lineEndTypePref)
{
    for (int i = 0; i < menu.Count(); ++i) {
        const MenuItemModel *entry = menu.Item(i);
        // The first row is enough for a submenu of line ends, because the value comes from
        // lineEndTypePref and not from the row that is checked.
        SetRegExOptionsFromMenu(entry->Count() > 0 ? entry->Item(0) : entry, options, lineEndTypePref);
    }
}

// Sets the engine up for the next compile and run. Fixed choices are mixed with the user's, and
// the negated ones exist because the engine's flag says the opposite: a case-sensitive search
// means caseless off. The replacement's line ends come from lineEndTypePref, not from the record.
void SetRegExMBSOptionsFromRegExOptions(RegExMBS_HVN &engine, const RegExOptions &options,
                                        int lineEndTypePref, Pref_Pattwick &prefs)
{
    engine.SetCompileOptionAnchored(false);
    engine.SetCompileOptionBSRUnicode(true);
    engine.SetCompileOptionCaseLess(!options.CaseSensitive);
    engine.SetCompileOptionDotAll(options.DotMatchAll);
    engine.SetCompileOptionMultiline(!options.TreatTargetAsOneLine);
    engine.SetCompileOptionUngreedy(!options.Greedy);
    engine.SetExecuteOptionNotEmpty(!options.MatchEmpty);
    engine.SetExecuteOptionNotBOL(!options.StringBeginIsLineBegin);
    engine.SetExecuteOptionNotEOL(!options.StringEndIsLineEnd);
    engine.SetReplaceLineEndType(lineEndTypePref);
    engine.SetCompileOptionUTF8(true);
    // The engine skips its own UTF-8 check, so pattern and source must already be valid UTF-8 when
    // they reach it.
    engine.SetCompileOptionNoUTF8Check(true);
    engine.SetCompileOptionNewLineAnyCRLF(true);

    // The setting is corrected before it is read again below, so a stored -5 reaches the engine as
    // 10000 and stays 10000 in the settings.
    if (prefs.RecursionLimit() <= 0)
        prefs.SetRecursionLimit(10000);
    engine.SetMatchLimitRecursion((unsigned long)prefs.RecursionLimit());
    // Must come before the cast to unsigned, where a negative limit would turn into a huge one.
    if (prefs.BacktrackingLimit() < 0)
        prefs.SetBacktrackingLimit(0);
    const qint64 backtracking = prefs.BacktrackingLimit();
    if (backtracking > 0)
        engine.SetMatchLimit((unsigned long)backtracking);
}

// Puts each letter in exactly one list, or in neither when s or U wasn't asked for. With Case
// Sensitive and Greedy checked, the other two unchecked and both flags set, onLetters is m and
// offLetters is i, s, U.
void ModeStringsFromOptions(const MNU_OptionsMenu &menu, QStringList &onLetters, QStringList &offLetters,
                            bool withDotAll, bool withUngreedy)
{
    onLetters.clear();
    offLetters.clear();
    (checked(menu, 0) ? offLetters : onLetters).append(QStringLiteral("i"));
    if (withDotAll)
        (checked(menu, 1) ? onLetters : offLetters).append(QStringLiteral("s"));
    (checked(menu, 6) ? offLetters : onLetters).append(QStringLiteral("m"));
    if (withUngreedy)
        (checked(menu, 2) ? offLetters : onLetters).append(QStringLiteral("U"));
}

// The pattern's letters go in first and the menu only fills in those it doesn't mention. With the
// menu from the example above, "(?i)abc" becomes "(?im-Us)abc": the menu's i for off is dropped
// because the pattern switches it on.
QString InsertOptionsIntoSearchPattern(const QString &pattern, const MNU_OptionsMenu &menu, bool withDotAll,
                                       bool withUngreedy)
{
    if (pattern.isEmpty())
        return pattern;
    QStringList optionOn, optionOff;
    ModeStringsFromOptions(menu, optionOn, optionOff, withDotAll, withUngreedy);
    QStringList directives, on, off;
    QString rest;
    EF_RegEx_Search_Pattern::ParsePattern(pattern, directives, on, off, rest);
    // A letter is looked up in both lists, since one the pattern switches off must not be switched
    // on here.
    for (qsizetype i = optionOn.size() - 1; i >= 0; --i) {
        if (!has(off, optionOn.at(i)) && !has(on, optionOn.at(i)))
            on.append(optionOn.at(i));
    }
    for (qsizetype i = optionOff.size() - 1; i >= 0; --i) {
        if (!has(off, optionOff.at(i)) && !has(on, optionOff.at(i)))
            off.append(optionOff.at(i));
    }
    // The group can't come out empty: the menu always supplies i and m in one sense or the other,
    // unless the pattern already has them.
    QString group = QStringLiteral("(?") + on.join(QString());
    if (!off.isEmpty())
        group += QLatin1Char('-') + off.join(QString());
    group += QLatin1Char(')');
    // Directives stay in front, because PCRE accepts them only at the very start of a pattern.
    return directives.join(QString()) + group + rest;
}

QString GetOptionAsString(const MNU_OptionsMenu &menu, int index, bool invert)
{
    // The comparison works as an exclusive or: a checked item gives "true", or "false" with invert
    // set.
    return checked(menu, index) != invert ? QStringLiteral("true") : QStringLiteral("false");
}

bool AdjustOptionsMenuFromModeString(MNU_OptionsMenu &menu, int index, const QString &letter,
                                     const QStringList &onLetters, const QStringList &offLetters,
                                     bool valueWhenOn)
{
    MenuItemModel *item = menu.OptionItem(index);
    if (!item)
        return false;
    // The on list is checked first, so it decides for a letter found in both.
    if (has(onLetters, letter)) {
        item->Checked = valueWhenOn;
        item->Enabled = false;
        return true;
    }
    if (has(offLetters, letter)) {
        item->Checked = !valueWhenOn;
        item->Enabled = false;
        return true;
    }
    item->Enabled = true;
    return false;
}

// Items 3 to 5 have no letter and stay untouched. For i, U and m the value when on is false, as
// the menu states the opposite: "(?i)abc" unchecks and disables Case Sensitive, and the other
// three items become available.
void AdjustOptionsMenuFromPattern(MNU_OptionsMenu &menu, const QString &patternWithoutComments)
{
    QStringList directives, on, off;
    QString rest;
    EF_RegEx_Search_Pattern::ParsePattern(patternWithoutComments, directives, on, off, rest);
    AdjustOptionsMenuFromModeString(menu, 1, QStringLiteral("s"), on, off, true);
    AdjustOptionsMenuFromModeString(menu, 0, QStringLiteral("i"), on, off, false);
    AdjustOptionsMenuFromModeString(menu, 2, QStringLiteral("U"), on, off, false);
    AdjustOptionsMenuFromModeString(menu, 6, QStringLiteral("m"), on, off, false);
}

} // namespace M_RegExOptionsMenu
