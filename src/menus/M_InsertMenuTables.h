#pragma once

#include <span>

// The rows of the Insert Into Search and Insert Into Replace menus as plain data: what each entry
// shows and the text it inserts. M_InsertMenus turns them into menus.
namespace M_InsertMenuTables
{

// One entry of a submenu. A separator has the caption "-" and no tag; a disabled line has a
// caption, no tag and enabled off; every other row inserts its tag. Captions follow the menu
// rule for ampersands ("&&" shows one), tags hold the text exactly as inserted.
struct Row {
    const char *caption;
    const char *tag = nullptr;
    bool enabled = true;
};

// One entry of a menu's root.
struct Entry {
    enum class Kind {
        Submenu,        // caption and its rows
        Item,           // caption and the tag it inserts
        Separator,      // "-"
        Disabled,       // a disabled line
        UnicodeScripts, // the submenu of script names and property codes, built from two lists
    };
    Kind kind;
    const char *caption = nullptr;
    const char *tag = nullptr;
    std::span<const Row> rows = {};
};

// The root captions.
inline constexpr const char *kSearchRootCaption = "Insert Into Search";
inline constexpr const char *kReplaceRootCaption = "Insert Into Replace";
// The replace root's submenu that the pressed window fills with its capture groups.
inline constexpr const char *kSubexpressionsCaption = "Subexpressions";

// The root entries of Insert Into Search, in menu order.
std::span<const Entry> SearchRoot();
// The root entries of Insert Into Replace, in menu order ("Subexpressions" is built empty).
std::span<const Entry> ReplaceRoot();

// The script names the engine accepts in \p{...}, separated by ", ", in menu order.
const char *ScriptList();
// The general-category properties: one line per property (code, a run of blanks, description),
// lines separated by CR and groups by an empty line; each group's first line names its submenu.
const char *PropertyList();

} // namespace M_InsertMenuTables
