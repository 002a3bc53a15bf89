/*
 * Prepares a name for use as menu text by two replacements on a copy.
 */
#include "menus/M_MenuCaptions.h"

namespace M_MenuCaptions
{

QString FromName(const QString &name)
{
    QString caption = name;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    caption.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return caption;
}

} // namespace M_MenuCaptions
