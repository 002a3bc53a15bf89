/*
 * Works on paths as plain strings and asks the file system only where an answer depends on it. The
 * name functions look at the last path component alone, so the file need not exist. Children and
 * MoveToTrashOrDelete check the disk first and treat a missing item as nothing to do.
 */
#include "core/M_FolderItemExtensions.h"

#include "platform/RuntimeException.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace M_FolderItemExtensions
{
namespace
{

QString nameOf(const QString &file)
{
    if (file.isEmpty())
        throw NilObjectException(QStringLiteral("The file is nil."));
    return QFileInfo(file).fileName();
}

bool isThere(const QString &path)
{
    // exists() follows links, so a dangling link needs its own test: it still occupies the name.
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

} // namespace

QString Extension(const QString &file)
{
    const QString name = nameOf(file);
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    if (lastDot < 0)
        return QString();
    if (lastDot == 0 && name.count(QLatin1Char('.')) == 1)
        return QString();
    // A name ending in a dot yields "" here, so NameWithoutExtension keeps that dot.
    const QString after = name.mid(lastDot + 1);
    return after.contains(QLatin1Char(' ')) ? QString() : after;
}

QString NameWithoutExtension(const QString &file)
{
    const QString name = nameOf(file);
    const QString extension = Extension(file);
    if (extension.isEmpty())
        return name;
    // "a.tar.gz" has 8 characters and the extension "gz", so 8 - 2 - 1 = 5 are kept: "a.tar".
    return name.left(name.size() - extension.size() - 1);
}

QStringList Children(const QString &folder, bool all)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot;
    if (all)
        filters |= QDir::Hidden | QDir::System;
    QStringList children;
    QDirIterator it(folder, filters);
    while (it.hasNext())
        children << it.next();
    return children;
}

bool MoveToTrashOrDelete(const QString &file)
{
    if (file.isEmpty() || !isThere(file))
        return true;
    // Qt picks the user's trash or the trash of the file's own volume.
    QFile::moveToTrash(file);
    // Runs only if the trash left the item in place. QFile::remove does not delete folders, so a
    // folder that cannot be trashed ends in false.
    for (int attempt = 0; attempt < 2 && isThere(file); ++attempt)
        QFile::remove(file);
    return !isThere(file);
}

QString VolumeRoot(const QString &item)
{
    if (item.isEmpty())
        return QString();
    // Up the parent links by name, so that a path that does not exist yet has a root too.
    QString path = QFileInfo(item).absoluteFilePath();
    // A root is its own parent, which ends the climb: "/a/b", "/a", "/".
    for (QString parent = QFileInfo(path).absolutePath(); parent != path;
         parent = QFileInfo(path).absolutePath())
        path = parent;
    return path;
}

} // namespace M_FolderItemExtensions
