#include "core/AtomicFileWriter.h"
#include "core/FileFixtures.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using FileFixtures::FullFolder;
using FileFixtures::readFile;
using FileFixtures::writeFile;

TEST(AtomicFileWriter, AFullDiskKeepsTheOldFileByteForByteAndSaysWhy)
{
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
             AtomicFileWriter out(file, QStringLiteral("the export"));
             out.Write("one ");
             out.Write("two");
             out.Commit();
         }},
    };
    for (const Case &c : cases) {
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
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, permissions));
    {
        AtomicFileWriter dropped(file);
        dropped.Write("never committed");
    }
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.txt"});

    AtomicFileWriter::Save(file, QByteArray("new\0text", 8));
    EXPECT_EQ(readFile(file), QByteArray("new\0text", 8));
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
