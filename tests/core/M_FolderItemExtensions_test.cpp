/*
 * Exercises path helpers and saved file references against real files in a temporary folder under
 * the home folder. The name tests work on text alone, while listing, trashing and aliases first
 * create what they need and then look at the disk again. Null paths are handled differently from
 * call to call: some throw NilObjectException, others return an empty result or report success,
 * and the tests fix which does which.
 */
#include "core/FolderItemAlias.h"
#include "core/M_FolderItemExtensions.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Leaves a one-byte file behind; it is closed when the QFile goes out of scope. A failed ASSERT
// returns from this helper only, so the calling test carries on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// Reduces paths to sorted file names, so the tests don't depend on the order of a listing. Sorting
// goes by UTF-16 value: a dot comes before capitals, capitals before small letters, the emoji
// last.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << QFileInfo(path).fileName();
    result.sort();
    return result;
}

// Inside the test's own home, so that the trash is the home's trash on the same volume.
QString scratchTemplate()
{
    // QTemporaryDir replaces the X's with characters that make the name unique, and removes the
    // folder with its contents when it is destroyed.
    return QDir::home().filePath(QStringLiteral("scratch-XXXXXX"));
}

} // namespace

TEST(M_FolderItemExtensions, ExtensionAndNameWithoutExtension)
{
    struct Case {
        QString name, extension, base;
    };
    // The last dot divides the name, unless it is the first character, the last one, or followed
    // by text with a space: "My File.old copy" has no extension. Where there is one, base, dot and
    // extension together give the name again.
    const Case cases[] = {
        {"report.txt", "txt", "report"},
        {"archive.tar.gz", "gz", "archive.tar"},
        {"README", "", "README"},
        {".profile", "", ".profile"},
        {".config.json", "json", ".config"},
        {"name.", "", "name."},
        {"My File.old copy", "", "My File.old copy"},
        {"a.b c", "", "a.b c"},
        {"..", "", ".."},
        {"smile.\U0001F600", "\U0001F600", "smile"},
        {"\U0001F600.pattwick", "pattwick", "\U0001F600"},
    };
    // The test creates nothing under this folder, so both answers have to come from the text of
    // the path.
    for (const auto &c : cases) {
        const QString path = QStringLiteral("/some/folder/") + c.name;
        EXPECT_EQ(M_FolderItemExtensions::Extension(path), c.extension) << c.name.toStdString();
        EXPECT_EQ(M_FolderItemExtensions::NameWithoutExtension(path), c.base) << c.name.toStdString();
    }
    EXPECT_THROW(M_FolderItemExtensions::Extension(QString()), NilObjectException);
    EXPECT_THROW(M_FolderItemExtensions::NameWithoutExtension(QString()), NilObjectException);
}

TEST(M_FolderItemExtensions, ChildrenOfRealFolders)
{
    QTemporaryDir dir(scratchTemplate());
    touch(dir.filePath(QStringLiteral("b.pattwick")));
    touch(dir.filePath(QStringLiteral(".hidden")));
    touch(dir.filePath(QStringLiteral("\U0001F600.txt")));
    QDir(dir.path()).mkdir(QStringLiteral("Sub"));

    // The folder Sub counts as a child like the files do; only the name starting with a dot is
    // held back by false.
    EXPECT_EQ(names(M_FolderItemExtensions::Children(dir.path(), false)),
              (QStringList{"Sub", "b.pattwick", "\U0001F600.txt"}));
    EXPECT_EQ(names(M_FolderItemExtensions::Children(dir.path(), true)),
              (QStringList{".hidden", "Sub", "b.pattwick", "\U0001F600.txt"}));
    for (const QString &path : M_FolderItemExtensions::Children(dir.path(), true))
        EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();

    // A null path, a missing one and a plain file all give an empty list, where Extension throws
    // on null.
    for (const QString &notAFolder :
         {QString(), dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("b.pattwick"))})
        EXPECT_TRUE(M_FolderItemExtensions::Children(notAFolder, true).isEmpty()) << notAFolder.toStdString();
}

TEST(M_FolderItemExtensions, MoveToTrashOrDeleteLeavesNothingBehind)
{
    QTemporaryDir dir(scratchTemplate());
    const QString file = dir.filePath(QStringLiteral("old \U0001F600.txt"));
    touch(file);
    EXPECT_TRUE(M_FolderItemExtensions::MoveToTrashOrDelete(file));
    EXPECT_FALSE(QFile::exists(file));

    // A link is moved away itself; its target stays.
    const QString target = dir.filePath(QStringLiteral("target"));
    const QString link = dir.filePath(QStringLiteral("link"));
    touch(target);
    // An ASSERT, because without a link the checks below would say nothing about links.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(M_FolderItemExtensions::MoveToTrashOrDelete(link));
    // Asks about the entry itself; QFile::exists would follow a link to its target.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target));

    // Nothing to remove counts as success, so callers needn't test for existence first.
    EXPECT_TRUE(M_FolderItemExtensions::MoveToTrashOrDelete(QString()));
    EXPECT_TRUE(M_FolderItemExtensions::MoveToTrashOrDelete(dir.filePath(QStringLiteral("missing"))));
}

TEST(M_FolderItemExtensions, VolumeRootIsTheTopFolder)
{
    // The path was never created; its root is found all the same.
    EXPECT_EQ(M_FolderItemExtensions::VolumeRoot(QDir::home().filePath(QStringLiteral("a/b.txt"))),
              QDir::rootPath());
    EXPECT_EQ(M_FolderItemExtensions::VolumeRoot(QString()), QString());
}

TEST(FolderItemAlias, KeepsAFileAndFindsItAgain)
{
    QTemporaryDir dir(scratchTemplate());
    const QString file = dir.filePath(QStringLiteral("doc \U0001F600.pattwick"));
    touch(file);

    const FolderItemAlias alias(file);
    EXPECT_EQ(alias.Resolve(), file);
    EXPECT_TRUE(alias.OriginalExists());
    // Goes through the saved text only, as a reference read back from storage would.
    const FolderItemAlias again = FolderItemAlias::FromSaveInfo(alias.SaveInfo());
    EXPECT_EQ(QString(again), file) << "the save-info text alone finds the file";

    QFile::remove(file);
    // Resolve still gives the path once the file is gone, so a caller has to ask OriginalExists
    // before relying on the file.
    EXPECT_EQ(alias.Resolve(), file);
    EXPECT_FALSE(alias.OriginalExists());

    // FromFile turns a null path into an empty alias, while the constructor throws on the same
    // input.
    const FolderItemAlias empty = FolderItemAlias::FromFile(QString());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Resolve(), QString());
    EXPECT_FALSE(empty.OriginalExists());
    // The braces matter: with parentheses this statement would declare a function instead of
    // building an alias.
    EXPECT_THROW(FolderItemAlias{QString()}, NilObjectException);
}
