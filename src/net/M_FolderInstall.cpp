#include "net/M_FolderInstall.h"

#include "core/M_AppFolders.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace M_FolderInstall
{
namespace
{

// A broken link does not "exist", yet it is there.
bool isThere(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

bool isRealFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// A hidden name beside the target that nothing uses yet.
QString freshName(const QString &destination, const QString &name, const char *kind)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            QDir(destination)
                .filePath(QStringLiteral(".%1.%2-%3")
                              .arg(name, QLatin1String(kind))
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!isThere(candidate))
            return candidate;
    }
    return QString();
}

// Copies the contents of the folder from into the existing folder to. Only plain files and
// folders are copied; a link or anything else stops the copy.
bool copyContents(const QString &from, const QString &to)
{
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink())
            return false;
        if (entry.isDir()) {
            if (!QDir().mkdir(target) || !copyContents(entry.filePath(), target))
                return false;
        } else if (entry.isFile()) {
            if (!QFile::copy(entry.filePath(), target))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool ReplaceFolder(const QString &source, const QString &destination, const QString &name)
{
    if (!isRealFolder(source) || !QFileInfo(destination).isDir() || name.isEmpty())
        return false;

    const QString staged = freshName(destination, name, "new");
    if (staged.isEmpty() || !QDir().mkdir(staged))
        return false;
    if (!copyContents(source, staged)) {
        M_AppFolders::DeleteRecursively(staged);
        return false;
    }

    const QString target = QDir(destination).filePath(name);
    QString setAside;
    if (isThere(target)) {
        setAside = freshName(destination, name, "old");
        if (setAside.isEmpty() || !QDir().rename(target, setAside)) {
            M_AppFolders::DeleteRecursively(staged);
            return false;
        }
    }
    if (!QDir().rename(staged, target)) {
        if (!setAside.isEmpty() && !QDir().rename(setAside, target))
            qWarning().noquote() << "The earlier copy was kept as" << setAside;
        M_AppFolders::DeleteRecursively(staged);
        return false;
    }
    if (!setAside.isEmpty() && !M_AppFolders::DeleteRecursively(setAside))
        qWarning().noquote() << "Could not remove all of" << setAside;
    return true;
}

} // namespace M_FolderInstall
