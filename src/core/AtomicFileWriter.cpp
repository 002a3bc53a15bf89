#include "core/AtomicFileWriter.h"

#include "core/M_Escaping.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Why an existing file of this name must not be replaced, or "" when it may. The new file would
// take the old one's place by rename: over a pipe, a device or a socket that replaces the node
// itself (as root even /dev/null). A link to a regular file is written through.
QString whyNotReplaceable(const QString &file)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return QString();
    if (S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("it is a pipe, not a regular file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("it is a device, not a regular file");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is not a regular file");
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &file, const QString &what)
    : mFile(file), mWhat(what.isEmpty() ? M_Escaping::DoubleQuoted(QDir::toNativeSeparators(file)) : what)
{
    if (const QString why = whyNotReplaceable(file); !why.isEmpty())
        failBecause(why, 0);
    errno = 0;
    // Unbuffered: a buffered tail would only be written by commit(), which in Qt 6.4 ignores a
    // failed final flush and replaces the old file with a short one.
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failInQt(errno);
}

void AtomicFileWriter::Write(const QByteArray &bytes)
{
    // Straight to the descriptor, so a short write is seen at once and errno is still its own.
    const int fd = mFile.handle();
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written < 0 ? errno : ENOSPC);
        data += written;
        left -= written;
    }
}

void AtomicFileWriter::Commit()
{
    // commit() syncs as well but ignores a failure; space a file system allots late is only
    // known to be there after a successful sync. A file system without sync is no failure.
    if (::fdatasync(mFile.handle()) != 0 && errno != EINVAL && errno != ENOSYS)
        fail(errno);
    // Something else may have taken the name meanwhile.
    if (const QString why = whyNotReplaceable(mFile.fileName()); !why.isEmpty())
        failBecause(why, 0);
    errno = 0;
    if (!mFile.commit())
        failInQt(errno);
}

void AtomicFileWriter::Save(const QString &file, const QByteArray &bytes, const QString &what)
{
    AtomicFileWriter out(file, what);
    out.Write(bytes);
    out.Commit();
}

void AtomicFileWriter::failInQt(int code)
{
    // Qt's own text first: errno may be left over from a step Qt took before the one that failed.
    const QString said = mFile.errorString();
    fail(said.isEmpty() || said == QLatin1String("Unknown error") ? code : 0);
}

void AtomicFileWriter::fail(int code)
{
    // Taken before cancelling, which may change both.
    QString reason = mFile.errorString();
    if (code != 0)
        reason = QString::fromLocal8Bit(std::strerror(code));
    else if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
        reason = QStringLiteral("the reason is not known");
    failBecause(reason, code);
}

void AtomicFileWriter::failBecause(const QString &reason, int code)
{
    mFile.cancelWriting();
    throw IOException(QStringLiteral("Could not write %1: %2").arg(mWhat, reason), code);
}
