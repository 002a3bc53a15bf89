/*
 * Checks how menu entries follow a given state: the Reload Source caption, the File and Edit
 * entries that Apply sets from a State, and the Copy Pattern As leaves that
 * AdjustCopyAsMenuEnabled switches. Apply works on the one bar behind MainMenuBar::Instance(), so
 * what one case leaves there is the starting point of the next. AdjustCopyAsMenuEnabled is handed
 * its menu, which lets the same checks run on the bar and on a context menu copy.
 */
#include "menus/MNU_CopyReplacePattern.h"
#include "menus/MNU_CopySearchPattern.h"
#include "menus/M_WindowMenuEnabling.h"
#include "menus/MainMenuBar.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace M_WindowMenuEnabling;

namespace
{

// One character but two UTF-16 units in a QString, so counting or cutting by units instead of
// characters would give a wrong caption.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Lookup gives null for an unknown name and the callers use the result unchecked, so the name has
// to exist in the bar.
QAction *entry(const char *name)
{
    return MainMenuBar::Instance().Lookup(QString::fromLatin1(name));
}

// The leaves two levels below a Copy Pattern As item: how many of each kind are enabled.
struct LeafCount {
    int search = 0, searchEnabled = 0, replace = 0, replaceEnabled = 0;
};
LeafCount countLeaves(const QAction *copyAs)
{
    LeafCount count;
    for (const QAction *submenu : copyAs->menu()->actions()) {
        if (!submenu->menu())
            continue;
        for (const QAction *leaf : submenu->menu()->actions()) {
            // The kind is told by class, not by name, so a leaf in a copied menu counts only if
            // the copy kept its class.
            if (qobject_cast<const MNU_CopySearchPattern *>(leaf)) {
                ++count.search;
                count.searchEnabled += leaf->isEnabled();
            } else if (qobject_cast<const MNU_CopyReplacePattern *>(leaf)) {
                ++count.replace;
                count.replaceEnabled += leaf->isEnabled();
            }
        }
    }
    return count;
}

// Creates an empty file, closed when the local QFile goes out of scope, and returns its path. A
// failed open is reported but does not stop the test.
QString touch(const QDir &dir, const QString &name)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    return file.fileName();
}

} // namespace

TEST(M_WindowMenuEnabling, ReloadSourceNamesTheFileCutInTheMiddle)
{
    const QString fifty = kSmiley + QString(48, 'a') + "z";                             // 50 characters
    const QString fiftyOne = kSmiley + QString(24, 'b') + "c" + QString(24, 'd') + "e"; // 51
    struct Case {
        QString name, caption;
    };
    // A name of 50 characters stays whole. At 51, the first 25 and the last 24 are kept around
    // three dots: fiftyOne loses its c and one d. Blanks at the cut go afterwards, so 24 x's and a
    // blank fill the first 25 places but show as 24 x's.
    const Case cases[] = {
        {"notes.txt", "Reload Source From \"notes.txt\""},
        {fifty, "Reload Source From \"" + fifty + "\""},
        {fiftyOne, "Reload Source From \"" + kSmiley + QString(24, 'b') + "..." + QString(23, 'd') + "e\""},
        // A blank on either side of the cut is dropped.
        {QString(24, 'x') + " " + QString(25, 'y') + "z",
         "Reload Source From \"" + QString(24, 'x') + "..." + QString(23, 'y') + "z\""},
        {QString(27, 'x') + " " + QString(22, 'y') + "z",
         "Reload Source From \"" + QString(25, 'x') + "..." + QString(22, 'y') + "z\""},
        // A name's ampersands are shown, not taken as access keys; quotes stay as they are.
        {"R&D \"final\".txt", "Reload Source From \"R&&D \"final\".txt\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReloadSourceCaption("/some/folder/" + c.name), c.caption) << c.name.toStdString();
}

TEST(M_WindowMenuEnabling, ReloadSourceFollowsShiftAndTheRememberedFile)
{
    MainMenuBar::Instance();
    QTemporaryDir dir;
    const QString existing = touch(QDir(dir.path()), "source " + kSmiley + ".txt");
    const QString gone = dir.filePath("gone.txt");
    struct Case {
        bool shift;
        QString info, file;
        QString caption;
        bool enabled;
        QString shortcut;
    };
    // With Shift a remembered path is enough, even if its file is gone; without Shift the file
    // must exist. With no path, Shift changes nothing. Each row without a shortcut is followed by
    // one expecting Ctrl+R, so the key must also come back.
    const Case cases[] = {
        {false, existing, existing, "Reload Source From \"source " + kSmiley + ".txt\"", true, "Ctrl+R"},
        {true, existing, existing, "Detach Source", true, ""},
        {false, gone, gone, "Reload Source", false, "Ctrl+R"},
        {true, gone, gone, "Detach Source", true, ""},
        {false, "", "", "Reload Source", false, "Ctrl+R"},
        {true, "", "", "Reload Source", false, "Ctrl+R"},
    };
    for (const Case &c : cases) {
        State state;
        state.shift = c.shift;
        state.sourceFolderItemInfo = c.info;
        state.sourceFile = c.file;
        Apply(state);
        QAction *reload = entry("FileReloadSource");
        const std::string which = c.file.toStdString() + (c.shift ? " with Shift" : "");
        EXPECT_EQ(reload->text(), c.caption) << which;
        EXPECT_EQ(reload->isEnabled(), c.enabled) << which;
        // The shortcut lives both as text and as the action's key sequence. Both must go together,
        // or Ctrl+R would still trigger Detach Source.
        EXPECT_EQ(MainMenuBar::KeyboardShortcut(reload), c.shortcut) << which;
        EXPECT_EQ(reload->shortcut().isEmpty(), c.shortcut.isEmpty()) << which;
    }
}

TEST(M_WindowMenuEnabling, FileItemsAndTheCopyPatternAsCaption)
{
    MainMenuBar::Instance();
    struct Case {
        bool doReplace, replacedEmpty, alt;
        QString document;
        bool saveReplaced, reload;
        QString copyAs;
    };
    // Saving needs replace mode and a non-empty result. FileReload is enabled by a document path
    // whose file is never created here, unlike the source file above.
    const Case cases[] = {
        {false, false, false, "", false, false, "Cop&y Pattern As"},
        {true, true, false, "/gone/doc.pattwick", false, true, "Cop&y Pattern As"},
        {true, false, true, "", true, false, "Cop&y Pattern Without Comments As"},
    };
    for (const Case &c : cases) {
        State state;
        state.doReplace = c.doReplace;
        state.replacedTextEmpty = c.replacedEmpty;
        state.alt = c.alt;
        state.documentFile = c.document;
        // Switched off by hand so that the check below proves Apply turned it on.
        entry("FileClose")->setEnabled(false);
        Apply(state);
        EXPECT_EQ(entry("FileSaveReplacedTextAs")->isEnabled(), c.saveReplaced)
            << c.doReplace << c.replacedEmpty;
        EXPECT_EQ(entry("FileReload")->isEnabled(), c.reload) << c.document.toStdString();
        EXPECT_EQ(entry("EditCopyPatternAs")->text(), c.copyAs) << c.alt;
        EXPECT_EQ(entry("FileClose")->text(), "&Close");
        EXPECT_TRUE(entry("FileClose")->isEnabled());
        EXPECT_EQ(entry("FileClose")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    }
}

TEST(M_WindowMenuEnabling, CopyPatternAsLeavesFollowThePatternsInTheBarAndInCopies)
{
    MainMenuBar::Instance();
    QWidget owner;
    QAction *bar = entry("EditCopyPatternAs");
    QAction *copy = MainMenuBar::CloneForContextMenu(bar, &owner);
    struct Case {
        bool searchNotEmpty, doReplace;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (QAction *menu : {bar, copy}) {
        for (const Case &c : cases) {
            QList<bool> submenusBefore;
            for (const QAction *submenu : menu->menu()->actions())
                submenusBefore << submenu->isEnabled();
            AdjustCopyAsMenuEnabled(menu, c.searchNotEmpty, c.doReplace);
            const LeafCount count = countLeaves(menu);
            const std::string which = std::string(menu == bar ? "bar " : "copy ") +
                                      (c.searchNotEmpty ? "pattern " : "empty ") +
                                      (c.doReplace ? "replace" : "search");
            // Search leaves: 3 raw or escaped, 3 for 4D, 2 for each of the six languages from
            // AppleScript to Ruby, 3 for Xojo, 21 in all. Replace leaves: 3 raw or escaped and 1
            // for each of seven languages, 10 in all. The Code leaves are of the search kind, so
            // they follow the search pattern even in replace mode.
            EXPECT_EQ(count.search, 21) << which;
            EXPECT_EQ(count.replace, 10) << which;
            EXPECT_EQ(count.searchEnabled, c.searchNotEmpty ? 21 : 0) << which;
            EXPECT_EQ(count.replaceEnabled, c.doReplace ? 10 : 0) << which;
            // The submenus and the separator are left alone.
            QList<bool> submenusAfter;
            for (const QAction *submenu : menu->menu()->actions())
                submenusAfter << submenu->isEnabled();
            EXPECT_EQ(submenusAfter, submenusBefore) << which;
        }
    }
    AdjustCopyAsMenuEnabled(nullptr, true, true); // nothing to do, nothing raised
}
