/*
 * Checks the application's temporary and templates folders, recursive deletion and zip extraction
 * against real files on disk. The fixture calls Init before a test and DeleteTemporaryItems after
 * it, so the shared list gTemporaryItems does not carry folders from one test into the next. For
 * the zip tests, makeZip turns ZipEntry values into an archive, which then goes to
 * UnzipToSiblingFolder or straight to M_Zip::ExtractArchive. Those tests look at the returned
 * value, at what is left on disk and, for refusals and a full disk, at the text in
 * M_Zip::lastError.
 */
#include "core/FileFixtures.h"
#include "core/M_AppFolders.h"
#include "core/M_Zip.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using FileFixtures::readFile;
using FileFixtures::writeFile;

namespace
{

// Input for makeZip. A name ending in a slash becomes a folder entry and the other fields are then
// ignored.
struct ZipEntry {
    QByteArray name;
    // For a link this is the target: {"innocent", "/etc", true} makes a link named innocent that
    // points to /etc.
    QByteArray content;
    bool link = false;
    // Keeps the bytes uncompressed, so that a test can find and change them inside the finished
    // archive.
    bool stored = false;
};

// Writes a real archive with libzip; names are taken as given, however hostile.
void makeZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops what an existing file at this path held, so the archive has just the
    // given entries.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failing ASSERT leaves makeZip only; the calling test runs on and fails at its own checks.
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry &entry : entries) {
        if (entry.name.endsWith('/')) {
            ASSERT_GE(zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument, 0, leaves the buffer with the caller. libzip reads it when the
        // archive is closed, so the entries must stay alive and unchanged until zip_close returns.
        zip_source_t *source =
            zip_source_buffer(archive, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
        // On success the archive takes over the source, which is why it is not freed here.
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name.toStdString();
        if (entry.stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // The upper 16 bits of the external attributes hold the Unix file mode. S_IFLNK | 0777 is
        // 0xA1FF, so the stored value is 0xA1FF0000, which marks the entry as a symbolic link.
        if (entry.link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    // The archive is written here, so errors in reading the sources or writing the file show up
    // only in this result.
    ASSERT_EQ(zip_close(archive), 0);
}

class M_AppFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override { M_AppFolders::Init(); }
    // Runs even when an ASSERT ended the test early, so a failed test does not leave its folders
    // behind.
    void TearDown() override { M_AppFolders::DeleteTemporaryItems(); }
};

} // namespace

TEST_F(M_AppFoldersTest, TemporaryFolderIsPrivateSharedForTheRunAndRemovedAtQuit)
{
    const QString first = M_AppFolders::TemporaryFolder();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("Pattwick_")));
    // The mask keeps the six group and other bits, and none of them may be set: mode 0700 passes,
    // 0750 does not. The owner's own bits are not tested.
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions())
        << "owner only";
    EXPECT_EQ(M_AppFolders::TemporaryFolder(), first);
    // Asking twice must not register the folder twice; the list is what DeleteTemporaryItems works
    // from.
    EXPECT_EQ(M_AppFolders::gTemporaryItems, QStringList{first});

    // Makes another folder although the first still exists, and TemporaryFolder hands out this one
    // from now on.
    const QString second = M_AppFolders::NewTemporaryFolder();
    EXPECT_NE(second, first) << "a fresh random name every time";
    EXPECT_EQ(M_AppFolders::TemporaryFolder(), second) << "the newest one";

    // Deleted from outside: forgotten, and a new one is made.
    QDir(second).removeRecursively();
    // With both folders gone, the list has to lose two stale paths, not just the newest, before it
    // can equal the third path alone.
    QDir(first).removeRecursively();
    const QString third = M_AppFolders::TemporaryFolder();
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(M_AppFolders::gTemporaryItems, QStringList{third});

    // Contents go with it at quit.
    QDir(third).mkpath(QStringLiteral("deep/er"));
    writeFile(QDir(third).filePath(QStringLiteral("deep/er/file \U0001F600.txt")), "data");
    // Called here to see its effect; TearDown calls it again on the emptied list.
    M_AppFolders::DeleteTemporaryItems();
    EXPECT_FALSE(QFileInfo::exists(third));
    EXPECT_TRUE(M_AppFolders::gTemporaryItems.isEmpty());
    M_AppFolders::DeleteTemporaryItems(); // an empty list does nothing
}

TEST_F(M_AppFoldersTest, DeleteRecursivelyRemovesTheTreeButNeverFollowsLinks)
{
    // Lies outside the tree to be deleted, reachable from it only through a link.
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("precious.txt")), "keep me");

    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/a/b"));
    writeFile(tree + QStringLiteral("/a/b/f.txt"), "x");
    writeFile(tree + QStringLiteral("/.hidden"), "x");
    // The link itself must go, but not what it points to. A deletion that entered it as a folder
    // would take precious.txt along.
    ASSERT_TRUE(QFile::link(outside.path(), tree + QStringLiteral("/a/linkToOutside")));
    // QFileInfo::exists follows links and is false for a broken one. A deletion that relied on it
    // would skip this entry and then fail to remove the folder that holds it.
    ASSERT_TRUE(QFile::link(tree + QStringLiteral("/missing"), tree + QStringLiteral("/broken")));

    EXPECT_TRUE(M_AppFolders::DeleteRecursively(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("precious.txt"))), QByteArray("keep me"));

    // Nothing to delete counts as success, for an empty path as well as for a missing one.
    EXPECT_TRUE(M_AppFolders::DeleteRecursively(QString()));
    EXPECT_TRUE(M_AppFolders::DeleteRecursively(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(M_AppFoldersTest, DeleteRecursivelyGivesUpOnAChildItCannotDelete)
{
    // Declared before the guard and so destroyed after it: the immutable flag is cleared first,
    // and only then can the temporary folder be removed.
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/locked"));
    const QString stuck = tree + QStringLiteral("/locked/stuck.txt");
    writeFile(stuck, "x");
    writeFile(tree + QStringLiteral("/free.txt"), "x");
    // Immutable even for root; undone however the test ends.
    FileFixtures::Immutable guard(stuck);
    // Setting the flag needs support from the file system and the privilege to do it; without
    // either there is nothing to test.
    if (!guard.active())
        GTEST_SKIP() << "this file system cannot make a file undeletable";

    EXPECT_FALSE(M_AppFolders::DeleteRecursively(tree)) << "returns instead of retrying for ever";
    EXPECT_FALSE(QFileInfo::exists(tree + QStringLiteral("/free.txt"))) << "the other children still go";
    EXPECT_TRUE(QFileInfo::exists(stuck));
}

TEST_F(M_AppFoldersTest, TemplatesFolderInTheApplicationDataFolder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Starting without the data folder shows that the missing parents are created too. The whole
    // folder goes, not just the application's part, so it has to be a disposable one.
    QDir(data).removeRecursively();
    const QString templates = M_AppFolders::TemplatesFolder();
    EXPECT_EQ(templates, QDir(data).filePath(QStringLiteral("Pattwick/Templates")));
    EXPECT_TRUE(QFileInfo(templates).isDir());
    EXPECT_EQ(M_AppFolders::ApplicationDataFolder(), QDir(data).filePath(QStringLiteral("Pattwick")));

    // A file now has the name the folder needs, so the folder cannot be made. The answer is then
    // an empty string, not a path that cannot be used.
    QDir(templates).removeRecursively();
    writeFile(templates, "a plain file in the way");
    EXPECT_EQ(M_AppFolders::TemplatesFolder(), QString());
    // Frees the name again, so that later calls can create the folder.
    QFile::remove(templates);
}

TEST_F(M_AppFoldersTest, UnzipToSiblingFolderExtractsARealArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("samples.zip"));
    // Samples/deeper has no entry of its own, so its folder must be made from the file's path. The
    // leading "./" has to vanish: that entry lands as top.txt directly in the destination.
    makeZip(archive, {{"Samples/", ""},
                      {"Samples/one.pattwick", "<Pattwick_Document/>"},
                      {"Samples/deeper/\xF0\x9F\x98\x80.txt", "emoji"},
                      {"./top.txt", "top"}});

    const QString destination = M_AppFolders::UnzipToSiblingFolder(archive);
    // The suffix follows the full file name, extension included: samples.zip gives
    // samples.zip_unzipped.
    ASSERT_EQ(destination, archive + QStringLiteral("_unzipped")) << M_Zip::lastError().toStdString();
    EXPECT_EQ(readFile(destination + QStringLiteral("/Samples/one.pattwick")),
              QByteArray("<Pattwick_Document/>"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/Samples/deeper/\U0001F600.txt")), QByteArray("emoji"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/top.txt")), QByteArray("top"));

    EXPECT_EQ(M_AppFolders::UnzipToSiblingFolder(archive), QString()) << "the folder exists already";
    EXPECT_EQ(M_AppFolders::UnzipToSiblingFolder(dir.filePath(QStringLiteral("missing.zip"))), QString());
    EXPECT_EQ(M_AppFolders::UnzipToSiblingFolder(QString()), QString());

    const QString damaged = dir.filePath(QStringLiteral("damaged.zip"));
    QByteArray bytes = readFile(archive);
    // A zip file keeps its directory of entries at the end, so the first half alone cannot be
    // opened as an archive.
    writeFile(damaged, bytes.left(bytes.size() / 2));
    EXPECT_EQ(M_AppFolders::UnzipToSiblingFolder(damaged), QString());
    EXPECT_FALSE(QFileInfo::exists(damaged + QStringLiteral("_unzipped")));

    // An intact directory over a corrupted entry: found while extracting.
    const QString corrupted = dir.filePath(QStringLiteral("corrupted.zip"));
    // The second entry is stored, because its 5000 bytes would not appear as such in compressed
    // form.
    makeZip(corrupted, {{"first.txt", "first"}, {"second.txt", QByteArray(5000, 'A'), false, true}});
    bytes = readFile(corrupted);
    const qsizetype data = bytes.indexOf(QByteArray(5000, 'A'));
    ASSERT_GE(data, 0);
    // Changes one byte in the middle of the data. Sizes and directory still agree, so the entry's
    // checksum is what gives it away, possibly after first.txt has been written.
    bytes[data + 2500] = 'B';
    writeFile(corrupted, bytes);
    EXPECT_EQ(M_AppFolders::UnzipToSiblingFolder(corrupted), QString());
    EXPECT_FALSE(QFileInfo::exists(corrupted + QStringLiteral("_unzipped"))) << "no half-made folder is left";
}

TEST_F(M_AppFoldersTest, UnzipOnAFullDiskFailsWithTheReasonAndLeavesNoShortFile)
{
    FileFixtures::FullFolder folder;
    const QString archive = folder.filePath(QStringLiteral("samples.zip"));
    // The archive must be in place before Fill, which leaves no room for writing it.
    makeZip(archive, {{"Samples/", ""}, {"Samples/one.pattwick", "<Pattwick_Document/>"}});
    folder.Fill();
    EXPECT_EQ(M_AppFolders::UnzipToSiblingFolder(archive), QString());
    // The system's own reason must reach the message; it differs between a real full disk and a
    // file size limit, so the folder supplies the text.
    EXPECT_TRUE(M_Zip::lastError().contains(folder.reason())) << M_Zip::lastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral("_unzipped")));
}

TEST_F(M_AppFoldersTest, UnzipRefusesEntriesThatCouldEscape)
{
    struct Case {
        const char *label;
        ZipEntry hostile;
    };
    // Seen from the destination, a/../../escaped.txt enters a, leaves it and climbs one level
    // further, so it would land beside the archive just as ../escaped.txt would.
    const Case cases[] = {
        {"parent", {"../escaped.txt", "evil"}},
        {"nested parent", {"a/../../escaped.txt", "evil"}},
        {"absolute", {"/tmp/escaped.txt", "evil"}},
        {"backslash", {"..\\escaped.txt", "evil"}},
        {"drive", {"C:/escaped.txt", "evil"}},
        {"link", {"innocent", "/etc", true}},
        // Names some file systems shorten to another name.
        {"trailing dot", {"fine.txt.", "evil"}},
        {"trailing space", {"fine.txt ", "evil"}},
        {"folder ending in a dot", {"docs./a.txt", "evil"}},
        {"folder ending in a space", {"docs /a.txt", "evil"}},
        // A second entry of a name already given would replace the first.
        {"file over folder", {"fine.txt/", ""}},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("hostile.zip"));
        // The harmless entry comes first, so that the names derived from fine.txt have something
        // to collide with, and a refusal must leave no folder even though an acceptable entry came
        // before it.
        makeZip(archive, {{"fine.txt", "fine"}, c.hostile});
        EXPECT_EQ(M_AppFolders::UnzipToSiblingFolder(archive), QString()) << c.label;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escaped.txt")))) << c.label;
        EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral("_unzipped"))) << c.label;
        // Tells a deliberate refusal from an extraction that merely failed on the way.
        EXPECT_TRUE(M_Zip::lastError().contains(QStringLiteral("refused"))) << c.label;
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped.txt")));
}

TEST_F(M_AppFoldersTest, UnzipRefusesTooManyEntriesOrTooManyBytesBeforeWritingAnything)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("bomb.zip"));
    // Compresses to almost nothing, as a bomb does.
    makeZip(archive, {{"a.txt", QByteArray(600, 'a')},
                      {"b/", ""},
                      {"b/\xF0\x9F\x98\x80.txt", QByteArray(400, 'b')},
                      {"c.txt", QByteArray(1, 'c')}});
    struct Case {
        const char *label;
        M_Zip::Limits limits;
        bool extracts;
    };
    // Limits are given as bytes, then entries. The archive holds 600 + 400 + 1 = 1001 bytes in
    // four entries, the folder b/ counted, so reaching a limit exactly is still allowed.
    const Case cases[] = {
        {"within both limits", {1001, 4}, true},
        {"one byte too many", {1000, 4}, false},
        {"one entry too many", {1001, 3}, false},
        {"the defaults", {}, true},
    };
    for (const Case &c : cases) {
        const QString destination = dir.filePath(QString::fromLatin1(c.label));
        // ExtractArchive is given a folder that exists already, unlike UnzipToSiblingFolder, which
        // refuses one.
        ASSERT_TRUE(QDir().mkpath(destination));
        EXPECT_EQ(M_Zip::ExtractArchive(archive, destination, c.limits), c.extracts) << c.label;
        // An empty listing proves that the totals are checked up front: a.txt with its 600 bytes
        // would have fitted under the limit of 1000 on its own.
        const QStringList written = QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (c.extracts) {
            EXPECT_EQ(readFile(destination + QStringLiteral("/b/\U0001F600.txt")), QByteArray(400, 'b'))
                << c.label;
        } else {
            EXPECT_TRUE(written.isEmpty()) << c.label << ": " << written.join(", ").toStdString();
            EXPECT_TRUE(M_Zip::lastError().startsWith(QStringLiteral("refused archive"))) << c.label;
        }
    }
}

TEST_F(M_AppFoldersTest, UnzipRefusesTwoEntriesOfTheSameName)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("twice.zip"));
    makeZip(archive, {{"first.txt", "the first"}, {"other.txt", "the second"}});
    // libzip will not write the same name twice; other tools will, so the name is patched in.
    QByteArray bytes = readFile(archive);
    // The name stands once before the entry's data and once in the directory at the end. Both must
    // change, and the new name is also nine bytes long, so the offsets in the archive stay valid.
    ASSERT_EQ(bytes.count("other.txt"), 2);
    bytes.replace("other.txt", "first.txt");
    writeFile(archive, bytes);

    const QString destination = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(destination));
    EXPECT_FALSE(M_Zip::ExtractArchive(archive, destination));
    EXPECT_TRUE(M_Zip::lastError().contains(QStringLiteral("duplicate"))) << M_Zip::lastError().toStdString();
    // Not even the first of the two is written, so the duplicate is found before extraction
    // starts.
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/first.txt")));
}
