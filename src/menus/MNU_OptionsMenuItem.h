#pragma once

#include "menus/MenuItemModel.h"

// An option entry of a window's options menu: the seven option items, the Line End Type submenu
// and its rows. The separators and the note lines are plain entries, so a reader (the document
// writer) tells options from decoration by this type.
class MNU_OptionsMenuItem : public MenuItemModel
{
public:
    using MenuItemModel::MenuItemModel;
    bool IsCheckable() const override { return true; }
};
