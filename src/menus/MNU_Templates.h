#pragma once

#include <QMenu>

// The Templates menu: its two fixed items, then the entries of the templates folder.
class MNU_Templates : public QMenu
{
    Q_OBJECT
public:
    explicit MNU_Templates(QWidget *parent = nullptr);

    // Runs at every menu update. The refill from the templates folder hooks in here; until then
    // the menu keeps its fixed items only.
    virtual void Event_EnableMenu();
    // Disables every item of the menu and everything below it, the fixed items included.
    virtual void DisableItems();
    // Does what Event_EnableMenu does.
    virtual void EnableItems();
};
