#include "core/FileFixtures.h"
#include "net/M_FolderInstall.h"
#include "net/NetFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using FileFixtures::readFile;
using FileFixtures::writeFile;

namespace
{

const QString kName = QStringLiteral("Pattwick Samples");
const QString kEmojiFile = QString::fromUcs4(U"smile \U0001F600.pattwick");

// Every entry below folder as "relative path" or "relative path=content", sorted.
QStringList tree(const QString &folder)
{
    QStringList entries;
    const QDir root(folder);
    std::function<void(const QString &)> walk = [&](const QString &path) {
        const QFileInfoList children =
            QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &child : children) {
            const QString relative = root.relativeFilePath(child.filePath());
            if (child.isSymLink()) {
                entries << relative + "->" + child.symLinkTarget();
            } else if (child.isDir()) {
                entries << relative + "/";
                walk(child.filePath());
            } else {
                entries << relative + "=" + QString::fromUtf8(readFile(child.filePath()));
            }
        }
    };
    walk(folder);
    entries.sort();
    return entries;
}

// A new samples folder with a sub-folder and a file named with a character outside the BMP.
void makeSamples(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder + "/Sub"));
    writeFile(folder + "/" + kEmojiFile, "new");
    writeFile(folder + "/Sub/b.pattwick", "new b");
}

const QStringList kInstalled{kName + "/", kName + "/Sub/", kName + "/Sub/b.pattwick=new b",
                             kName + "/" + kEmojiFile + "=new"};

using FileFixtures::Immutable;

} // namespace

TEST(M_FolderInstall, ReplacesAFolderAFileOrALinkOfTheSameName)
{
    QTemporaryDir work;
    const QString source = work.filePath("unpacked/" + kName);
    makeSamples(source);
    const QString outside = work.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(outside + "/keep.txt", "mine");

    enum Old { None, Folder, File, Link };
    for (const Old old : {None, Folder, File, Link}) {
        const QString destination = work.filePath(QStringLiteral("dest%1").arg(int(old)));
        ASSERT_TRUE(QDir().mkpath(destination));
        writeFile(destination + "/other.txt", "other");
        if (old == Folder) {
            ASSERT_TRUE(QDir().mkpath(destination + "/" + kName + "/Old"));
            writeFile(destination + "/" + kName + "/Old/x.pattwick", "old");
        } else if (old == File) {
            writeFile(destination + "/" + kName, "old file");
        } else if (old == Link) {
            ASSERT_TRUE(QFile::link(outside, destination + "/" + kName));
        }

        ASSERT_TRUE(M_FolderInstall::ReplaceFolder(source, destination, kName)) << int(old);
        EXPECT_EQ(tree(destination), QStringList(kInstalled) << "other.txt=other") << int(old);
    }
    EXPECT_EQ(tree(outside), QStringList{"keep.txt=mine"});
    EXPECT_EQ(tree(source), QStringList({"Sub/", "Sub/b.pattwick=new b", kEmojiFile + "=new"}));
}

TEST(M_FolderInstall, AFailureLeavesTheOldCopyAndNoStagedFolder)
{
    QTemporaryDir work;
    const QString destination = work.filePath("dest");
    ASSERT_TRUE(QDir().mkpath(destination + "/" + kName));
    writeFile(destination + "/" + kName + "/old.pattwick", "old");
    const QStringList before = tree(destination);

    // A link inside the new folder is never copied or followed.
    const QString linked = work.filePath("linked/" + kName);
    makeSamples(linked);
    ASSERT_TRUE(QFile::link("/etc", linked + "/etc"));
    EXPECT_FALSE(M_FolderInstall::ReplaceFolder(linked, destination, kName));
    EXPECT_EQ(tree(destination), before);

    // A source that is not a folder, or a link to one.
    const QString good = work.filePath("good/" + kName);
    makeSamples(good);
    ASSERT_TRUE(QFile::link(good, work.filePath("good-link")));
    EXPECT_FALSE(M_FolderInstall::ReplaceFolder(work.filePath("good-link"), destination, kName));
    EXPECT_FALSE(M_FolderInstall::ReplaceFolder(work.filePath("missing"), destination, kName));
    EXPECT_EQ(tree(destination), before);

    // A destination where nothing can be written.
    Immutable locked(destination);
    if (!locked.active())
        GTEST_SKIP() << "the immutable flag is not available here";
    EXPECT_FALSE(M_FolderInstall::ReplaceFolder(good, destination, kName));
    EXPECT_EQ(tree(destination), before);
}

TEST(M_FolderInstall, WorksAcrossFileSystems)
{
    // The temporary folder and the destination lie on different file systems.
    NetFixtures::TwoFileSystems places;
    QTemporaryDir &shm = places.shm;
    QTemporaryDir &disk = places.disk;

    makeSamples(shm.filePath(kName));
    ASSERT_TRUE(QDir().mkpath(disk.filePath(kName)));
    writeFile(disk.filePath(kName + "/old.pattwick"), "old");
    ASSERT_TRUE(M_FolderInstall::ReplaceFolder(shm.filePath(kName), disk.path(), kName));
    EXPECT_EQ(tree(disk.path()), kInstalled);
}
