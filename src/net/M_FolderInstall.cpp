/*
 * Replaces a folder in stages: the source is copied into a hidden staging folder inside the
 * destination, an item already at the target is renamed to a hidden name, and the staging folder
 * is renamed to the target. The helpers throw, replace undoes what it started, and ReplaceFolder
 * turns a caught RuntimeException into false with a reason. The order matters: the target is not
 * touched until the copy is complete.
 */
#include "net/M_FolderInstall.h"

#include "core/AtomicFileWriter.h"
#include "core/M_AppFolders.h"
#include "core/M_Escaping.h"
#include "platform/RuntimeException.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    // isDir() follows links, so a link to a folder needs the second test to be turned down.
    return info.isDir() && !info.isSymLink();
}

QString quoted(const QString &path)
{
    return M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path));
}

// The error number comes in as an argument because the string work for the message could change
// errno.
[[noreturn]] void failWithErrno(const QString &what, const QString &path, int error)
{
    throw IOException(QStringLiteral("Could not %1 %2: %3")
                          .arg(what, quoted(path), QString::fromLocal8Bit(std::strerror(error))),
                      error);
}

void makeFolder(const QString &path)
{
    // mkdir fails when the path exists, so an existing folder is never taken over.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        failWithErrno(QStringLiteral("create the folder"), path, errno);
}

void rename(const QString &from, const QString &to)
{
    // The leading :: picks the C library call; without it the name would resolve to this wrapper.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failWithErrno(QStringLiteral("rename"), from, errno);
}

// A hidden name beside the target that nothing uses yet.
QString freshName(const QString &destination, const QString &name, const char *kind)
{
    // The suffix is a random 32-bit number as eight hex digits: name "A", kind "new" and 42 give
    // ".A.new-0000002a". A taken name leads to another try, up to 100.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            QDir(destination)
                .filePath(QStringLiteral(".%1.%2-%3")
                              .arg(name, QLatin1String(kind))
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!isThere(candidate))
            return candidate;
    }
    throw IOException(QStringLiteral("Could not find a free name in %1.").arg(quoted(destination)));
}

// Through the file writer, so a full disk is named as the system names it.
void copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Could not read %1: %2").arg(quoted(from), in.errorString()));
    AtomicFileWriter out(to);
    char buffer[64 * 1024];
    qint64 got = 0;
    // read() gives 0 at the end and a negative number on an error; both end the loop, and the test
    // after it tells them apart. fromRawData copies nothing, so Write has to be done with the
    // bytes before the next read overwrites buffer.
    while ((got = in.read(buffer, sizeof buffer)) > 0)
        out.Write(QByteArray::fromRawData(buffer, qsizetype(got)));
    if (got < 0)
        throw IOException(QStringLiteral("Could not read %1: %2").arg(quoted(from), in.errorString()));
    out.Commit();
}

// Copies the contents of the folder from into the existing folder to. Only plain files and
// folders are copied; a link or anything else stops the copy.
void copyContents(const QString &from, const QString &to)
{
    // Without Hidden, dot files would be missing from the copy; without System, sockets and
    // devices would be skipped silently instead of reaching the last throw.
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString target = QDir(to).filePath(entry.fileName());
        // Tested first because isDir() and isFile() look through a link to its target.
        if (entry.isSymLink())
            throw IOException(
                QStringLiteral("%1 is a link; the samples hold none.").arg(quoted(entry.filePath())));
        if (entry.isDir()) {
            makeFolder(target);
            copyContents(entry.filePath(), target);
        } else if (entry.isFile()) {
            copyFile(entry.filePath(), target);
        } else {
            throw IOException(QStringLiteral("%1 is not a regular file.").arg(quoted(entry.filePath())));
        }
    }
}

void replace(const QString &source, const QString &destination, const QString &name)
{
    if (!isRealFolder(source))
        throw IOException(QStringLiteral("%1 is not a folder.").arg(quoted(source)));
    if (!QFileInfo(destination).isDir())
        throw IOException(QStringLiteral("%1 is not a folder.").arg(quoted(destination)));

    const QString staged = freshName(destination, name, "new");
    makeFolder(staged);
    try {
        copyContents(source, staged);
    } catch (...) {
        // The target has not been touched yet, so removing the partial copy is all the undoing
        // needed.
        M_AppFolders::DeleteRecursively(staged);
        throw;
    }

    const QString target = QDir(destination).filePath(name);
    QString setAside;
    try {
        if (isThere(target)) {
            setAside = freshName(destination, name, "old");
            rename(target, setAside);
        }
        rename(staged, target);
    } catch (...) {
        // setAside gets its name before the first rename is tried, so its existence is tested
        // before anything is moved back. If moving back fails too, the old item stays under its
        // hidden name and the warning tells where.
        if (!setAside.isEmpty() && isThere(setAside) &&
            ::rename(QFile::encodeName(setAside).constData(), QFile::encodeName(target).constData()) != 0)
            qWarning().noquote() << "The earlier copy was kept as" << setAside;
        M_AppFolders::DeleteRecursively(staged);
        throw;
    }
    // The new folder is in place by now, so a failed cleanup is only logged and the call still
    // succeeds.
    if (!setAside.isEmpty() && !M_AppFolders::DeleteRecursively(setAside))
        qWarning().noquote() << "Could not remove all of" << setAside;
}

} // namespace

bool ReplaceFolder(const QString &source, const QString &destination, const QString &name, QString *reason)
{
    try {
        if (name.isEmpty())
            throw IOException(QStringLiteral("No name to install the folder under."));
        replace(source, destination, name);
        return true;
    } catch (const RuntimeException &error) {
        if (reason)
            *reason = error.Message();
        return false;
    }
}

} // namespace M_FolderInstall
