#include "menus/MNU_Templates.h"

namespace
{
void changeItemEnabled(QAction *item, bool enabled)
{
    if (QMenu *sub = item->menu())
        for (QAction *child : sub->actions())
            changeItemEnabled(child, enabled);
    item->setEnabled(enabled);
}
} // namespace

MNU_Templates::MNU_Templates(QWidget *parent) : QMenu(parent) {}

void MNU_Templates::Event_EnableMenu() {}

void MNU_Templates::DisableItems()
{
    for (QAction *item : actions())
        changeItemEnabled(item, false);
}

void MNU_Templates::EnableItems()
{
    Event_EnableMenu();
}
