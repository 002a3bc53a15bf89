/*
 * Hands a template entry's file to one opener shared by all entries; until SetOpener supplies it,
 * triggering an entry opens nothing.
 */
#include "menus/MNU_TemplateItem.h"

#include <QFileInfo>
#include <QMenu>

namespace
{
MNU_TemplateItem::Opener &opener()
{
    static MNU_TemplateItem::Opener o;
    return o;
}
} // namespace

MNU_TemplateItem::MNU_TemplateItem(QObject *parent) : QAction(parent) {}

bool MNU_TemplateItem::Event_Action()
{
    if (!mFile.isEmpty() && QFileInfo::exists(mFile) && opener())
        opener()(mFile);
    return true;
}

void MNU_TemplateItem::Event_EnableMenu()
{
    const bool hasFile = !mFile.isEmpty() && QFileInfo::exists(mFile);
    // A folder without templates still passes, since its submenu holds the "No Items" entry.
    setEnabled(hasFile || (menu() && !menu()->actions().isEmpty()));
}

void MNU_TemplateItem::SetOpener(Opener o)
{
    opener() = std::move(o);
}
