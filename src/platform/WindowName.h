#pragma once

#include <QString>

class QWidget;

// A window's name and its title. The title carries Qt's "[*]" placeholder, which Qt shows as "*"
// while the window is modified (setWindowModified) and drops otherwise, so windowTitle() is not
// the name: read the name with Of.
namespace WindowName
{

// Titles the window with the name and the changed mark's placeholder. A "[*]" in the name is
// shown as written.
void Set(QWidget *window, const QString &name);
// The window's title as shown while the window is unmodified: the name given to Set, or the
// whole title of a window titled otherwise.
QString Of(const QWidget *window);

} // namespace WindowName
