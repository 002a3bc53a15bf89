#pragma once

#include <QString>

// Menu captions made from names (file names, window titles, template and group names).
namespace M_MenuCaptions
{

// The name as a caption that shows it as it is: every "&" doubled, so none of its letters turns
// into an access key, and a tab (which would start the shortcut column) shown as a blank. A name
// of "-" stays an ordinary caption; only a separator entry draws a line.
QString FromName(const QString &name);

} // namespace M_MenuCaptions
