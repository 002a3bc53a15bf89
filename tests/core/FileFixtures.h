#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

} // namespace FileFixtures
