/*
 * Merges Qt's foundry-marked family names into one entry per family and looks names up in both the
 * merged and the raw list, each built on first use.
 */
#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QSet>

namespace Fonts
{
namespace
{

const QStringList &qtFamilies()
{
    static const QStringList families = QFontDatabase::families();
    return families;
}

} // namespace

QString WithoutFoundry(const QString &name)
{
    if (!name.endsWith(QLatin1Char(']')))
        return name;
    const qsizetype open = name.lastIndexOf(QLatin1String(" ["));
    // A name that starts with " [" gives 0 here and is returned whole, so stripping does not leave
    // an empty string.
    return open > 0 ? name.left(open) : name;
}

QStringList FamiliesByName(const QStringList &qtFamilies)
{
    QHash<QString, int> entries;
    for (const QString &name : qtFamilies)
        ++entries[WithoutFoundry(name)];
    QStringList families;
    QSet<QString> listed;
    for (const QString &name : qtFamilies) {
        const QString family = WithoutFoundry(name);
        // "C059 [UKWN]" and "C059 [urw]" count 2 under "C059", which is listed once; a lone "C059
        // [urw]" keeps its brackets.
        const QString &shown = entries.value(family) > 1 ? family : name;
        if (!listed.contains(shown)) {
            listed.insert(shown);
            families << shown;
        }
    }
    return families;
}

const QStringList &InstalledFamilies()
{
    static const QStringList families = FamiliesByName(qtFamilies());
    return families;
}

bool IsInstalled(const QString &name)
{
    if (name.isEmpty())
        return false;
    return InstalledFamilies().contains(name, Qt::CaseInsensitive) || qtFamilies().contains(name, Qt::CaseInsensitive);
}

} // namespace Fonts
