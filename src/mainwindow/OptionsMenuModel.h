#pragma once

#include <QList>
#include <QString>
#include <memory>

class QMenu;
class QWidget;

// The main window's options menu as plain data: seven option items (Index 0 to 6, names
// "mnuRegExOptions0".."6"), a separator, the Line End Type submenu (rows "mnuLineEndings0".."4"),
// a separator and three disabled note lines. The check marks are the window's option state. A
// QMenu is made from the model each time it pops up; a choice is applied to the model by name,
// so a mark is changed once, by the window, never also by Qt's checkable action.
class OptionsMenuModel
{
public:
    struct Item {
        QString Name; // empty for separators and note lines
        QString Text; // the caption; "-" for a separator
        QString Tag;  // the option's plain name; empty where there is none
        int Index = -1;
        bool Checked = false;
        bool Enabled = true;
        QList<Item> Items; // the rows of a submenu
        bool IsSeparator() const { return Text == QLatin1String("-"); }
    };

    // The menu as a new window builds it: nothing checked, everything but the notes enabled.
    OptionsMenuModel();

    QList<Item> &Entries() { return mEntries; }
    const QList<Item> &Entries() const { return mEntries; }
    // The option item with that index (0 to 6), or nullptr.
    Item *OptionItem(int index);
    const Item *OptionItem(int index) const;
    // The Line End Type submenu.
    Item &LineEndingsMenu();
    const Item &LineEndingsMenu() const;
    // The entry of that name anywhere in the menu, or nullptr.
    Item *Find(const QString &name);

    // The five row captions of the Line End Type submenu.
    static QStringList LineEndCaptions();

    // A pop-up menu showing the model: every named entry is a checkable action named like it.
    std::unique_ptr<QMenu> CreateMenu(QWidget *parent = nullptr) const;

private:
    QList<Item> mEntries;
};
