/*
 * These tests check on a real file system that a save either replaces the whole file or changes
 * nothing. They provoke failures with a full disk, a folder in the way and nodes that are not
 * regular files, then look at the exception's text, the old content and the folder's listing,
 * where a forgotten temporary file would show. Successful saves are checked for exact bytes, kept
 * permissions and links that stay links.
 */
#include "core/AtomicFileWriter.h"
#include "core/FileFixtures.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using FileFixtures::FullFolder;
using FileFixtures::readFile;
using FileFixtures::writeFile;

TEST(AtomicFileWriter, AFullDiskKeepsTheOldFileByteForByteAndSaysWhy)
{
    // Contains a four-byte UTF-8 sequence, and is compared as bytes, so a change of encoding would
    // show as well.
    const QByteArray old = "the old content \xF0\x9F\x98\x80, which must survive";
    struct Case {
        const char *name;
        std::function<void(const QString &file)> write;
    };
    const Case cases[] = {
        // Small enough to sit in a buffer until the final flush.
        {"a short file", [](const QString &file) { AtomicFileWriter::Save(file, "new"); }},
        {"a file larger than the disk",
         [](const QString &file) { AtomicFileWriter::Save(file, QByteArray(2 << 20, 'n')); }},
        {"several pieces",
         [](const QString &file) {
             // The second argument is the name used in error messages, which is why the check
             // below accepts "the export" in place of the file name.
             AtomicFileWriter out(file, QStringLiteral("the export"));
             out.Write("one ");
             out.Write("two");
             out.Commit();
         }},
    };
    for (const Case &c : cases) {
        // Each case gets its own folder, and the old file is written before Fill, while there is
        // still room for it.
        FullFolder folder;
        const QString file = folder.filePath(QStringLiteral("old \U0001F600.txt"));
        writeFile(file, old);
        folder.Fill();
        try {
            c.write(file);
            ADD_FAILURE() << c.name << ": reported success";
        } catch (const IOException &error) {
            EXPECT_TRUE(error.Message().contains(folder.reason())) << c.name << ": " << error.what();
            EXPECT_TRUE(error.Message().contains(QStringLiteral("old \U0001F600.txt")) ||
                        error.Message().contains(QStringLiteral("the export")))
                << c.name << ": " << error.what();
        }
        EXPECT_EQ(readFile(file), old) << c.name;
        EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("old \U0001F600.txt")})
            << c.name << ": no temporary file left";
    }
}

TEST(AtomicFileWriter, ReplacesTheFileOnlyOnCommitAndKeepsItsPermissions)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("f.txt"));
    writeFile(file, "old");
    // This is mode 0640, which differs from the usual 0644 of a new file, so finding it after the
    // save shows that it was carried over.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, permissions));
    {
        // Leaving the scope without Commit has to discard the written text and its temporary file.
        AtomicFileWriter dropped(file);
        dropped.Write("never committed");
    }
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.txt"});

    // The length is given because the text holds a NUL byte; without it QByteArray would stop
    // after "new".
    AtomicFileWriter::Save(file, QByteArray("new\0text", 8));
    EXPECT_EQ(readFile(file), QByteArray("new\0text", 8));
    // Qt also reports what the current user may do, in flags that were not part of the permissions
    // set above, so they are masked out before comparing.
    const auto user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(file) & ~user, permissions);

    // A folder in the way is named as the system names it.
    try {
        AtomicFileWriter::Save(folder.path(), "x");
        ADD_FAILURE() << "wrote over a folder";
    } catch (const IOException &error) {
        EXPECT_FALSE(error.Message().contains(QStringLiteral("Unknown error"))) << error.what();
    }
}

TEST(AtomicFileWriter, WhatIsNotARegularFileIsRefusedAndNeverReplaced)
{
    QTemporaryDir folder;
    const auto path = [&folder](const char *name) { return QFile::encodeName(folder.filePath(name)); };
    ASSERT_EQ(::mkfifo(path("pipe").constData(), 0600), 0);
    // The target is relative, so it is resolved from the link's own folder.
    ASSERT_EQ(::symlink("pipe", path("link to pipe").constData()), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array; the strict comparison leaves room for the NUL that strcpy
    // adds.
    ASSERT_LT(size_t(path("socket").size()), sizeof address.sun_path);
    std::strcpy(address.sun_path, path("socket").constData());
    // Binding is what creates the socket's node in the folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // A device as root can make one: the node of /dev/null, here.
    const bool device = ::mknod(path("device").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case {
        const char *name;
        // The type of the node itself. For the link it is S_IFLNK, although the message expected
        // in why speaks of the pipe it leads to.
        mode_t type;
        const char *why;
    };
    std::vector<Case> cases = {
        {"pipe", S_IFIFO, "it is a pipe, not a regular file"},
        {"link to pipe", S_IFLNK, "it is a pipe, not a regular file"},
        {"socket", S_IFSOCK, "it is a socket, not a regular file"},
    };
    if (device)
        cases.push_back({"device", S_IFCHR, "it is a device, not a regular file"});
    for (const Case &c : cases) {
        try {
            AtomicFileWriter::Save(folder.filePath(c.name), "new");
            ADD_FAILURE() << c.name << ": replaced";
        } catch (const IOException &error) {
            EXPECT_TRUE(error.Message().contains(QString::fromLatin1(c.why)))
                << c.name << ": " << error.what();
            EXPECT_TRUE(error.Message().contains(QString::fromLatin1(c.name)))
                << c.name << ": " << error.what();
        }
        struct stat info {
        };
        // lstat does not follow links, so a link replaced by a regular file would be noticed here.
        ASSERT_EQ(::lstat(path(c.name).constData(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & S_IFMT, c.type) << c.name << ": the node is as it was";
    }
    ::close(socket);
    // QDir::System is needed for pipes, sockets and devices to be listed at all. Each case has one
    // node, so any further entry is a leftover.
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
              int(cases.size()))
        << "no temporary file left";

    // A link to a regular file is written through: the link stays, the file takes the content.
    writeFile(folder.filePath("target"), "old");
    ASSERT_EQ(::symlink("target", path("link").constData()), 0);
    AtomicFileWriter::Save(folder.filePath("link"), "new");
    // Had the save replaced the link itself, this would be a regular file and target would still
    // hold "old".
    EXPECT_TRUE(QFileInfo(folder.filePath("link")).isSymLink());
    EXPECT_EQ(readFile(folder.filePath("target")), "new");
}
