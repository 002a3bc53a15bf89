#include "platform/Fonts.h"

#include <QFontDatabase>

namespace Fonts
{

const QStringList &InstalledFamilies()
{
    static const QStringList families = QFontDatabase::families();
    return families;
}

bool IsInstalled(const QString &name)
{
    if (name.isEmpty())
        return false;
    return InstalledFamilies().contains(name, Qt::CaseInsensitive);
}

} // namespace Fonts
