#pragma once

#include <QString>
#include <QStringList>

// The fonts installed on the system, read once (the list does not change while the program
// runs, and reading it is slow).
namespace Fonts
{

// The installed font families by name, each once, in the system's order.
const QStringList &InstalledFamilies();
// True when an installed family has this name (letter case ignored), or Qt's name for one of its
// foundries ("C059 [urw]"); "" matches none.
bool IsInstalled(const QString &name);

// Qt names a family that several foundries hold once per foundry, with the foundry in brackets
// ("C059 [UKWN]", "C059 [urw]"): the list with each family once, by its name. A name in brackets
// that only one entry has is a family's own name and stays.
QStringList FamiliesByName(const QStringList &qtFamilies);
// The family of a name Qt gives with a foundry ("C059 [urw]": "C059"); the name itself otherwise.
QString WithoutFoundry(const QString &name);

} // namespace Fonts
