/*
 * Fills the menu once, in the constructor, in an order the lookup depends on. The options go in
 * first, so an option's Index is also its position and OptionItem can fetch it by position. The
 * line-end submenu is handed over like the other entries, with a raw pointer kept for direct
 * access.
 */
#include "menus/MNU_OptionsMenu.h"

#include "menus/MNU_OptionsMenuItem.h"

MNU_OptionsMenu::MNU_OptionsMenu(const QString &caption, const QString &tag) : MenuItemModel(caption, tag)
{
    struct Option {
        const char *caption;
        const char *tag;
    };
    static const Option options[] = {
        {"Case Sensitive [ mode (?-&i) ]", "Case Sensitive"},
        {"Dot Matches Newline [ mode (?&s) ]", "Dot Matches Newline"},
        {"Greedy [ mode (?-&U) ]", "Greedy"},
        {"&Allow Empty Matches", "Allow Empty Matches"},
        {"String Begin Is Line &Begin", "String Begin Is Line Begin"},
        {"String End Is Line &End", "String End Is Line End"},
        {"Treat Target As One Line [ mode (?-&m) ]", "Treat Target As One Line"},
    };
    // This count must match the table and the upper bound in OptionItem; another option would also
    // move the submenu down one position.
    for (int i = 0; i < 7; ++i) {
        auto item = std::make_unique<MNU_OptionsMenuItem>(QString::fromLatin1(options[i].caption),
                                                          QString::fromLatin1(options[i].tag));
        item->Index = i;
        item->Name = QStringLiteral("mnuRegExOptions") + QString::number(i);
        Append(std::move(item));
    }
    Append(NewSeparator());
    auto lineEndings = std::make_unique<MNU_LineEndingsMenu>(QStringLiteral("&Line End Type"));
    lineEndings->SetParentMenu(this);
    // Taken before the move below, which leaves lineEndings null.
    mLineEndingsMenu = lineEndings.get();
    Append(std::move(lineEndings));
    Append(NewSeparator());
    for (const char *note : {"Note:", "Options will be disabled if they are",
                             "specified as modes at the start of the pattern"}) {
        auto line = std::make_unique<MenuItemModel>(QString::fromLatin1(note));
        line->Enabled = false;
        Append(std::move(line));
    }
}

MNU_OptionsMenuItem *MNU_OptionsMenu::OptionItem(int index) const
{
    if (index < 0 || index > 6)
        return nullptr;
    // The unchecked cast holds only while positions 0 to 6 are the entries appended first;
    // position 7 is already a separator.
    return static_cast<MNU_OptionsMenuItem *>(Item(index));
}
