/*
 * Builds and searches a tree of menu entries and turns it into a fresh QMenu. Each entry owns its
 * children through unique_ptr, so pointers from Item, Append and Find survive later appends and
 * end with the entry. CreateMenu walks the tree through addEntries, and object names carry an
 * entry's identity into the QMenu.
 */
#include "menus/MenuItemModel.h"

#include "platform/RuntimeException.h"

#include <QMenu>

namespace
{

void addEntries(QMenu *menu, const MenuItemModel &parent)
{
    for (int i = 0; i < parent.Count(); ++i) {
        const MenuItemModel *item = parent.Item(i);
        if (item->IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu *sub = menu->addMenu(item->Text);
            sub->setObjectName(item->Name);
            // The parent menu lists the submenu as this action, so the name and the enabled state
            // are set on it too.
            sub->menuAction()->setObjectName(item->Name);
            sub->menuAction()->setEnabled(item->Enabled);
            addEntries(sub, *item);
            continue;
        }
        QAction *action = menu->addAction(item->Text);
        action->setObjectName(item->Name);
        action->setEnabled(item->Enabled);
        if (item->IsCheckable()) {
            action->setCheckable(true);
            action->setChecked(item->Checked);
        }
    }
}

} // namespace

MenuItemModel::MenuItemModel(const QString &caption, const QString &tag)
    : Text(caption), Tag(tag), mAlive(std::make_shared<const char>('\0'))
{
}

MenuItemModel::~MenuItemModel() = default;

std::unique_ptr<MenuItemModel> MenuItemModel::NewSeparator()
{
    auto item = std::make_unique<MenuItemModel>(QStringLiteral("-"));
    item->mSeparator = true;
    return item;
}

MenuItemModel *MenuItemModel::Item(int position) const
{
    if (position < 0 || position >= Count())
        throw OutOfBoundsException(QStringLiteral("No menu entry at position %1").arg(position));
    return mItems[size_t(position)].get();
}

MenuItemModel *MenuItemModel::Append(std::unique_ptr<MenuItemModel> item)
{
    mItems.push_back(std::move(item));
    return mItems.back().get();
}

MenuItemModel *MenuItemModel::Find(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    // Depth first: an entry is tested before its children, and its subtree before its next
    // sibling, so the first match in menu order wins when names repeat.
    for (const auto &item : mItems) {
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
        if (MenuItemModel *below = item->Find(name))
            return below;
    }
    return nullptr;
}

// Watches the entry's mAlive token, which expires with the entry. A null item leaves the token
// empty, which also counts as expired.
MenuItemModel::WeakRef::WeakRef(const MenuItemModel *item)
    : mItem(const_cast<MenuItemModel *>(item)), mAlive(item ? item->mAlive : nullptr)
{
}

MenuItemModel *MenuItemModel::WeakRef::Value() const
{
    return mAlive.expired() ? nullptr : mItem;
}

std::unique_ptr<QMenu> MenuItemModel::CreateMenu(QWidget *parent) const
{
    auto menu = std::make_unique<QMenu>(parent);
    addEntries(menu.get(), *this);
    return menu;
}
