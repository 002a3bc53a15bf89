#pragma once

#include "menus/MNU_LineEndingsMenu.h"
#include "menus/MenuItemModel.h"

class MNU_OptionsMenuItem;

// A document window's options menu, which its Options button pops up. 13 entries: the option
// items "mnuRegExOptions0".."6" (Index 0 Case Sensitive, 1 Dot Matches Newline, 2 Greedy, 3 Allow
// Empty Matches, 4 String Begin Is Line Begin, 5 String End Is Line End, 6 Treat Target As One
// Line; Tag the plain name), a separator, the Line End Type submenu, a separator and three
// disabled note lines. A new menu has no check marks; the window's check marks are its options.
class MNU_OptionsMenu : public MenuItemModel
{
public:
    explicit MNU_OptionsMenu(const QString &caption = {}, const QString &tag = {});

    // The Line End Type submenu: the same entry as the one at position 8.
    MNU_LineEndingsMenu *LineEndingsMenu() const { return mLineEndingsMenu; }
    // The option item of that index (0 to 6); nullptr for any other index.
    MNU_OptionsMenuItem *OptionItem(int index) const;

private:
    MNU_LineEndingsMenu *mLineEndingsMenu = nullptr;
};
