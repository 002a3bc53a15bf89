#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// Small helpers for tests that work on real files.
namespace FileFixtures
{

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Points the user's configuration folder at a fresh temporary folder while it lives.
class TempConfigHome
{
public:
    TempConfigHome() : mOld(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", mDir.path().toUtf8()); }
    ~TempConfigHome() { qputenv("XDG_CONFIG_HOME", mOld); }
    QString file(const QString &name = QStringLiteral("Pattwick Preferences")) const
    {
        return mDir.filePath(name);
    }

private:
    QTemporaryDir mDir;
    QByteArray mOld;
};

// Sets the immutable flag on a file or folder while it lives: nothing can then be created,
// renamed or removed in it, not even by root (chmod does not stop root).
class Immutable
{
public:
    explicit Immutable(const QString &path) : mPath(path) { mActive = set(true); }
    ~Immutable()
    {
        if (mActive)
            set(false);
    }
    bool active() const { return mActive; }

private:
    bool set(bool on)
    {
        const int fd = ::open(QFile::encodeName(mPath).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    QString mPath;
    bool mActive = false;
};

// Limits the size of any file this process writes while it lives, so writes fail midway (EFBIG)
// as on a full disk. Pipes (the test's output) are not files and stay unaffected.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

// A folder where writes fail for want of room. Where the test may mount one it is a 1 MB tmpfs
// that Fill() fills to the last byte, a real full disk; elsewhere a plain folder, and Fill()
// limits every file this process writes to nothing until the folder goes (EFBIG, the same short
// and failed writes). Put the old files in place first, then Fill().
class FullFolder
{
public:
    FullFolder()
    {
        mMounted = ::mount("tmpfs", QFile::encodeName(mDir.path()).constData(), "tmpfs", 0, "size=1m") == 0;
    }
    ~FullFolder()
    {
        mLimit.reset();
        if (mMounted)
            ::umount2(QFile::encodeName(mDir.path()).constData(), MNT_DETACH);
    }
    QString filePath(const QString &name) const { return mDir.filePath(name); }
    bool isTmpfs() const { return mMounted; }
    // What the system says of a write that does not fit.
    QString reason() const { return QString::fromLocal8Bit(std::strerror(mMounted ? ENOSPC : EFBIG)); }
    // The names in the folder, the filler left out.
    QStringList entries() const
    {
        QStringList names =
            QDir(mDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }
    void Fill()
    {
        if (!mMounted) {
            mLimit = std::make_unique<FileSizeLimit>(0);
            return;
        }
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        // The last pages may take less than a block.
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
    }

private:
    QTemporaryDir mDir;
    bool mMounted = false;
    std::unique_ptr<FileSizeLimit> mLimit;
};

} // namespace FileFixtures
