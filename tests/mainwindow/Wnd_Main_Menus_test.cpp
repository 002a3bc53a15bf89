// The document window's menus: the options menu, the enabling of its File and Edit items, and the
// Copy Pattern As and export commands reached through the real menus.
#include "core/Pref_Pattwick.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MNU_CopyReplacePattern.h"
#include "menus/MNU_CopySearchPattern.h"
#include "menus/MainMenuBar.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"
#include "widgets/bevelButtonReplacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

class WndMainMenusTest : public MainWindowFixture<Wnd_Main>
{
protected:
    ~WndMainMenusTest() override
    {
        DialogSeams::SetFileDialogResponder({});
        // No modifier stays down for the next test.
        QWidget anyWidget;
        key(&anyWidget, QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier);
        key(&anyWidget, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    }

    Wnd_Main *open()
    {
        Wnd_Main *w = openActive();
        w->fldSearch->setFocus();
        return w;
    }

    static void toReplaceMode(Wnd_Main *w)
    {
        w->btnMode(1)->Action();
        QTRY_VERIFY(w->DoReplace() && w->fldReplaced->isVisible());
    }

    static void runSearch(Wnd_Main *w)
    {
        w->tmrDispatch_Action();
        QTRY_VERIFY_WITH_TIMEOUT(w->Dispatch() == Wnd_Main::DispatchMode::Idle, 30000);
    }

    // One key event as the platform sends it, with the modifiers held beside it; unlike QTest's
    // helpers it presses or releases no modifier key of its own.
    static void key(QWidget *to, QEvent::Type type, Qt::Key code, Qt::KeyboardModifiers held)
    {
        QKeyEvent event(type, code, held);
        QApplication::sendEvent(to, &event);
    }
    static void click(QWidget *to, Qt::Key code, Qt::KeyboardModifiers held)
    {
        key(to, QEvent::KeyPress, code, held);
        key(to, QEvent::KeyRelease, code, held);
    }

    static QAction *item(const char *name)
    {
        return MainMenuBar::Instance().Lookup(QString::fromLatin1(name));
    }

    // Opens a top menu from the window's own bar with the mouse and walks down to the last name
    // with the keys; Return chooses it (with the given modifiers held). An empty last name just
    // opens and closes the menu.
    static void choose(Wnd_Main *w, const QStringList &path, Qt::KeyboardModifiers held = {})
    {
        refocus(w);
        QMenuBar *bar = w->MenuBar();
        QAction *title = nullptr;
        for (QAction *a : bar->actions())
            if (a->menu() && a->menu()->objectName() == path.first())
                title = a;
        ASSERT_TRUE(title) << path.first().toStdString();
        QTest::mouseClick(bar, Qt::LeftButton, held, bar->actionGeometry(title).center());
        QTRY_COMPARE(QApplication::activePopupWidget(), title->menu());
        for (int i = 1; i < path.size(); ++i) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            if (path.at(i).isEmpty()) {
                menu->close();
                continue;
            }
            QAction *next = nullptr;
            for (QAction *a : menu->actions())
                if (a->objectName() == path.at(i))
                    next = a;
            ASSERT_TRUE(next) << path.at(i).toStdString();
            ASSERT_TRUE(next->isEnabled()) << path.at(i).toStdString();
            menu->setActiveAction(next);
            if (i + 1 < path.size()) {
                click(menu, Qt::Key_Right, held);
                QTRY_COMPARE(QApplication::activePopupWidget(), next->menu());
            } else {
                click(menu, Qt::Key_Return, held);
            }
        }
        QTRY_VERIFY(!QApplication::activePopupWidget());
        refocus(w);
    }

    // The offscreen platform gives the focus back to no one after a popup.
    static void refocus(Wnd_Main *w)
    {
        const auto focused = [w] {
            QWidget *focus = QApplication::focusWidget();
            return QApplication::activeWindow() == w && focus && focus->window() == w;
        };
        if (focused())
            return;
        w->activateWindow();
        w->fldSearch->setFocus();
        QTRY_VERIFY(focused());
    }

    // The entries of the options menu as a press of the Options button shows them.
    struct Shown {
        QString name;
        bool checked, enabled;
    };
    // Presses the Options button with the mouse and reads the menu it shows; then chooses the
    // entries of `path` (by name or caption, a submenu first) with the keys, or closes the menu.
    static QList<Shown> pressOptions(Wnd_Main *w, const QStringList &path = {})
    {
        QList<Shown> shown;
        // The button ignores presses for a moment after its menu has closed.
        [&] { QTRY_VERIFY(!w->btnOptions->IsMenuShowing()); }();
        QTimer::singleShot(0, [&shown, path] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                shown.append({a->objectName(), a->isChecked(), a->isEnabled()});
            if (path.isEmpty()) {
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            for (const QString &step : path) {
                for (QAction *a : menu->actions())
                    if (a->objectName() == step || a->text() == step)
                        menu->setActiveAction(a);
                if (QMenu *sub = menu->activeAction() ? menu->activeAction()->menu() : nullptr) {
                    QTest::keyClick(menu, Qt::Key_Right);
                    menu = sub;
                } else {
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            }
        });
        QTest::mouseClick(w->btnOptions, Qt::LeftButton, {}, QPoint(5, 5));
        [&] { QTRY_VERIFY(!QApplication::activePopupWidget()); }();
        return shown;
    }
};

} // namespace

TEST_F(WndMainMenusTest, ThePatternsOwnModesLockOptionsUntilTheyAreGone)
{
    Wnd_Main *w = open();
    MNU_OptionsMenu &model = w->OptionsMenu();
    model.OptionItem(0)->Checked = false;
    model.OptionItem(1)->Checked = false;
    model.OptionItem(2)->Checked = true;
    model.OptionItem(6)->Checked = false;
    w->fldSearch->SetText("(?s-i)abc" + kSmiley);
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());

    QList<Shown> shown = pressOptions(w);
    ASSERT_EQ(shown.size(), 13);
    struct Expect {
        int position;
        bool checked, enabled;
    };
    for (const Expect &e : {Expect{1, true, false}, Expect{0, true, false}, Expect{2, true, true},
                            Expect{6, false, true}, Expect{3, model.OptionItem(3)->Checked, true}}) {
        EXPECT_EQ(shown.at(e.position).checked, e.checked) << e.position;
        EXPECT_EQ(shown.at(e.position).enabled, e.enabled) << e.position;
    }
    EXPECT_FALSE(shown.at(10).enabled);

    // Without the group the items are free again and keep the marks it forced.
    w->fldSearch->SetText("abc");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    shown = pressOptions(w);
    ASSERT_EQ(shown.size(), 13);
    for (int position : {0, 1}) {
        EXPECT_TRUE(shown.at(position).checked) << position;
        EXPECT_TRUE(shown.at(position).enabled) << position;
    }
    // Choosing an item turns its mark over once.
    w->SetIsDirty(false);
    pressOptions(w, {"mnuRegExOptions0"});
    EXPECT_FALSE(model.OptionItem(0)->Checked);
    EXPECT_TRUE(w->IsDirty());
    EXPECT_FALSE(w->MyRegExOptions().CaseSensitive == model.OptionItem(0)->Checked &&
                 w->Dispatch() == Wnd_Main::DispatchMode::Idle);
}

TEST_F(WndMainMenusTest, ALineEndTypeOutsideTheRowsOpensAsAnyLineEnding)
{
    struct Case {
        QString stored;
        int used;
    };
    const Case cases[] = {{"3", 3}, {"7", 0}, {"-1", 0}, {"99999999999", 0}, {"abc", 0}};
    for (const Case &c : cases) {
        sPrefs->Set("DefaultRegExOptionLineEndType", c.stored);
        Wnd_Main *w = open();
        EXPECT_EQ(w->LineEndTypePref(), c.used) << c.stored.toStdString();
        EXPECT_EQ(w->MyRegExOptions().LineEndType, c.used) << c.stored.toStdString();
        const MNU_LineEndingsMenu *rows = w->OptionsMenu().LineEndingsMenu();
        for (int i = 0; i < rows->Count(); ++i)
            EXPECT_EQ(rows->Item(i)->Checked, i == c.used) << c.stored.toStdString() << " row " << i;
        w->close();
    }
    sPrefs->SetDefaultRegExOptionLineEndType(4);
}

TEST_F(WndMainMenusTest, FileItemsFollowTheWindowsState)
{
    Wnd_Main *w = open();
    const char *exportItems[] = {"FileExportMatchListTo", "ExportMatchListToText", "ExportMatchListToExcel",
                                 "ExportMatchListToFMPXML", "ExportMatchListToClipboard"};
    choose(w, {"FileMenu", ""});
    EXPECT_FALSE(item("FileSaveReplacedTextAs")->isEnabled());
    EXPECT_FALSE(item("FileReload")->isEnabled());
    EXPECT_EQ(item("FileClose")->text(), "&Close");
    EXPECT_TRUE(item("FileClose")->isEnabled());
    for (const char *name : exportItems)
        EXPECT_FALSE(item(name)->isEnabled()) << name;

    toReplaceMode(w);
    w->fldSource->SetText("a" + kSmiley + "b");
    w->fldSearch->SetText("b");
    w->fldReplace->SetText("x");
    runSearch(w);
    ASSERT_EQ(w->ReplacedText(), "a" + kSmiley + "x");
    w->SetDocumentFolderItem(QDir::temp().filePath("no such document.pattwick"));
    choose(w, {"FileMenu", ""});
    EXPECT_TRUE(item("FileSaveReplacedTextAs")->isEnabled());
    EXPECT_TRUE(item("FileReload")->isEnabled()); // whether the file still exists is not asked
    for (const char *name : exportItems)
        EXPECT_TRUE(item(name)->isEnabled()) << name;

    // Back in search mode the replaced text from before is not offered; a search that finds
    // nothing leaves nothing to export.
    w->btnMode(0)->Action();
    QTRY_VERIFY(!w->DoReplace() && !w->fldReplaced->isVisible());
    w->fldSearch->SetText("zzz");
    runSearch(w);
    choose(w, {"FileMenu", ""});
    EXPECT_FALSE(item("FileSaveReplacedTextAs")->isEnabled());
    for (const char *name : exportItems)
        EXPECT_FALSE(item(name)->isEnabled()) << name;
}

TEST_F(WndMainMenusTest, ShiftOffersDetachSourceAndAltNamesCopyWithoutComments)
{
    QTemporaryDir dir;
    const QString name = kSmiley + QString(24, 'b') + "c" + QString(21, 'd') + ".txt"; // 51 characters
    const QString source = QDir(dir.path()).filePath(name);
    QFile(source).open(QIODevice::WriteOnly);
    Wnd_Main *w = open();
    w->SetSourceFolderItem(source);
    const QString reloadCaption =
        "Reload Source From \"" + kSmiley + QString(24, 'b') + "..." + QString(20, 'd') + ".txt\"";
    QStringList reloadsAsked;
    MenuDispatch::AddMenuHandler(w, "FileReloadSource", [&] {
        reloadsAsked << item("FileReloadSource")->text();
        return true;
    });

    choose(w, {"FileMenu", ""});
    QAction *reload = item("FileReloadSource");
    EXPECT_EQ(reload->text(), reloadCaption);
    EXPECT_TRUE(reload->isEnabled());
    EXPECT_EQ(reload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // Holding a modifier changes the captions at once, no menu opened.
    struct Step {
        Qt::Key key;
        bool press;
        Qt::KeyboardModifiers after;
        QString reload, copyAs;
    };
    const Step steps[] = {
        {Qt::Key_Shift, true, Qt::ShiftModifier, "Detach Source", "Cop&y Pattern As"},
        {Qt::Key_Alt, true, Qt::ShiftModifier | Qt::AltModifier, "Detach Source",
         "Cop&y Pattern Without Comments As"},
        {Qt::Key_Shift, false, Qt::AltModifier, reloadCaption, "Cop&y Pattern Without Comments As"},
        {Qt::Key_Alt, false, Qt::NoModifier, reloadCaption, "Cop&y Pattern As"},
    };
    for (const Step &s : steps) {
        key(w->fldSearch, s.press ? QEvent::KeyPress : QEvent::KeyRelease, s.key, s.after);
        EXPECT_EQ(reload->text(), s.reload) << s.key << s.press;
        EXPECT_EQ(item("EditCopyPatternAs")->text(), s.copyAs) << s.key << s.press;
        EXPECT_EQ(item("FileClose")->text(), "&Close");
    }

    // The command reads the caption the keys give at that moment.
    QTest::keyClick(w->fldSearch, Qt::Key_R, Qt::ControlModifier);
    key(w->fldSearch, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(reload->shortcut().isEmpty());
    choose(w, {"FileMenu", "FileReloadSource"}, Qt::ShiftModifier);
    EXPECT_EQ(reloadsAsked, QStringList({reloadCaption, "Detach Source"}));

    // A remembered file that is gone can still be detached, but not reloaded.
    QFile::remove(source);
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(reload->text(), "Detach Source");
    EXPECT_TRUE(reload->isEnabled());
    key(w->fldSearch, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(reload->text(), "Reload Source");
    EXPECT_FALSE(reload->isEnabled());
    EXPECT_EQ(reload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // Without a remembered file Shift changes nothing.
    w->SetSourceFolderItem(QString());
    key(w->fldSearch, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(reload->text(), "Reload Source");
    EXPECT_FALSE(reload->isEnabled());
}

TEST_F(WndMainMenusTest, CopyPatternAsThroughTheMenuBar)
{
    Wnd_Main *w = open();
    QGuiApplication::clipboard()->setText("before");
    choose(w, {"EditMenu", ""});
    for (const char *leaf : {"CopyAsSearchPatternRaw", "CopyAsPerlCode", "CopyAsReplacePatternRaw"})
        EXPECT_FALSE(item(leaf)->isEnabled()) << leaf;

    w->fldSearch->SetText("a(?#note)b" + kSmiley + "\rc");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    choose(w, {"EditMenu", "EditCopyPatternAs", "CopyAsSearchSubmenu", "CopyAsSearchPatternRaw"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a(?#note)b" + kSmiley + "\nc");
    EXPECT_FALSE(item("CopyAsReplacePatternRaw")->isEnabled());

    // Alt held as the item is chosen: the pattern without its comments.
    key(w->fldSearch, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(item("EditCopyPatternAs")->text(), "Cop&y Pattern Without Comments As");
    choose(w, {"EditMenu", "EditCopyPatternAs", "CopyAsSearchSubmenu", "CopyAsSearchPatternRaw"},
           Qt::AltModifier);
    key(w->fldSearch, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab" + kSmiley + "\nc");

    // The code items read the options and the line-end type chosen in the options menu.
    toReplaceMode(w);
    w->fldReplace->SetText("<\\1>");
    w->OptionsMenu().OptionItem(3)->Checked = true;
    pressOptions(w, {"mnuRegExOptions3"});
    pressOptions(w, {"&Line End Type", "mnuLineEndings3"});
    ASSERT_EQ(w->LineEndTypePref(), 3);
    choose(w, {"EditMenu", "EditCopyPatternAs", "CopyAsXojoSubmenu", "CopyAsXojoCode"});
    const QString code = QGuiApplication::clipboard()->text();
    for (const char *line : {"rxOptions.MatchEmpty = false\n", "rxOptions.LineEndType = 3\n",
                             "rxOptions.ReplaceAllMatches = true\n", "rx.ReplacementPattern = "})
        EXPECT_TRUE(code.contains(QString::fromLatin1(line))) << line << "\n" << code.toStdString();
    choose(w, {"EditMenu", "EditCopyPatternAs", "CopyAsReplaceSubmenu", "CopyAsReplacePatternRaw"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "<\\1>");
}

// A pattern the chosen language cannot express: the code is copied all the same, with a comment
// naming the limit, and a message says so; where the language can, nothing is said.
TEST_F(WndMainMenusTest, CopyPatternAsTellsWhatTheLanguageCannotDo)
{
    QStringList told;
    DialogSeams::SetMessageBoxResponder([&told](QMessageBox &box) -> QAbstractButton * {
        EXPECT_EQ(box.windowTitle(), "Pattwick");
        told << box.text() + "\n" + box.informativeText();
        return box.button(QMessageBox::Ok);
    });
    const auto reset = qScopeGuard([] { DialogSeams::SetMessageBoxResponder({}); });
    Wnd_Main *w = open();
    w->fldSearch->SetText("\\d++/tcp\\h");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());

    choose(w, {"EditMenu", "EditCopyPatternAs", "CopyAsJavaScriptSubmenu", "CopyAsJavaScriptCode"});
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("JavaScript has no possessive quantifiers")) << told[0].toStdString();
    const QString code = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(code.startsWith("// Not as in the window: JavaScript has no possessive quantifiers"))
        << code.toStdString();
    EXPECT_TRUE(code.contains(R"(\\/tcp[\\t\x20\\xA0)")) << code.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), w->fldSearch);

    choose(w, {"EditMenu", "EditCopyPatternAs", "CopyAsJavaScriptSubmenu", "CopyAsJavaScriptSearchPattern"});
    EXPECT_EQ(told.size(), 2);

    // Perl reads possessive quantifiers: copied without a word.
    choose(w, {"EditMenu", "EditCopyPatternAs", "CopyAsPerlSubmenu", "CopyAsPerlCode"});
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(R"(/(?aai)\d++\/tcp[)"))
        << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(WndMainMenusTest, CopyPatternAsInThePatternFieldsContextMenus)
{
    Wnd_Main *w = open();
    toReplaceMode(w);
    w->fldReplace->SetText("r" + kSmiley);
    struct Seen {
        int search = 0, searchOn = 0, replace = 0, replaceOn = 0;
    };
    // Opens the field's context menu, counts the Copy Pattern As leaves and chooses one.
    const auto contextMenu = [](EF_Special_Styled *field, const QString &choice) {
        Seen seen;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *copyAs = nullptr;
            for (QAction *a : menu->actions())
                if (a->objectName() == "EditCopyPatternAs")
                    copyAs = a;
            QAction *chosen = nullptr;
            if (copyAs) {
                for (QAction *submenu : copyAs->menu()->actions()) {
                    if (!submenu->menu())
                        continue;
                    for (QAction *leaf : submenu->menu()->actions()) {
                        if (qobject_cast<MNU_CopySearchPattern *>(leaf)) {
                            ++seen.search;
                            seen.searchOn += leaf->isEnabled();
                        } else if (qobject_cast<MNU_CopyReplacePattern *>(leaf)) {
                            ++seen.replace;
                            seen.replaceOn += leaf->isEnabled();
                        }
                        if (leaf->objectName() == choice && leaf->isEnabled())
                            chosen = leaf;
                    }
                }
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field->viewport(), &event);
        return seen;
    };

    // An empty search pattern in replace mode: only the replace-pattern leaves.
    Seen seen = contextMenu(w->fldSearch, "CopyAsReplacePatternRaw");
    EXPECT_EQ(seen.search, 21);
    EXPECT_EQ(seen.searchOn, 0);
    EXPECT_EQ(seen.replace, 10);
    EXPECT_EQ(seen.replaceOn, 10);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "r" + kSmiley);

    w->fldSearch->SetText("s" + kSmiley);
    seen = contextMenu(w->fldReplace, "CopyAsSearchPatternRaw");
    EXPECT_EQ(seen.searchOn, 21);
    EXPECT_EQ(seen.replaceOn, 10);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "s" + kSmiley);

    w->btnMode(0)->Action();
    QTRY_VERIFY(!w->DoReplace() && !w->fldReplaced->isVisible());
    seen = contextMenu(w->fldSearch, "CopyAsReplacePatternRaw");
    EXPECT_EQ(seen.searchOn, 21);
    EXPECT_EQ(seen.replaceOn, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "s" + kSmiley); // nothing was chosen
}

TEST_F(WndMainMenusTest, ExportsThroughTheMenuBar)
{
    Wnd_Main *w = open();
    EXPECT_EQ(w->MatchListExportFileName(), "Match List Export");
    w->fldSource->SetText("a1 " + kSmiley + "22 b");
    w->fldSearch->SetText("\\d+");
    runSearch(w);
    ASSERT_EQ(w->MatchList().size(), 2u);

    choose(w, {"FileMenu", "FileExportMatchListTo", "ExportMatchListToClipboard"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\n22");

    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath("matches " + kSmiley + ".txt");
    QString proposed;
    DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &request) {
        proposed = request.directory;
        return target;
    });
    choose(w, {"FileMenu", "FileExportMatchListTo", "ExportMatchListToText"});
    EXPECT_TRUE(proposed.contains("Match List Export")) << proposed.toStdString();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "1\n22\n");
    EXPECT_EQ(w->MatchListExportFileName(), "matches " + kSmiley);
}

TEST_F(WndMainMenusTest, AMenuClosedWithEscapeLeavesANewWindowTheBarsOwnUndoCaptions)
{
    // Escape out of a menu leaves the bar in keyboard mode, holding the focus for the search field
    // the user typed in: the field keeps the Edit items' captions, and a window opened now starts
    // with the captions the bar had before the field set its own.
    Wnd_Main *a = open();
    QTRY_VERIFY(a->fldSearch->HasFocus());
    QTest::keyClicks(a->fldSearch, "ab");
    QAction *undo = item("EditUndoer");
    MenuDispatch::EnableMenuItems();
    ASSERT_EQ(undo->text(), "&Undo Typing");
    QMenuBar *bar = a->MenuBar();
    QAction *title = nullptr;
    for (QAction *t : bar->actions())
        if (t->menu() && t->menu()->objectName() == "EditMenu")
            title = t;
    ASSERT_TRUE(title);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QTRY_COMPARE(QApplication::activePopupWidget(), title->menu());
    QTest::keyClick(title->menu(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    ASSERT_EQ(QApplication::focusWidget(), bar);
    EXPECT_TRUE(a->fldSearch->HasFocus());
    EXPECT_EQ(undo->text(), "&Undo Typing");

    Wnd_Main *b = open();
    // The bar has handed the focus on: the first window's field has lost it.
    EXPECT_FALSE(a->fldSearch->HasFocus());
    for (QWidget *next : {static_cast<QWidget *>(b->fldSearch), static_cast<QWidget *>(b->lbMatchList)}) {
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
        MenuDispatch::EnableMenuItems();
        EXPECT_EQ(undo->text(), "&Undo") << next->objectName().toStdString();
        EXPECT_FALSE(undo->isEnabled()) << next->objectName().toStdString();
    }
}
