/*
 * Builds the Insert Into Search and Insert Into Replace menus once for the whole suite and checks
 * their captions, their sizes and the tags stored on their entries. A caption is what the user
 * reads and a tag is the text to insert, so the main checks walk the tree and compare the two. The
 * totals are tied together: a change to one submenu shows in its own size and in the counts over
 * the whole tree. The tests share the tree through global roots, so one that fills or rebuilds a
 * menu leaves that state for the next.
 */
#include "menus/M_InsertMenus.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// What the menu shows for an entry: its caption, "-" for a separator.
QString shown(const QAction *entry)
{
    return entry->isSeparator() ? QStringLiteral("-") : entry->text();
}

QStringList captions(const QMenu *menu)
{
    QStringList list;
    for (const QAction *entry : menu->actions())
        list << shown(entry);
    return list;
}

// Every insertable entry below menu, with the caption of the submenu that holds it.
void forEachItem(const QMenu *menu, const std::function<void(const QMenu *, const QAction *)> &visit)
{
    // A submenu is entered, not visited, even though its own action is enabled; separators and
    // disabled lines are passed over. The menu handed to visit is the direct holder, so an entry
    // of Scripts comes with Scripts and not with the menu above it.
    for (const QAction *entry : menu->actions()) {
        if (entry->menu())
            forEachItem(entry->menu(), visit);
        else if (!entry->isSeparator() && entry->isEnabled())
            visit(menu, entry);
    }
}

// The roots are built once before the first test and released after the last; they have no parent
// that would delete them.
class InsertMenusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        M_InsertMenus::BuildInsertIntoSearchMenu();
        M_InsertMenus::BuildInsertIntoReplaceMenu();
    }
    static void TearDownTestSuite() { M_InsertMenus::ReleaseInsertMenus(); }

    // Reads the global at each call, so after a rebuild a test gets the new root and not the
    // deleted one.
    static QMenu *search() { return M_InsertMenus::gInsertIntoSearchMenu; }
    static QMenu *replace() { return M_InsertMenus::gInsertIntoReplaceMenu; }
};

TEST_F(InsertMenusTest, TheSearchRootListsItsEntriesInOrder)
{
    ASSERT_TRUE(search());
    EXPECT_EQ(search()->title(), "Insert Into Search");
    EXPECT_TRUE(search()->parent() == nullptr);
    const QStringList expected = {"Wildcards",
                                  "Anchors/Positional Assertions",
                                  "Character Classes",
                                  "POSIX Bracket Expressions",
                                  "Special Characters",
                                  "Repetition",
                                  "Invisible/Arbitrary Characters",
                                  "Groupings",
                                  "Lookarounds",
                                  "Conditionals",
                                  "Unicode",
                                  "Unicode Scripts && Properties",
                                  "Miscellaneous",
                                  "-",
                                  "Modes",
                                  "Mode Spans",
                                  "-",
                                  "Advanced",
                                  "Directives",
                                  "Verbs",
                                  "Subroutines",
                                  "Callouts"};
    EXPECT_EQ(captions(search()), expected);

    // "Advanced" is a disabled line, not a submenu; every other caption is a submenu.
    for (const QAction *entry : search()->actions()) {
        if (entry->isSeparator())
            continue;
        const bool advanced = entry->text() == "Advanced";
        EXPECT_EQ(entry->menu() == nullptr, advanced) << entry->text().toStdString();
        EXPECT_EQ(entry->isEnabled(), !advanced) << entry->text().toStdString();
    }
}

TEST_F(InsertMenusTest, SubmenusHaveTheirSizesAndTheTreeItsTotals)
{
    // These sizes count every line of a submenu, separators and disabled lines included.
    const QList<std::pair<QString, int>> sizes = {{"Wildcards", 13},
                                                  {"Anchors/Positional Assertions", 9},
                                                  {"Character Classes", 11},
                                                  {"POSIX Bracket Expressions", 14},
                                                  {"Special Characters", 12},
                                                  {"Repetition", 23},
                                                  {"Invisible/Arbitrary Characters", 12},
                                                  {"Groupings", 20},
                                                  {"Lookarounds", 4},
                                                  {"Conditionals", 12},
                                                  {"Unicode", 12},
                                                  {"Unicode Scripts && Properties", 9},
                                                  {"Miscellaneous", 1},
                                                  {"Modes", 17},
                                                  {"Mode Spans", 17},
                                                  {"Directives", 12},
                                                  {"Verbs", 8},
                                                  {"Subroutines", 15},
                                                  {"Callouts", 2}};
    for (const auto &[caption, size] : sizes) {
        const QMenu *submenu = M_InsertMenus::ChildMenu(search(), caption);
        ASSERT_TRUE(submenu) << caption.toStdString();
        EXPECT_EQ(submenu->actions().size(), size) << caption.toStdString();
    }

    // Counted without the ready-made scripts-and-properties submenu.
    int submenus = 0, items = 0, separators = 0, disabled = 0;
    QStringList disabledLines;
    // A std::function, since the lambda has to call itself by name; the counters are captured by
    // reference and add up over all levels.
    std::function<void(const QMenu *)> count = [&](const QMenu *menu) {
        for (const QAction *entry : menu->actions()) {
            EXPECT_TRUE(entry->shortcut().isEmpty()) << entry->text().toStdString();
            if (entry->menu()) {
                if (entry->text() == "Unicode Scripts && Properties")
                    continue;
                ++submenus;
                count(entry->menu());
            } else if (entry->isSeparator()) {
                ++separators;
            } else if (!entry->isEnabled()) {
                ++disabled;
                disabledLines << entry->text();
                EXPECT_TRUE(M_InsertMenus::InsertMenuTag(entry).isEmpty()) << entry->text().toStdString();
            } else {
                ++items;
                EXPECT_FALSE(M_InsertMenus::InsertMenuTag(entry).isEmpty()) << entry->text().toStdString();
            }
        }
    };
    count(search());
    // 18 is the root's 19 submenus without the skipped one. The sizes above, without the 9 for
    // Unicode Scripts && Properties, add up to 214. The root adds two separators and Advanced,
    // which makes 217 lines, the same as 183 items, 30 separators and 4 disabled lines.
    EXPECT_EQ(submenus, 18);
    EXPECT_EQ(items, 183);
    EXPECT_EQ(separators, 30);
    EXPECT_EQ(disabled, 4);
    // The walk enters a submenu where it meets it, so the lines inside Unicode, Modes and Mode
    // Spans come before the root's own Advanced.
    EXPECT_EQ(disabledLines, QStringList({"See menu below for script and property names",
                                          "Modes can be combined, as in (?xm-i)pattern(?i-xm)",
                                          "Modes can be combined, as in (?xm-i:pattern)", "Advanced"}));
    // Each of Unicode, Modes and Mode Spans ends with a separator and its disabled line.
    for (const char *caption : {"Unicode", "Modes", "Mode Spans"}) {
        const QList<QAction *> entries = M_InsertMenus::ChildMenu(search(), caption)->actions();
        EXPECT_TRUE(entries.value(entries.size() - 2)->isSeparator()) << caption;
        EXPECT_FALSE(entries.last()->isEnabled()) << caption;
    }
}

TEST_F(InsertMenusTest, EachCaptionShowsTheTokenItInsertsExceptTheListedOnes)
{
    // Caption token (the text before " [ ", "&&" shown as "&") -> tag, where the two differ.
    const QHash<QString, QString> exceptions = {
        {"[abc]", "[pattern]"},
        {"[^abc]", "[^pattern]"},
        {"\\Q pattern \\E", "\\Qpattern\\E"},
        {"(?|(pattern)|(pattern)|...)", "(?|(pattern)|(pattern))"},
        {"(?(if_group_number_or_name)then)", "(?(if)then)"},
        {"(?(if_group_number_or_name)then|else)", "(?(if)then|else)"},
    };
    int items = 0, excepted = 0, directives = 0;
    forEachItem(search(), [&](const QMenu *menu, const QAction *entry) {
        ++items;
        // A caption without " [ " is its own token as a whole, so "Arabic" stays as it is, while
        // "L&& [ Lu, Ll, or Lt ]" gives "L&&" and then "L&". The bracket in "[abc]" has no blanks
        // around it and does not cut.
        QString token = entry->text().section(QStringLiteral(" [ "), 0, 0);
        token.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QString tag = M_InsertMenus::InsertMenuTag(entry);
        // The prefix belongs to the tag alone: a caption token (*UCP) would need the tag
        // {^}(*UCP), which IntoSearch places in front of the whole pattern.
        if (menu->title() == "Directives") {
            ++directives;
            EXPECT_EQ(tag, "{^}" + token) << entry->text().toStdString();
        } else if (exceptions.contains(token)) {
            ++excepted;
            EXPECT_EQ(tag, exceptions.value(token)) << entry->text().toStdString();
        } else {
            EXPECT_EQ(tag, token) << entry->text().toStdString();
            // Only Directives put their token in front of the pattern.
            EXPECT_FALSE(tag.startsWith("{^}")) << entry->text().toStdString();
        }
    });
    // The 183 items counted without the scripts-and-properties submenu, its 102 scripts, and the
    // 38 property entries of its seven groups (7 + 4 + 4 + 8 + 5 + 4 + 6).
    EXPECT_EQ(items, 183 + 102 + 38);
    EXPECT_EQ(excepted, int(exceptions.size()));
    EXPECT_EQ(directives, 10);

    // Ampersands: one shown, one inserted.
    const QMenu *subroutines = M_InsertMenus::ChildMenu(search(), "Subroutines");
    EXPECT_EQ(M_InsertMenus::InsertMenuTag(subroutines->actions().value(1)), "(?&name)");
}

TEST_F(InsertMenusTest, TheUnicodeScriptsSubmenuHoldsTheScriptsAndTheProperties)
{
    const QMenu *top = M_InsertMenus::ChildMenu(search(), "Unicode Scripts && Properties");
    ASSERT_TRUE(top);
    EXPECT_EQ(captions(top), QStringList({"Scripts", "-", "Letter (L)", "Mark (M)", "Number (N)",
                                          "Punctuation (P)", "Symbol (S)", "Separator (Z)", "Other (C)"}));

    const QMenu *scripts = M_InsertMenus::ChildMenu(top, "Scripts");
    const QStringList names = captions(scripts);
    ASSERT_EQ(names.size(), 102);
    EXPECT_EQ(names.first(), "Arabic");
    EXPECT_EQ(names.last(), "Yi");
    // The list's own order, not sorted again.
    EXPECT_EQ(names.indexOf("Ol_Chiki"), names.indexOf("Old_Turkic") + 1);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 102);
    for (const QAction *entry : scripts->actions()) {
        EXPECT_EQ(M_InsertMenus::InsertMenuTag(entry), entry->text());
        EXPECT_FALSE(entry->text().contains(' ')) << entry->text().toStdString();
    }

    // One size per property group, from Letter to Other. The groups start at position 2, after
    // Scripts and the separator, so g = 0 reads Letter with its 7 entries.
    const QList<int> groupSizes = {7, 4, 4, 8, 5, 4, 6};
    for (int g = 0; g < groupSizes.size(); ++g)
        EXPECT_EQ(top->actions().at(g + 2)->menu()->actions().size(), groupSizes[g]) << g;
    const QList<QAction *> letters = top->actions().at(2)->menu()->actions();
    EXPECT_EQ(letters.first()->text(), "L [ Letter ]");
    EXPECT_EQ(letters.at(1)->text(), "Ll [ Lower case letter ]");
    EXPECT_EQ(letters.last()->text(), "L&& [ Lu, Ll, or Lt ]");
    EXPECT_EQ(M_InsertMenus::InsertMenuTag(letters.last()), "L&");
    EXPECT_EQ(M_InsertMenus::InsertMenuTag(letters.at(1)), "Ll");
}

TEST_F(InsertMenusTest, TheReplaceRootListsItsTokensAndAnEmptySubexpressions)
{
    ASSERT_TRUE(replace());
    EXPECT_EQ(replace()->title(), "Insert Into Replace");
    EXPECT_TRUE(replace()->parent() == nullptr);
    // Pairs of what is shown and what is inserted. The separator and the submenu have no tag, so
    // an empty one is expected for them.
    const QList<std::pair<QString, QString>> expected = {
        {"$&& [ complete match ]", "$&"},
        {"$` [ string before first match ]", "$`"},
        {"$' [ string after match ]", "$'"},
        {"\\xnn [ hex character nn ]", "\\xnn"},
        {"\\nnn [ octal character nnn ]", "\\nnn"},
        {"\\cX [ control character X ]", "\\cX"},
        {"\\\\ [ backslash ]", "\\\\"},
        {"-", ""},
        {"Subexpressions", ""},
    };
    const QList<QAction *> entries = replace()->actions();
    ASSERT_EQ(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(shown(entries[i]), expected[i].first) << i;
        EXPECT_EQ(M_InsertMenus::InsertMenuTag(entries[i]), expected[i].second) << i;
    }
    // True of a freshly built tree: filling the submenu puts entries here, even for zero groups,
    // and the tree is shared by the suite.
    EXPECT_TRUE(entries.last()->menu()->actions().isEmpty());
}

TEST_F(InsertMenusTest, SubexpressionsShowTheGroupsOfTheLastFill)
{
    QMenu *sub = M_InsertMenus::ChildMenu(replace(), "Subexpressions");
    ASSERT_TRUE(sub);
    // Caption, tag and state in one string: "$2 'year'|$2" for an entry with a name, and two bars
    // in a row where the tag is empty.
    const auto rows = [sub] {
        QStringList list;
        for (const QAction *entry : sub->actions())
            list << entry->text() + "|" + M_InsertMenus::InsertMenuTag(entry) +
                        (entry->isEnabled() ? "" : "|off");
        return list;
    };

    // Fewer names than groups: the missing ones give no name.
    M_InsertMenus::FillSubexpressionsMenu(replace(), 3, {"", "", "'year'"});
    // The name at index n belongs to group n, and index 0 is not shown. With three names for three
    // groups, 'year' at index 2 goes to $2 and group 3 has no name.
    EXPECT_EQ(rows(), QStringList({"$1|$1", "$2 'year'|$2", "$3|$3"}));
    M_InsertMenus::FillSubexpressionsMenu(replace(), 1, {"", "'mo" + QString::fromUcs4(U"\U0001F600") + "'"});
    EXPECT_EQ(rows(), QStringList({"$1 'mo" + QString::fromUcs4(U"\U0001F600") + "'|$1"}));
    M_InsertMenus::FillSubexpressionsMenu(replace(), 0, {});
    EXPECT_EQ(rows(), QStringList({"No subexpressions||off"}));
    // The old entries are deleted, not only taken out (the submenu's own title action stays).
    QList<QAction *> children = sub->findChildren<QAction *>(Qt::FindDirectChildrenOnly);
    children.removeAll(sub->menuAction());
    EXPECT_EQ(children.size(), 1);

    // Without a Subexpressions submenu there is nothing to fill; a null menu and the search root,
    // which has no such entry, both end in the exception.
    EXPECT_THROW(M_InsertMenus::FillSubexpressionsMenu(nullptr, 2, {}), NilObjectException);
    EXPECT_THROW(M_InsertMenus::FillSubexpressionsMenu(search(), 2, {}), NilObjectException);
}

TEST_F(InsertMenusTest, RebuildingReplacesTheTreeHeldBefore)
{
    // The pointer turns null when the old menu is deleted; comparing addresses would prove
    // nothing, as the new menu may get the same one.
    const QPointer<QMenu> before = search();
    M_InsertMenus::BuildInsertIntoSearchMenu();
    EXPECT_TRUE(before.isNull());
    ASSERT_TRUE(search());
    EXPECT_EQ(search()->actions().size(), 22);
}

} // namespace
