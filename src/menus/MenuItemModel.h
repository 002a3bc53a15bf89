#pragma once

#include <QString>
#include <memory>
#include <vector>

class QMenu;
class QWidget;

// A menu entry as plain data, for menus a window builds for itself and pops up: a name, a
// caption, a tag, an index, a check mark, an enabled state and the entries below it. The entries
// are the state; a QMenu is made from them each time the menu shows (CreateMenu), and the window
// applies a choice to the model by the chosen action's name, so the mark Qt flips on a checkable
// action before `triggered` is never counted as well.
//
// Entries are owned by their parent entry and never copied or moved, so a WeakRef to one stays
// valid for exactly as long as the entry lives.
class MenuItemModel
{
public:
    explicit MenuItemModel(const QString &caption = {}, const QString &tag = {});
    virtual ~MenuItemModel();
    MenuItemModel(const MenuItemModel &) = delete;
    MenuItemModel &operator=(const MenuItemModel &) = delete;

    // A separator line. Only this makes one: a caption of "-" is an ordinary entry.
    static std::unique_ptr<MenuItemModel> NewSeparator();

    QString Name;
    QString Text;
    QString Tag;
    // -1 unless set: outside every range an entry's index is read for.
    int Index = -1;
    bool Checked = false;
    bool Enabled = true;

    bool IsSeparator() const { return mSeparator; }
    // Whether the entry shows a check mark (the option entries do); plain entries do not.
    virtual bool IsCheckable() const { return false; }

    int Count() const { return int(mItems.size()); }
    // The entry at that position; OutOfBoundsException outside 0 to Count() - 1.
    MenuItemModel *Item(int position) const;
    // Appends and owns the entry; returns it.
    MenuItemModel *Append(std::unique_ptr<MenuItemModel> item);
    // The entry of that name (ignoring case) here or anywhere below; nullptr for "" or none.
    MenuItemModel *Find(const QString &name) const;

    // A weak reference to an entry: Value() is nullptr once the entry is gone.
    class WeakRef
    {
    public:
        WeakRef() = default;
        explicit WeakRef(const MenuItemModel *item);
        MenuItemModel *Value() const;

    private:
        MenuItemModel *mItem = nullptr;
        std::weak_ptr<const char> mAlive;
    };

    // A pop-up menu showing the entries below this one: separators as separators, an entry with
    // entries below it as a submenu, every other entry as an action named like it (checkable
    // when the entry is).
    std::unique_ptr<QMenu> CreateMenu(QWidget *parent = nullptr) const;

private:
    bool mSeparator = false;
    std::vector<std::unique_ptr<MenuItemModel>> mItems;
    std::shared_ptr<const char> mAlive;
};
