/*
 * Judges darkness by the palette's window colour, on a lightness scale of 0 to 255 split at 128;
 * without a GUI application the answer is false.
 */
#include "platform/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace Appearance {

bool isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

bool isDarkMode()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return isDarkPalette(QGuiApplication::palette());
}

} // namespace Appearance
