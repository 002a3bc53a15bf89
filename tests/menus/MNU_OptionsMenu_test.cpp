/*
 * These tests pin down a regular expression options menu held as a tree of plain model items, its
 * line ending submenu, and the QMenu built from that tree. They first walk the model entry by
 * entry, then cover the submenu's captions, its single checked row and its link to a parent, and
 * finally set states in the model and look for them in the resulting QAction objects. Every test
 * builds its own models, so they share no state and can run in any order.
 */
#include "menus/MNU_LineEndingsMenu.h"
#include "menus/MNU_OptionsMenu.h"
#include "menus/MNU_OptionsMenuItem.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace
{
// The cast tells option entries from plain items by their dynamic type. A null item gives false,
// since dynamic_cast of a null pointer yields null.
bool isOptionEntry(const MenuItemModel *item)
{
    return dynamic_cast<const MNU_OptionsMenuItem *>(item) != nullptr;
}
} // namespace

TEST(MNU_OptionsMenu, ThirteenEntriesWithTheirNamesTagsAndIndexes)
{
    const MNU_OptionsMenu menu;
    struct Case {
        QString caption, name, tag;
        int index;
        bool option, enabled, separator;
    };
    // Position in the table is position in the menu. Index equals the position only for the first
    // seven rows; the others carry -1 and no name. Row 8 is still an option entry, because it is
    // the submenu itself.
    const Case cases[] = {
        {"Case Sensitive [ mode (?-&i) ]", "mnuRegExOptions0", "Case Sensitive", 0, true, true, false},
        {"Dot Matches Newline [ mode (?&s) ]", "mnuRegExOptions1", "Dot Matches Newline", 1, true, true,
         false},
        {"Greedy [ mode (?-&U) ]", "mnuRegExOptions2", "Greedy", 2, true, true, false},
        {"&Allow Empty Matches", "mnuRegExOptions3", "Allow Empty Matches", 3, true, true, false},
        {"String Begin Is Line &Begin", "mnuRegExOptions4", "String Begin Is Line Begin", 4, true, true,
         false},
        {"String End Is Line &End", "mnuRegExOptions5", "String End Is Line End", 5, true, true, false},
        {"Treat Target As One Line [ mode (?-&m) ]", "mnuRegExOptions6", "Treat Target As One Line", 6, true,
         true, false},
        {"-", "", "", -1, false, true, true},
        {"&Line End Type", "", "", -1, true, true, false},
        {"-", "", "", -1, false, true, true},
        {"Note:", "", "", -1, false, false, false},
        {"Options will be disabled if they are", "", "", -1, false, false, false},
        {"specified as modes at the start of the pattern", "", "", -1, false, false, false},
    };
    // A fatal check, so a wrong count ends the test before the loop reads entries by position.
    ASSERT_EQ(menu.Count(), 13);
    for (int i = 0; i < 13; ++i) {
        const Case &c = cases[i];
        const MenuItemModel *item = menu.Item(i);
        EXPECT_EQ(item->Text, c.caption) << i;
        EXPECT_EQ(item->Name, c.name) << i;
        EXPECT_EQ(item->Tag, c.tag) << i;
        // The tag is the caption without its ampersand and bracketed mode hint: "Greedy [ mode
        // (?-&U) ]" gives "Greedy".
        EXPECT_FALSE(item->Tag.contains('&')) << i;
        EXPECT_EQ(item->Index, c.index) << i;
        EXPECT_EQ(isOptionEntry(item), c.option) << i;
        EXPECT_EQ(item->Enabled, c.enabled) << i;
        EXPECT_EQ(item->IsSeparator(), c.separator) << i;
        EXPECT_FALSE(item->Checked) << i;
        if (i <= 6) {
            EXPECT_EQ(menu.OptionItem(i), item);
        }
    }
    // OptionItem answers null outside 0 to 6, even for 7, where a menu entry exists. Item throws
    // instead when the position is past the end.
    EXPECT_EQ(menu.OptionItem(-1), nullptr);
    EXPECT_EQ(menu.OptionItem(7), nullptr);
    EXPECT_EQ(menu.Item(8), menu.LineEndingsMenu());
    EXPECT_EQ(menu.LineEndingsMenu()->ParentMenu(), &menu);
    EXPECT_THROW(menu.Item(13), OutOfBoundsException);
    // The lookup ignores case and descends into the submenu, where the row is named
    // "mnuLineEndings3".
    EXPECT_EQ(menu.Find("MNULINEENDINGS3"), menu.LineEndingsMenu()->Item(3));
    // Six entries have an empty name, yet an empty search must not match them.
    EXPECT_EQ(menu.Find(""), nullptr);
}

TEST(MNU_OptionsMenu, LineEndRowsNameTheirTypes)
{
    const MNU_LineEndingsMenu rows;
    const QStringList captions = {"Any Line Ending", "Default For Current Platform (linefeed)",
                                  "Mac Default (return)", "Windows Default (cr+lf)",
                                  "Unix Default (linefeed)"};
    EXPECT_EQ(rows.CaptionsArray, captions);
    ASSERT_EQ(rows.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const MenuItemModel *row = rows.Item(i);
        EXPECT_EQ(row->Text, captions.at(i)) << i;
        EXPECT_EQ(row->Name, "mnuLineEndings" + QString::number(i)) << i;
        EXPECT_EQ(row->Index, i);
        EXPECT_TRUE(row->Tag.isEmpty()) << i;
        EXPECT_TRUE(isOptionEntry(row)) << i;
        EXPECT_FALSE(row->Checked) << i;
    }

    struct Word {
        QString endOfLine, caption;
    };
    // Only the exact sequences are recognised: "\n\r" holds both known characters but in the wrong
    // order, so it counts as unknown, as does empty text.
    const Word words[] = {{"\n", "Default For Current Platform (linefeed)"},
                          {"\r", "Default For Current Platform (return)"},
                          {"\r\n", "Default For Current Platform (cr+lf)"},
                          {"\n\r", "Default For Current Platform (unknown)"},
                          {"", "Default For Current Platform (unknown)"}};
    for (const Word &w : words)
        EXPECT_EQ(MNU_LineEndingsMenu::Captions(w.endOfLine).at(1), w.caption) << w.endOfLine.toStdString();
}

TEST(MNU_OptionsMenu, ALineEndTypeOutsideTheRowsIsAnyLineEnding)
{
    MNU_LineEndingsMenu rows;
    struct Case {
        qint64 type;
        int used;
    };
    // The last value is 2^32 + 3. Cut to 32 bits it would become 3, a valid row, so expecting 0
    // proves that the range check sees all 64 bits.
    const Case cases[] = {{0, 0}, {3, 3}, {4, 4}, {-1, 0}, {5, 0}, {Q_INT64_C(4294967299), 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(MNU_LineEndingsMenu::ValidLineEndType(c.type), c.used) << c.type;
        EXPECT_EQ(rows.CheckRow(c.type), c.used) << c.type;
        // The same model serves all cases, so each call must also clear the row checked before it:
        // after 3, checking 4 has to leave row 3 unchecked.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rows.Item(i)->Checked, i == c.used) << c.type << " row " << i;
    }
}

TEST(MNU_OptionsMenu, TheParentIsHeldWeakly)
{
    MNU_LineEndingsMenu alone;
    EXPECT_EQ(alone.ParentMenu(), nullptr);
    // The temporary menu lives until the end of the full expression, so the submenu pointer stays
    // valid during the comparison.
    EXPECT_EQ(alone.CaptionsArray, MNU_OptionsMenu().LineEndingsMenu()->CaptionsArray);
    {
        // The inner block destroys the parent while the submenu lives on, which is what puts the
        // weak link to the test.
        MenuItemModel parent;
        alone.SetParentMenu(&parent);
        EXPECT_EQ(alone.ParentMenu(), &parent);
    }
    EXPECT_EQ(alone.ParentMenu(), nullptr); // gone with the parent
    MenuItemModel other;
    alone.SetParentMenu(&other);
    // The second parent is still alive here, so the null result comes from this call and not from
    // destruction.
    alone.SetParentMenu(nullptr);
    EXPECT_EQ(alone.ParentMenu(), nullptr);
}

TEST(MNU_OptionsMenu, APopUpMenuShowsTheModel)
{
    MNU_OptionsMenu model;
    // States are set before CreateMenu because the test expects the menu to pick them up as it is
    // built.
    model.OptionItem(2)->Checked = true;
    model.OptionItem(0)->Enabled = false;
    model.LineEndingsMenu()->CheckRow(3);
    const std::unique_ptr<QMenu> menu = model.CreateMenu();
    const QList<QAction *> actions = menu->actions();
    // Separators are actions too, so action positions match model positions.
    ASSERT_EQ(actions.size(), 13);
    EXPECT_TRUE(actions.at(7)->isSeparator());
    EXPECT_TRUE(actions.at(9)->isSeparator());
    EXPECT_EQ(actions.at(0)->objectName(), "mnuRegExOptions0");
    EXPECT_FALSE(actions.at(0)->isEnabled());
    EXPECT_TRUE(actions.at(2)->isCheckable());
    EXPECT_TRUE(actions.at(2)->isChecked());
    EXPECT_FALSE(actions.at(3)->isChecked());
    // The "Note:" line is a plain item, so unlike the option entries it gets no check mark.
    EXPECT_FALSE(actions.at(10)->isCheckable());
    EXPECT_FALSE(actions.at(11)->isEnabled());
    QMenu *rows = actions.at(8)->menu();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(actions.at(8)->text(), "&Line End Type");
    ASSERT_EQ(rows->actions().size(), 5);
    EXPECT_EQ(rows->actions().at(3)->objectName(), "mnuLineEndings3");
    EXPECT_TRUE(rows->actions().at(3)->isChecked());
    EXPECT_EQ(rows->actions().at(3)->text(), "Windows Default (cr+lf)");

    // A caption of "-" that is no separator entry stays an entry.
    MenuItemModel plain;
    // Append takes ownership, and its result still reaches the new item, so the name can be set
    // afterwards.
    plain.Append(std::make_unique<MenuItemModel>("-"))->Name = "dash";
    const std::unique_ptr<QMenu> dashMenu = plain.CreateMenu();
    ASSERT_EQ(dashMenu->actions().size(), 1);
    EXPECT_FALSE(dashMenu->actions().at(0)->isSeparator());
    EXPECT_EQ(dashMenu->actions().at(0)->text(), "-");
}
