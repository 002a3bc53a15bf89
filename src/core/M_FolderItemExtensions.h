#pragma once

#include <QString>
#include <QStringList>

// Operations on files and folders, each given as its path ("" stands for none).
namespace M_FolderItemExtensions
{

// The text after the last "." of the file's name; "" when there is no ".", when the only "." is
// the first character (".profile"), or when that text holds a blank. Throws NilObjectException
// for "".
QString Extension(const QString &file);
// The name without its extension and the dot before it; the whole name when Extension is "".
QString NameWithoutExtension(const QString &file);
// The entries of an existing folder, unsorted, as the file system lists them: all of them, or
// only those that are not hidden. Empty for "", a missing item or a plain file.
QStringList Children(const QString &folder, bool all);
// Removes an existing file so that a new one can take its name: to the trash when possible, else
// deleted. True when nothing is left at that place (also for "" and a missing file).
bool MoveToTrashOrDelete(const QString &file);
// The top-most folder above the item ("" for "").
QString VolumeRoot(const QString &item);

} // namespace M_FolderItemExtensions
