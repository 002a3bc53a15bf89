#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace FileFixtures
