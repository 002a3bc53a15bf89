/*
 * Checks how the marks of an options menu become regular expression settings, along two paths. One
 * writes them as inline mode letters at the front of a search pattern; the other copies them into
 * a RegExOptions record and from there, with the limits held in the preferences, into the engine.
 * Influence also runs backwards, since mode groups inside a pattern set and lock the matching menu
 * items. The last test covers the stack size derived from the recursion limit.
 */
#include "core/Pref_Pattwick.h"
#include "engine/RegExMBS_HVN.h"
#include "mainwindow/M_RegExOptionsMenu.h"
#include "mainwindow/MainMatcher.h"
#include "platform/RegExOptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace M_RegExOptionsMenu;

namespace
{

// Case Sensitive checked, Dot Matches Newline unchecked, Greedy checked, One Line unchecked.
std::unique_ptr<MNU_OptionsMenu> exampleMenu()
{
    // Items 4 and 5 are not set here; a test that depends on them has to mark them itself.
    auto menu = std::make_unique<MNU_OptionsMenu>();
    menu->OptionItem(0)->Checked = true;
    menu->OptionItem(1)->Checked = false;
    menu->OptionItem(2)->Checked = true;
    menu->OptionItem(3)->Checked = true;
    menu->OptionItem(6)->Checked = false;
    return menu;
}

} // namespace

TEST(M_RegExOptionsMenu, OptionsWrittenIntoPatterns)
{
    const auto menuPtr = exampleMenu();
    const MNU_OptionsMenu &menu = *menuPtr;
    struct Case {
        QString pattern;
        bool dotAll, ungreedy;
        QString result;
    };
    // Case Sensitive, Greedy and One Line are the opposites of i, U and m, so this menu asks for m
    // on and i, s and U off. The two flags decide whether s and U are written at all. A mode the
    // pattern sets itself wins over the menu: "(?i)abc" keeps i on, and only U and s are turned
    // off. A leading verb such as (*UCP) stays in front, several groups merge with the later one
    // deciding, and an empty pattern stays empty.
    const Case cases[] = {
        {"abc", true, true, "(?m-Usi)abc"},
        {"abc", true, false, "(?m-si)abc"},
        {"abc", false, false, "(?m-i)abc"},
        {"(?i)abc", true, true, "(?im-Us)abc"},
        {"(*UCP)(?s)x", true, true, "(*UCP)(?sm-Ui)x"},
        {"(?i)(?-i)x", true, true, "(?m-iUs)x"},
        {"", true, true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InsertOptionsIntoSearchPattern(c.pattern, menu, c.dotAll, c.ungreedy), c.result)
            << c.pattern.toStdString();

    QStringList on, off;
    ModeStringsFromOptions(menu, on, off, true, true);
    EXPECT_EQ(on, QStringList{"m"});
    EXPECT_EQ(off, QStringList({"i", "s", "U"}));
    // Item 3 is checked, so passing true as the last argument reverses the answer.
    EXPECT_EQ(GetOptionAsString(menu, 3, true), "false");
    EXPECT_EQ(GetOptionAsString(menu, 3, false), "true");
}

TEST(M_RegExOptionsMenu, APatternsOwnModesLockTheirItems)
{
    struct Case {
        QString pattern;
        int index;
        bool checked, enabled;
    };
    // Where a group both sets and clears a letter, as in (?s-s), the clearing counts. The m letter
    // works against item 6: (?m) unchecks it and (?-m) checks it.
    const Case cases[] = {
        {"(?i)x", 0, false, false}, {"(?i)x", 1, false, true},    {"(?i)x", 2, true, true},
        {"(?i)x", 6, false, true},  {"(?s-s)x", 1, false, false}, {"(?-i)x", 0, true, false},
        {"(?U)x", 2, false, false}, {"(?m)x", 6, false, false},   {"(?-m)x", 6, true, false},
    };
    for (const Case &c : cases) {
        // Each case needs a fresh menu, because forced marks outlast the pattern that set them.
        const auto menuPtr = exampleMenu();
        MNU_OptionsMenu &menu = *menuPtr;
        AdjustOptionsMenuFromPattern(menu, c.pattern);
        EXPECT_EQ(menu.OptionItem(c.index)->Checked, c.checked) << c.pattern.toStdString() << " " << c.index;
        EXPECT_EQ(menu.OptionItem(c.index)->Enabled, c.enabled) << c.pattern.toStdString() << " " << c.index;
        for (int untouched : {3, 4, 5})
            EXPECT_TRUE(menu.OptionItem(untouched)->Enabled);
    }
    // The mark a pattern forced stays once the group is gone; the item is free again.
    const auto menuPtr = exampleMenu();
    MNU_OptionsMenu &menu = *menuPtr;
    AdjustOptionsMenuFromPattern(menu, "(?i)x");
    AdjustOptionsMenuFromPattern(menu, "x");
    EXPECT_FALSE(menu.OptionItem(0)->Checked);
    EXPECT_TRUE(menu.OptionItem(0)->Enabled);
}

TEST(M_RegExOptionsMenu, TheMenuReachesTheRecordAndTheEngine)
{
    Pref_Pattwick prefs;
    const auto menuPtr = exampleMenu();
    MNU_OptionsMenu &menu = *menuPtr;
    // Opposite marks on items 4 and 5 let the NotBOL and NotEOL checks below tell the two apart.
    menu.OptionItem(4)->Checked = false;
    menu.OptionItem(5)->Checked = true;
    RegExOptions options;
    // Starts at a value other than 3, so the later check proves that the call overwrote it.
    options.LineEndType = 0;
    SetAllRegExOptionsFromMenu(menu, options, 3);
    EXPECT_TRUE(options.CaseSensitive);
    EXPECT_FALSE(options.DotMatchAll);
    EXPECT_TRUE(options.Greedy);
    EXPECT_FALSE(options.StringBeginIsLineBegin);
    EXPECT_EQ(options.LineEndType, 3); // the window's type, not a row's

    RegExMBS_HVN engine(300);
    prefs.SetBacktrackingLimit(5000);
    SetRegExMBSOptionsFromRegExOptions(engine, options, 3, prefs);
    EXPECT_FALSE(engine.CompileOptionCaseLess());
    EXPECT_FALSE(engine.CompileOptionDotAll());
    EXPECT_TRUE(engine.CompileOptionMultiline());
    EXPECT_FALSE(engine.CompileOptionUngreedy());
    EXPECT_FALSE(engine.ExecuteOptionNotEmpty());
    EXPECT_TRUE(engine.ExecuteOptionNotBOL());
    EXPECT_FALSE(engine.ExecuteOptionNotEOL());
    EXPECT_TRUE(engine.CompileOptionUTF8());
    EXPECT_TRUE(engine.CompileOptionNewLineAnyCRLF());
    EXPECT_TRUE(engine.CompileOptionBSRUnicode());
    EXPECT_FALSE(engine.CompileOptionAnchored());
    EXPECT_EQ(engine.ReplaceLineEndType(), 3);
    EXPECT_EQ(engine.MatchLimit(), 5000ul);
}

TEST(M_RegExOptionsMenu, BrokenLimitsAreRepairedWhereTheyAreUsed)
{
    Pref_Pattwick prefs;
    const RegExOptions options;
    for (const char *stored : {"0", "abc", "-7"}) {
        prefs.Set("RecursionLimit", QString::fromLatin1(stored));
        prefs.Set("BacktrackingLimit", QStringLiteral("-5"));
        RegExMBS_HVN engine(300);
        // Read before the options are applied, as the baseline for a limit that must stay
        // untouched.
        const unsigned long defaultMatchLimit = engine.MatchLimit();
        SetRegExMBSOptionsFromRegExOptions(engine, options, 0, prefs);
        EXPECT_EQ(engine.MatchLimitRecursion(), 10000ul) << stored;
        EXPECT_EQ(prefs.RecursionLimit(), 10000) << stored;
        EXPECT_EQ(prefs.BacktrackingLimit(), 0) << stored;
        EXPECT_EQ(engine.MatchLimit(), defaultMatchLimit) << stored; // 0 sets no limit
    }
    prefs.SetRecursionLimit(10000);
    prefs.SetBacktrackingLimit(0);
}

TEST(M_RegExOptionsMenu, TheSearchStackGrowsWithTheRecursionLimit)
{
    struct Case {
        qint64 limit;
        quint64 bytes;
    };
    // The sizes fit 1 MiB plus another for each started 2000 of the limit: 2000 gives 2 MiB, 2001
    // gives 3 and 10000 gives 6.
    const Case cases[] = {{10000, 6291456}, {1, 2097152}, {2000, 2097152}, {2001, 3145728}};
    for (const Case &c : cases)
        EXPECT_EQ(MainMatcher::StackSizeFor(c.limit), c.bytes) << c.limit;
}
