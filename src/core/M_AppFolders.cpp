#include "core/M_AppFolders.h"

#include "core/M_Zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace M_AppFolders
{

QStringList gTemporaryItems;

namespace
{

// A broken link does not "exist", yet it is there to be deleted.
bool isThere(const QFileInfo &info)
{
    return info.isSymLink() || info.exists();
}

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && !info.isSymLink();
}

// Creates the folder when nothing is there; true when a folder is there now.
QString ensureChildFolder(const QString &parent, const QString &name)
{
    const QString child = QDir(parent).filePath(name);
    if (!QFileInfo(child).exists())
        QDir(parent).mkdir(name);
    return QFileInfo(child).isDir() ? child : QString();
}

} // namespace

void Init()
{
    gTemporaryItems.clear();
}

QString NewTemporaryFolder()
{
    // A random, owner-only name: a predictable shared name could be planted by another user.
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("Pattwick_XXXXXX")));
    if (!dir.isValid())
        return QString();
    dir.setAutoRemove(false);
    gTemporaryItems.append(dir.path());
    return dir.path();
}

QString TemporaryFolder()
{
    QStringList &items = gTemporaryItems;
    while (!items.isEmpty()) {
        if (isFolder(items.last()))
            return items.last();
        items.removeLast();
    }
    return NewTemporaryFolder();
}

void DeleteTemporaryItems()
{
    QStringList &items = gTemporaryItems;
    while (!items.isEmpty()) {
        const QString item = items.takeLast();
        if (!item.isEmpty())
            DeleteRecursively(item);
    }
}

bool DeleteRecursively(const QString &item)
{
    if (item.isEmpty())
        return true;
    const QFileInfo info(item);
    if (!isThere(info))
        return true;
    if (info.isDir() && !info.isSymLink()) {
        // Each child is tried once: one that cannot be deleted is left, not retried for ever.
        QDirIterator children(item, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QStringList paths;
        while (children.hasNext())
            paths << children.next();
        for (const QString &child : paths)
            DeleteRecursively(child);
        QDir().rmdir(item);
    } else {
        QFile::remove(item);
    }
    return !isThere(QFileInfo(item));
}

QString ApplicationDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A new account may not have its data folder yet.
    if (data.isEmpty() || !QDir().mkpath(data))
        return QString();
    return ensureChildFolder(data, QStringLiteral("Pattwick"));
}

QString TemplatesFolder()
{
    const QString appData = ApplicationDataFolder();
    if (appData.isEmpty())
        return QString();
    return ensureChildFolder(appData, QStringLiteral("Templates"));
}

QString UnzipToSiblingFolder(const QString &archive)
{
    const QFileInfo info(archive);
    if (archive.isEmpty() || !info.isFile())
        return QString();
    const QString destination = info.absoluteFilePath() + QStringLiteral("_unzipped");
    // A new folder only: extracting into an existing one could follow links planted there.
    if (isThere(QFileInfo(destination)) || !QDir().mkdir(destination))
        return QString();
    if (!M_Zip::ExtractArchive(info.absoluteFilePath(), destination)) {
        DeleteRecursively(destination);
        return QString();
    }
    return destination;
}

} // namespace M_AppFolders
