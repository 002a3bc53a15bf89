#include "widgets/FontMenu_HVN.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
const QStringList &installedFamilies()
{
    // The font list does not change while the program runs; reading it is slow.
    static const QStringList families = QFontDatabase::families();
    return families;
}
} // namespace

bool FontMenu_HVN::FontAvailable(const QString &name)
{
    if (name.isEmpty())
        return false;
    return installedFamilies().contains(name, Qt::CaseInsensitive);
}
