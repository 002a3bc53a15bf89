#pragma once

#include <QString>

class FontMenu_HVN
{
public:
    // True when an installed font family has this name (letter case ignored); "" matches none.
    static bool FontAvailable(const QString &name);
};
