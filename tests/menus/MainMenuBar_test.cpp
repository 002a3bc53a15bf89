/*
 * Compares the whole menu bar, written out as text, with a fixed table, then checks shortcuts,
 * lookup by name and a build that fails halfway. Most of the tests work on the one bar behind
 * MainMenuBar::Instance(). The test that adds entries at run time therefore has to take them out
 * again, or the table comparison would depend on the order in which the tests run. The failing
 * build uses a bar object of its own for the same reason.
 */
#include "menus/MNU_CopyReplacePattern.h"
#include "menus/MNU_CopySearchPattern.h"
#include "menus/MNU_Templates.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItemKinds.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// One line per entry, depth-first: indentation = depth below the bar, then
// Name|Caption|Shortcut|Class|AutoEnable, where Shortcut "~" means none was ever set.
QStringList describe(const QList<QAction *> &entries, int depth)
{
    // Each entry gives one line, followed at once by the lines of its submenu one level deeper, so
    // the list keeps the order seen on screen.
    QStringList lines;
    for (const QAction *entry : entries) {
        const QString shortcut = MainMenuBar::HasKeyboardShortcut(entry)
                                     ? MainMenuBar::KeyboardShortcut(entry)
                                     : QStringLiteral("~");
        // Two blanks per level: FileNew, at depth 1, becomes two blanks and then
        // FileNew|&New|Ctrl+N|MenuItem|y. An empty shortcut field means that an empty text was
        // set, which is not the same as the tilde.
        lines << QString(depth * 2, u' ') + QStringList{entry->objectName(), MainMenuBar::Caption(entry),
                                                        shortcut, MainMenuBar::ClassOf(entry),
                                                        MainMenuBar::AutoEnable(entry) ? "y" : "n"}
                                                .join(u'|');
        if (entry->menu())
            lines << describe(entry->menu()->actions(), depth + 1);
    }
    return lines;
}

QStringList describeBar()
{
    // The title of a top menu is the menu's own action, so the titles can go through the same walk
    // as the entries below them.
    QList<QAction *> tops;
    for (QMenu *menu : MainMenuBar::Instance().TopMenus())
        tops << menu->menuAction();
    return describe(tops, 0);
}

// Order, indentation and every field count, so a change to the bar needs the same change here. The
// raw string ends at the first closing parenthesis directly followed by a double quote; the
// captions with a quote inside parentheses have these two the other way round and do no harm.
// There is no line break after the last entry, as it would add an empty expected line.
const char *const kExpectedBar = R"(FileMenu|&File||MenuItem|y
  FileNew|&New|Ctrl+N|MenuItem|y
  FileOpen|&Open...|Ctrl+O|MenuItem|y
  FileOpenAsTemplate|Open As &Template...|Ctrl+Shift+O|MenuItem|y
  FileReload|&Reload...||MenuItem|y
  FileClose|&Close|Ctrl+W|MenuItem|n
  UntitledSeparator|-|~|MenuItem|y
  FileSave|&Save|Ctrl+S|MenuItem|y
  FileSaveAs|Save &As...|Ctrl+Shift+S|MenuItem|y
  FileSaveToTemplates|Sa&ve To Templates...|Ctrl+Alt+S|MenuItem|y
  UntitledSeparator1|-|~|MenuItem|y
  FileLoadSource|&Load Source...|Ctrl+L|MenuItem|y
  FileReloadSource|Reloa&d Source|Ctrl+R|MenuItem|y
  UntitledSeparator3|-|~|MenuItem|y
  FileSaveReplacedTextAs|Save R&eplaced Text As...||MenuItem|n
  FileExportMatchListTo|Export &Match List To|~|MenuItem|n
    ExportMatchListToText|&Text...||MenuItem|n
    ExportMatchListToExcel|E&xcel...||MenuItem|n
    ExportMatchListToFMPXML|&FileMaker Pro XML...||MenuItem|n
    ExportMatchListToClipboard|Clipboard||MenuItem|y
  UntitledSeparator11|-|~|MenuItem|y
  FileQuit|E&xit|Ctrl+Q|QuitMenuItem|y
EditMenu|&Edit||MenuItem|y
  EditUndoer|&Undo|Ctrl+Z|MenuItem|n
  EditRedoer|&Redo|Ctrl+Shift+Z|MenuItem|n
  UntitledMenu1|-|~|MenuItem|y
  EditCut|Cu&t|Ctrl+X|MenuItem|y
  EditCopy|&Copy|Ctrl+C|MenuItem|y
  EditCopyPatternAs|Cop&y Pattern As|~|MenuItem|n
    CopyAsSearchSubmenu|&Search Pattern|~|MenuItem|n
      CopyAsSearchPatternRaw|&Raw||MNU_CopySearchPattern|n
      CopyAsSearchPatternEscapedDoubleQuote|Escaped For &Double-Quote (")||MNU_CopySearchPattern|n
      CopyAsSearchPatternEscapedSingleQuote|Escaped For &Single-Quote (')||MNU_CopySearchPattern|n
    CopyAsReplaceSubmenu|&Replace Pattern|~|MenuItem|n
      CopyAsReplacePatternRaw|&Raw||MNU_CopyReplacePattern|n
      CopyAsReplacePatternEscapedDoubleQuote|Escaped For &Double-Quote (")||MNU_CopyReplacePattern|n
      CopyAsReplacePatternEscapedSingleQuote|Escaped For &Single-Quote (')||MNU_CopyReplacePattern|n
    UntitledSeparator9|-|~|MenuItem|y
    CopyAs4DSubmenu|&4D|~|MenuItem|n
      CopyAs4DSearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAs4DCode|&Code (match only)||MNU_CopySearchPattern|n
      CopyAs4DCodeFrench|Code (match only, &French)||MNU_CopySearchPattern|n
    CopyAsAppleScriptSubmenu|&AppleScript|~|MenuItem|n
      CopyAsAppleScriptSearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAsAppleScriptReplacePattern|&Replace Pattern||MNU_CopyReplacePattern|n
      CopyAsAppleScriptCode|&Code||MNU_CopySearchPattern|n
    CopyAsJavaScriptSubmenu|&JavaScript|~|MenuItem|n
      CopyAsJavaScriptSearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAsJavaScriptReplacePattern|&Replace Pattern||MNU_CopyReplacePattern|n
      CopyAsJavaScriptCode|&Code||MNU_CopySearchPattern|n
    CopyAsObjectiveCSubmenu|Objective-C|~|MenuItem|n
      CopyAsObjectiveCSearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAsObjectiveCReplacePattern|&Replace Pattern||MNU_CopyReplacePattern|n
      CopyAsObjectiveCCode|&Code||MNU_CopySearchPattern|n
    CopyAsPerlSubmenu|&Perl|~|MenuItem|n
      CopyAsPerlSearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAsPerlReplacePattern|&Replace Pattern||MNU_CopyReplacePattern|n
      CopyAsPerlCode|&Code||MNU_CopySearchPattern|n
    CopyAsPHPSubmenu|P&HP|~|MenuItem|n
      CopyAsPHPSearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAsPHPReplacePattern|&Replace Pattern||MNU_CopyReplacePattern|n
      CopyAsPHPCode|&Code||MNU_CopySearchPattern|n
    CopyAsRubySubmenu|R&uby|~|MenuItem|n
      CopyAsRubySearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAsRubyReplacePattern|&Replace Pattern||MNU_CopyReplacePattern|n
      CopyAsRubyCode|&Code||MNU_CopySearchPattern|n
    CopyAsXojoSubmenu|&Xojo|~|MenuItem|n
      CopyAsXojoSearchPattern|&Search Pattern||MNU_CopySearchPattern|n
      CopyAsXojoReplacePattern|&Replace Pattern||MNU_CopyReplacePattern|n
      CopyAsXojoCode|&Code (Native)||MNU_CopySearchPattern|n
      CopyAsRegExMBSCode|Code (RegEx&MBS)||MNU_CopySearchPattern|n
  EditPaste|&Paste|Ctrl+V|MenuItem|n
  EditPastePatternSubmenu|Paste Patt&ern From|~|MenuItem|n
    PastePatternFromAppleScript|&AppleScript||MenuItem|n
    PastePatternFromJavaScript|&JavaScript||MenuItem|n
    PastePatternFromObjectiveC|&Objective-C||MenuItem|n
    PastePatternFromPHP|P&HP||MenuItem|n
    PastePatternFromXojo|&Xojo||MenuItem|n
    PastePatternFromRuby|R&uby||MenuItem|n
  EditPasteSpecial|Paste &Special...|Ctrl+Shift+V|MenuItem|y
  EditClear|&Delete||MenuItem|y
  UntitledMenu0|-|~|MenuItem|y
  EditSelectAll|Select &All|Ctrl+A|MenuItem|y
  EditToggleInvisiblesSeparator|-|~|MenuItem|y
  EditToggleInvisibles|Toggle &Invisibles|Ctrl+Alt+I|MenuItem|y
  UntitledSeparator6|-|~|MenuItem|y
  EditConvertLineEndingsTo|Con&vert Line Endings To|~|MenuItem|y
    ConvertLineEndingsToMac|&Mac (return)||MenuItem|y
    ConvertLineEndingsToWindows|&Windows (return-linefeed)||MenuItem|y
    ConvertLineEndingsToUnix|&Unix (linefeed)||MenuItem|y
  UntitledSeparator7|-|~|MenuItem|y
  EditFind|&Find...|Ctrl+F|MenuItem|n
  EditFindAgain|Find A&gain|Ctrl+G|MenuItem|n
  UntitledSeparator5|-|~|AppleMenuItem|y
  MenuPreferences|Prefere&nces...|Ctrl+,|PrefsMenuItem|y
TemplatesMenu|&Templates||MNU_Templates|y
  TemplatesShowFolder|&Open Templates Folder||MenuItem|y
  UntitledSeparator12|-|~|MenuItem|y
WindowMenu|&Window||MenuItem|y
  WindowMinimize|Mi&nimize|Ctrl+M|MenuItem|y
  WindowZoom|&Zoom||MenuItem|y
  WindowTileWindows|&Tile Windows||MenuItem|n
  UntitledSeparator8|-|~|MenuItem|y
  WindowCharacterChart|&Character Chart||MenuItem|y
  UntitledSeparator2|-|~|MenuItem|y
HelpMenu|&Help||MenuItem|y
  MenuAbout|&About Pattwick||AppleMenuItem|y
  UntitledSeparator0|-|~|AppleMenuItem|y
  HelpDisableHelpTags|&Show Help Tags|Ctrl+H|MenuItem|y
  UntitledSeparator10|-|~|MenuItem|y
  MenuCheckForUpdates|&Check For Updates...||AppleMenuItem|y
  HelpSendEmail|Send &E-mail To Support||MenuItem|y
  HelpVisitQuorvaneWebSite|&Visit Quorvane Web Site||MenuItem|y
  UntitledSeparator4|-|~|MenuItem|y
  HelpDownloadSamples|&Download Samples...||MenuItem|y)";

} // namespace

TEST(MainMenuBar, WholeBarMatchesItsTables)
{
    const QStringList expected = QString::fromUtf8(kExpectedBar).split(u'\n');
    const QStringList actual = describeBar();
    // Runs to the end of the longer list. QStringList::value gives an empty string past the end,
    // so a missing or surplus entry fails with its index instead of reading out of range. One
    // inserted entry shifts all later lines, so the first failure is the one to look at.
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
        EXPECT_EQ(actual.value(i), expected.value(i)) << "entry " << i;

    // One instance, and every name is unique ignoring case and found by the lookup.
    EXPECT_EQ(&MainMenuBar::Instance(), &MainMenuBar::Instance());
    QSet<QString> names;
    for (const QString &line : actual) {
        // Trimming removes the indentation, and section 0 is the text before the first bar
        // character, the entry's name.
        const QString name = line.trimmed().section(u'|', 0, 0);
        EXPECT_FALSE(names.contains(name.toLower())) << name.toStdString();
        names.insert(name.toLower());
        // The name is asked for in capitals, FILENEW for FileNew, while the check on objectName
        // below still wants the original spelling.
        QAction *entry = MainMenuBar::Instance().Lookup(name.toUpper());
        ASSERT_NE(entry, nullptr) << name.toStdString();
        EXPECT_EQ(entry->objectName(), name);
        EXPECT_TRUE(entry->isVisible()) << name.toStdString();
        // A caption of a single hyphen is what marks a separator, and the action must agree with
        // it in both directions.
        EXPECT_EQ(entry->isSeparator(), MainMenuBar::Caption(entry) == "-") << name.toStdString();
    }
}

TEST(MainMenuBar, SeparatorsAndSubmenuTitlesCarryNoKey)
{
    // The shortcut texts turn into real key sequences; titles and separators have none.
    struct Case {
        const char *name;
        QKeySequence expected;
    };
    // In "Ctrl+," the comma is the key itself, not the mark between two key strokes. FileReload
    // was given an empty shortcut text, the two entries after it none at all; all three must end
    // up with an empty key sequence.
    const Case cases[] = {
        {"FileOpenAsTemplate", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"FileSaveToTemplates", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"MenuPreferences", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"EditRedoer", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"FileReload", QKeySequence()},
        {"EditCopyPatternAs", QKeySequence()},
        {"UntitledSeparator5", QKeySequence()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainMenuBar::Instance().Lookup(c.name)->shortcut(), c.expected) << c.name;
}

TEST(MainMenuBar, LookupFollowsEntriesAddedAndRemovedLater)
{
    // The shared bar is changed below, so each addition is removed again before the test ends.
    MainMenuBar &bar = MainMenuBar::Instance();
    QAction *deep = bar.Lookup("copyassearchpatternraw");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->objectName(), "CopyAsSearchPatternRaw");
    EXPECT_NE(bar.LookupAs<MNU_CopySearchPattern>("CopyAsSearchPatternRaw"), nullptr);
    // The typed lookup tells two failures apart: an entry of another class raises
    // TypeMismatchException, a missing one NilObjectException. Plain Lookup answers a missing name
    // with null instead.
    EXPECT_THROW(bar.LookupAs<MNU_CopyReplacePattern>("CopyAsSearchPatternRaw"), TypeMismatchException);
    EXPECT_THROW(bar.LookupAs<QAction>("NoSuchEntry"), NilObjectException);
    EXPECT_NE(qobject_cast<MNU_Templates *>(bar.LookupMenu("TemplatesMenu")), nullptr);

    // Added at run time, with its submenu, then renamed, removed and deleted.
    QMenu *window = bar.LookupMenu("WindowMenu");
    auto *added = window->addAction("Added \xF0\x9F\x98\x80");
    // The name is set after the action has joined the menu, and changed once more below. Lookup
    // must therefore go by the current names; a list made when entries are added would miss this
    // one and still find the old name after the change.
    added->setObjectName("WindowWindowSelection");
    EXPECT_EQ(bar.Lookup("windowwindowselection"), added);
    added->setObjectName("Renamed");
    EXPECT_EQ(bar.Lookup("WindowWindowSelection"), nullptr);
    EXPECT_EQ(bar.Lookup("renamed"), added);
    // removeAction takes the action out of the menu without deleting it, so it is still valid here
    // and has to be deleted separately.
    window->removeAction(added);
    EXPECT_EQ(bar.Lookup("Renamed"), nullptr);
    delete added;

    auto *sub = new QMenu(window);
    sub->setObjectName("RuntimeSub");
    // A submenu consists of two objects, the QMenu and its menuAction. The action is what stands
    // in the parent menu's list, so it needs the name as well.
    sub->menuAction()->setObjectName("RuntimeSub");
    QAction *inner = sub->addAction("inner");
    inner->setObjectName("RuntimeInner");
    // No entry in the expected table uses Ctrl+Alt+F12, so a match can only come from the entry
    // added here.
    const QKeySequence innerKey(Qt::CTRL | Qt::ALT | Qt::Key_F12);
    inner->setShortcut(innerKey);
    window->addMenu(sub);
    EXPECT_NE(bar.Lookup("RuntimeInner"), nullptr);
    EXPECT_EQ(bar.EntryForShortcut(innerKey), inner);
    // Deleted while still in the bar: its entries go with it, and no enabling or shortcut
    // search touches them afterwards.
    delete sub;
    EXPECT_EQ(bar.Lookup("RuntimeSub"), nullptr);
    EXPECT_EQ(bar.Lookup("RuntimeInner"), nullptr);
    EXPECT_EQ(bar.EntryForShortcut(innerKey), nullptr);
    // Goes over the bar once more after the deletion; a pointer kept to a deleted entry would be
    // used here.
    bar.ApplyAutomaticEnabling();
    // Back to the six entries the table lists for the Window menu: Minimize, Zoom, Tile Windows,
    // Character Chart and two separators.
    EXPECT_EQ(window->actions().size(), 6);
}

namespace
{

// A bar whose Help builder adds an entry below a submenu that was never appended.
class BrokenBar : public MainMenuBar
{
public:
    using MainMenuBar::Build;

protected:
    // Build reaches this override in place of the regular Help menu, while the other four menus
    // are built as usual.
    void HelpMenu() override
    {
        // The second field is the path of the receiving menu, with a slash between levels; an
        // empty path makes a top menu. The rows are taken in order, so MenuAbout is in place when
        // HelpMenu/Missing cannot be found, and NeverBuilt is never reached.
        AddEntries({
            {Kind::Menu, "", "HelpMenu", true, "&Help"},
            {Kind::Item, "HelpMenu", "MenuAbout", true, "&About Pattwick"},
            {Kind::Item, "HelpMenu/Missing", "Orphan", true, "&Orphan"},
            {Kind::Item, "HelpMenu", "NeverBuilt", true, "&Never"},
        });
    }
};

} // namespace

TEST(MainMenuBar, MissingReceivingMenuStopsTheBuildKeepingWhatWasAppended)
{
    // Build is called on the finished object, since a virtual call made in the base class
    // constructor would not arrive at the HelpMenu override.
    BrokenBar bar;
    EXPECT_THROW(bar.Build(), NilObjectException);
    // File, Edit, Templates, Window and the incomplete Help menu, which was appended before its
    // third row failed. Nothing is rolled back. The count is asserted because last() below needs a
    // list that is not empty.
    ASSERT_EQ(bar.TopMenus().size(), 5);
    EXPECT_NE(bar.Lookup("CopyAsRegExMBSCode"), nullptr);
    EXPECT_NE(bar.Lookup("MenuAbout"), nullptr);
    EXPECT_EQ(bar.Lookup("Orphan"), nullptr);
    EXPECT_EQ(bar.Lookup("NeverBuilt"), nullptr);
    // MenuAbout alone: the row that failed and the one after it left nothing behind.
    EXPECT_EQ(bar.TopMenus().last()->actions().size(), 1);
}
