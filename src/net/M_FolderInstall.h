#pragma once

#include <QString>

// Puts a folder in place of another without ever losing the old one: the new copy is staged
// beside the target (so the final steps are renames within one file system, wherever the source
// lies), the old item is set aside and removed only once the new one is in place.
namespace M_FolderInstall
{

// Copies the folder source into the folder destination under name, replacing an item of that name
// (a folder, a file or a link; a link is replaced itself, never followed). Links inside source are
// refused. False when anything fails, with the reason (the system's, where it gave one) in reason;
// the destination is then as it was.
bool ReplaceFolder(const QString &source, const QString &destination, const QString &name,
                   QString *reason = nullptr);

} // namespace M_FolderInstall
