/*
 * Drives the bar's Templates menu over real files in a temporary folder and compares what each
 * opening lists. A test creates files, folders or links, opens the menu through the fixture, and
 * turns the resulting actions into strings that show nesting, separators and disabled entries. The
 * menu belongs to the bar and is only borrowed here, while the folder source and the opener are
 * static hooks that the fixture clears at its end. Whether an opening reads the folder again
 * depends on the folder's modification time, so some tests set that time by hand.
 */
#include "menus/MNU_TemplateItem.h"
#include "menus/MNU_Templates.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// The Templates menu of the bar over a fresh templates folder of its own.
class TemplatesMenuTest : public ::testing::Test
{
protected:
    // The folder has to exist before the menu is opened, since a missing one leaves the earlier
    // entries in place. The source captures the fixture and reads folder at each call, so it must
    // not outlive the fixture.
    TemplatesMenuTest()
    {
        menu = qobject_cast<MNU_Templates *>(MainMenuBar::Instance().LookupMenu("TemplatesMenu"));
        folder = QDir(dir.path()).filePath("Templates");
        QDir().mkpath(folder);
        MNU_Templates::SetFolderSource([this] { return folder; });
    }
    // Clears both static hooks, because the folder source holds this fixture and a test's opener
    // may hold references to its local variables.
    ~TemplatesMenuTest() override
    {
        MNU_Templates::SetFolderSource({});
        MNU_TemplateItem::SetOpener({});
    }

    void touch(const QString &relative)
    {
        QFile file(QDir(folder).filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }
    void makeFolder(const QString &relative) { ASSERT_TRUE(QDir(folder).mkpath(relative)); }
    // Sets the folder's modification time an hour back, as a folder long left alone has.
    void settle(const QString &path)
    {
        // utimensat takes the access time first and the modification time second; both are set to
        // the same moment.
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    // Opens the menu as a user does and closes it again; its entries after the fixed two.
    QList<QAction *> open()
    {
        menu->popup(QPoint(10, 10));
        // QTRY_VERIFY returns without a value when it times out, which a function returning a list
        // cannot do, so it runs inside a lambda of its own.
        [this] { QTRY_VERIFY(menu->isVisible()); }();
        menu->close();
        return menu->actions().mid(2);
    }

    static QStringList shape(const QList<QAction *> &entries)
    {
        QStringList out;
        for (const QAction *entry : entries) {
            QString line = MainMenuBar::Caption(entry);
            if (!entry->isEnabled())
                line += " (off)";
            // The mark tells a real separator from a template called "-.pattwick", whose caption
            // is also "-".
            if (entry->isSeparator())
                line += " (separator)";
            if (entry->menu())
                line += " [" + shape(entry->menu()->actions()).join(", ") + "]";
            out << line;
        }
        return out;
    }

    QTemporaryDir dir;
    QString folder;
    MNU_Templates *menu = nullptr;
};

} // namespace

TEST_F(TemplatesMenuTest, ListsTemplatesAndFoldersSortedByName)
{
    // Only five of these ten appear: the suffix in capitals counts too, but names beginning with a
    // dot, other suffixes and a blank between the dot and the suffix are left out. Just the last
    // suffix is cut, so a.b.pattwick becomes a.b.
    for (const char *name :
         {"Report.pattwick", "a.b.pattwick", ".pattwick", "x.txt", "noext", ".hidden.pattwick",
          "Upper.PATTWICK", "R&D.pattwick", "-.pattwick", "with blank. pattwick"})
        touch(QString::fromUtf8(name));
    touch("Mail " + kSmiley + ".pattwick");
    makeFolder("Old.Stuff");
    makeFolder(".hidden folder");
    makeFolder("Nested/Deeper");
    touch("Nested/Inner.pattwick");

    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(shape(menu->actions().mid(0, 2)), QStringList({"&Open Templates Folder", "- (separator)"}));
    EXPECT_EQ(shape(open()),
              QStringList({"-", "a.b", "Mail " + kSmiley, "Nested [Deeper [No Items (off)], Inner]",
                           "Old.Stuff [No Items (off)]", "R&&D", "Report", "Upper"}));
    for (QAction *entry : menu->actions().mid(2))
        EXPECT_TRUE(qobject_cast<MNU_TemplateItem *>(entry)) << entry->text().toStdString();

    // Choosing an entry opens its file as a template.
    QStringList opened;
    MNU_TemplateItem::SetOpener([&](const QString &path) { opened << path; });
    menu->actions().at(2 + 6)->trigger();
    EXPECT_EQ(opened, QStringList({QDir(folder).filePath("Report.pattwick")}));

    // While a modal dialog is in front every item is off, those in submenus too.
    menu->DisableItems();
    EXPECT_EQ(shape(menu->actions()).filter("(off)").size(), menu->actions().size());
    EXPECT_FALSE(menu->actions().at(2 + 3)->menu()->actions().at(1)->isEnabled());
    MenuDispatch::EnableMenuItems(); // the entries come back with their files
    EXPECT_TRUE(menu->actions().at(2 + 6)->isEnabled());
}

TEST_F(TemplatesMenuTest, AnEmptyFolderShowsNoItemsAndANewFileAppearsAtTheNextOpening)
{
    EXPECT_EQ(shape(menu->actions().mid(0, 2)), QStringList({"&Open Templates Folder", "- (separator)"}));
    EXPECT_EQ(shape(open()), QStringList({"No Items (off)"}));
    EXPECT_EQ(menu->actions().size(), 3);
    touch("First.pattwick");
    EXPECT_EQ(shape(open()), QStringList({"First"}));
    touch("Second.pattwick");
    EXPECT_EQ(shape(open()), QStringList({"First", "Second"}));
    QFile::remove(QDir(folder).filePath("First.pattwick"));
    EXPECT_EQ(shape(open()), QStringList({"Second"}));
}

TEST_F(TemplatesMenuTest, AnUnchangedFolderIsNotReadAgain)
{
    touch("One.pattwick");
    settle(folder);
    const QList<QAction *> first = open();
    ASSERT_EQ(first.size(), 1);
    const QPointer<QAction> kept = first.first();
    EXPECT_EQ(open(), first);
    EXPECT_TRUE(kept);

    // Only the folder's own time counts: a template added inside a sub-folder waits for it.
    makeFolder("Sub");
    // This time is an hour before the present clock, so it is still a little later than the one
    // set by the first settle, and the menu sees a change.
    settle(folder);
    EXPECT_EQ(shape(open()), QStringList({"One", "Sub [No Items (off)]"}));
    touch("Sub/Inside.pattwick");
    settle(QDir(folder).filePath("Sub"));
    EXPECT_EQ(shape(open()), QStringList({"One", "Sub [No Items (off)]"}));
    touch("Two.pattwick");
    EXPECT_EQ(shape(open()), QStringList({"One", "Sub [Inside]", "Two"}));
    EXPECT_FALSE(kept); // the old entries are gone with the refill
}

TEST_F(TemplatesMenuTest, LinksBackIntoTheTreeEndTheListing)
{
    touch("Top.pattwick");
    makeFolder("Sub");
    touch("Sub/Inner.pattwick");
    // Back and Loop both lead to the templates folder itself; neither may appear below, since
    // following them would never come to an end.
    ASSERT_EQ(symlink(QFile::encodeName(folder).constData(),
                      QFile::encodeName(QDir(folder).filePath("Sub/Back")).constData()),
              0);
    ASSERT_EQ(symlink(QFile::encodeName(folder).constData(),
                      QFile::encodeName(QDir(folder).filePath("Loop")).constData()),
              0);
    // A link to a folder outside the tree is listed like a folder.
    QDir(dir.path()).mkpath("Elsewhere");
    QFile(QDir(dir.path()).filePath("Elsewhere/Shared.pattwick")).open(QIODevice::WriteOnly);
    ASSERT_EQ(symlink(QFile::encodeName(QDir(dir.path()).filePath("Elsewhere")).constData(),
                      QFile::encodeName(QDir(folder).filePath("Linked")).constData()),
              0);
    EXPECT_EQ(shape(open()), QStringList({"Linked [Shared]", "Sub [Inner]", "Top"}));
}

TEST_F(TemplatesMenuTest, AFolderThatCannotBeHadLeavesTheMenuAsItWas)
{
    touch("Kept.pattwick");
    EXPECT_EQ(shape(open()), QStringList({"Kept"}));
    // An empty path and a path that does not exist are treated alike: the entries of the last good
    // reading stay.
    MNU_Templates::SetFolderSource([] { return QString(); });
    EXPECT_EQ(shape(open()), QStringList({"Kept"}));
    MNU_Templates::SetFolderSource([this] { return folder + "/missing"; });
    EXPECT_EQ(shape(open()), QStringList({"Kept"}));
}
