#pragma once

#include <QString>
#include <QStringList>

// The fonts installed on the system, read once (the list does not change while the program
// runs, and reading it is slow).
namespace Fonts
{

// The installed font families, in the system's order.
const QStringList &InstalledFamilies();
// True when an installed family has this name (letter case ignored); "" matches none.
bool IsInstalled(const QString &name);

} // namespace Fonts
