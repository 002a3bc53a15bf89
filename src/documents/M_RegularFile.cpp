/*
 * Reads a whole file into memory after checking twice that it is a regular one, first by its path
 * and then on the open descriptor. ReadAll collects the content in pieces of up to 64 KB, testing
 * for interruption and for the size limit as it goes. Refusals go through fail and leave as an
 * IOException, with the errno where a system call gave one.
 */
#include "documents/M_RegularFile.h"

#include "platform/RuntimeException.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace M_RegularFile
{
namespace
{

[[noreturn]] void fail(const QString &message, int error = 0)
{
    throw IOException(message, error);
}

[[noreturn]] void failWithErrno(int error)
{
    // ENOTDIR means that an earlier part of the path is not a folder, so the file cannot exist
    // either.
    if (error == ENOENT || error == ENOTDIR)
        fail(QStringLiteral("File does not exist."), error);
    fail(QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'), error);
}

void requireRegular(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        fail(QStringLiteral("Cannot open a folder."));
    if (!S_ISREG(info.st_mode))
        fail(QStringLiteral("This is not a regular file."));
}

// Owns the descriptor, so that it is closed whether ReadAll returns or throws. Copying is barred
// because two owners would close it twice.
class Descriptor
{
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return mFd; }

private:
    int mFd;
};

} // namespace

QString TooLarge(const QString &what, qint64 maxBytes)
{
    return QStringLiteral("The file is too large: %1 can have at most %2 MB.").arg(what).arg(maxBytes >> 20);
}

QByteArray ReadAll(const QString &path, qint64 maxBytes, const QString &what)
{
    if (path.isEmpty())
        fail(QStringLiteral("File does not exist."));
    const QByteArray name = QFile::encodeName(path);
    struct stat info {
    };
    // Looked at before opening: opening some devices has effects of its own.
    if (::stat(name.constData(), &info) != 0)
        failWithErrno(errno);
    requireRegular(info);
    // Not blocking, so that a pipe put in the file's place meanwhile cannot hang the open.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd() < 0)
        failWithErrno(errno);
    // The path may by now name another file than the one stat saw, so the opened file is checked
    // itself, and its size is the one used from here on.
    if (::fstat(file.fd(), &info) != 0)
        failWithErrno(errno);
    requireRegular(info);
    // Said before anything is read; a file that grows while it is read stops at the limit too.
    const auto requireSize = [&](qint64 size) {
        if (maxBytes >= 0 && size > maxBytes)
            fail(TooLarge(what, maxBytes));
    };
    requireSize(qint64(info.st_size));

    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    const QThread *thread = QThread::currentThread();
    for (;;) {
        if (thread->isInterruptionRequested())
            fail(QStringLiteral("Reading was stopped."));
        const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno(errno);
        }
        // Tested before the append, so that bytes never grows past maxBytes even when read
        // delivers more than st_size promised.
        requireSize(bytes.size() + qint64(n));
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}

} // namespace M_RegularFile
