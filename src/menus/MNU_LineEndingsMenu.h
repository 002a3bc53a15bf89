#pragma once

#include "menus/MNU_OptionsMenuItem.h"

#include <QStringList>

// The Line End Type submenu of the options menu: five rows named "mnuLineEndings0".."4" whose
// Index is the line-end type (0 any line ending, 1 the platform's, 2 CR, 3 CR LF, 4 LF). The
// preferences window builds one on its own for the captions of its default line-end popup.
class MNU_LineEndingsMenu : public MNU_OptionsMenuItem
{
public:
    explicit MNU_LineEndingsMenu(const QString &caption = {}, const QString &tag = {});

    // The five row captions in row order.
    QStringList CaptionsArray;

    // The menu that holds this submenu, held weakly; nullptr when none was set or it is gone.
    MenuItemModel *ParentMenu() const { return zParentMenuRef.Value(); }
    void SetParentMenu(const MenuItemModel *menu) { zParentMenuRef = WeakRef(menu); }

    // The row captions for a platform's end-of-line text; row 1 names it ("linefeed", "return",
    // "cr+lf" or "unknown").
    static QStringList Captions(const QString &platformEndOfLine);
    // A stored line-end type as the window uses it: 0 to 4 as they are, anything else 0.
    static int ValidLineEndType(qint64 type);
    // Checks the row of that type alone (a type outside 0 to 4 counts as 0); returns the type.
    int CheckRow(qint64 type);

private:
    WeakRef zParentMenuRef;
};
