#include "menus/MNU_CopyReplacePattern.h"
#include "menus/MNU_CopySearchPattern.h"
#include "menus/MNU_TemplateItem.h"
#include "menus/MNU_Templates.h"
#include "menus/MNU_WindowItem.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItemKinds.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Leaves the standard edit keys to the menu shortcuts, as the project's editors do.
class EditorField : public QLineEdit
{
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(e);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                key->matches(QKeySequence::Paste)) {
                e->ignore();
                return true;
            }
        }
        return QLineEdit::event(e);
    }
};

// A window without a menu bar of its own, two fields, and the application object as the last
// level (its own commands are not registered in this program).
struct Scene {
    QObject &app = *qApp;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    EditorField *field = new EditorField;
    QLineEdit *other = new QLineEdit;

    Scene()
    {
        MainMenuBar::Instance();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(field);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([this] { return field->hasFocus(); }));
        drainEvents();
    }
    ~Scene()
    {
        MenuDispatch::RemoveMenuHandlers(&app);
        MenuDispatch::RemoveEnablers(&app);
    }
};

QAction *entry(const char *name)
{
    return MainMenuBar::Instance().Lookup(name);
}

} // namespace

TEST(MenuCommands, ShortcutsFireExactlyWhileTheirEntryWouldShowEnabled)
{
    Scene scene;
    int undos = 0, redos = 0, pasteSpecials = 0;
    bool canUndo = true, pasteSpecialAllowed = false;
    MenuDispatch::AddMenuHandler(scene.field, "EditUndoer", [&] { return ++undos > 0; });
    MenuDispatch::AddMenuHandler(scene.field, "EditRedoer", [&] { return ++redos > 0; });
    MenuDispatch::AddMenuHandler(scene.window.get(), "EditPasteSpecial", [&] { return ++pasteSpecials > 0; });
    MenuDispatch::AddEnabler(scene.field, [&] { entry("EditUndoer")->setEnabled(canUndo); });
    MenuDispatch::AddEnabler(scene.window.get(),
                             [&] { entry("EditPasteSpecial")->setEnabled(pasteSpecialAllowed); });
    scene.field->setText(QString::fromUtf8("x\xF0\x9F\x98\x80"));

    QTest::keyClick(scene.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);

    // Only the state at the key press counts: no other event has updated the menus since.
    canUndo = false;
    QTest::keyClick(scene.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(entry("EditUndoer")->isEnabled());
    canUndo = true;
    QTest::keyClick(scene.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 2);

    // Built with AutoEnable off and enabled by no one: its handler is in reach but never runs.
    QTest::keyClick(scene.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(redos, 0);

    // AutoEnable on, disabled by an enabler: that stands.
    QTest::keyClick(scene.field, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pasteSpecials, 0);
    pasteSpecialAllowed = true;
    QTest::keyClick(scene.field, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pasteSpecials, 1);

    // A plain line edit claims Ctrl+Z for itself: the window's handler stays out of it.
    int windowUndos = 0;
    MenuDispatch::AddMenuHandler(scene.window.get(), "EditUndoer", [&] { return ++windowUndos > 0; });
    scene.other->setFocus();
    QTest::keyClicks(scene.other, "ab");
    QTest::keyClick(scene.other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 2);
    EXPECT_EQ(windowUndos, 0);
    EXPECT_EQ(scene.other->text(), "");
}

TEST(MenuCommands, ShortcutsSentToTheWindowAndAfterOtherShortcutsStillMatch)
{
    Scene scene;
    int finds = 0, others = 0;
    MenuDispatch::AddMenuHandler(scene.window.get(), "EditFind", [&] { return ++finds > 0; });
    MenuDispatch::AddEnabler(scene.window.get(), [] { entry("EditFind")->setEnabled(true); });
    QShortcut other(QKeySequence(Qt::CTRL | Qt::Key_K), scene.window.get());
    QObject::connect(&other, &QShortcut::activated, [&] { ++others; });

    QTest::keyClick(scene.window.get(), Qt::Key_F, Qt::ControlModifier);
    // Qt's own shortcut takes the key without a key press; the next menu shortcut still works.
    QTest::keyClick(scene.field, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(scene.field, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(scene.field, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(scene.field, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(others, 2);
    // Keys without Ctrl, Alt or Meta type text.
    QTest::keyClicks(scene.field, "f");
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(scene.field->text(), "f");
}

TEST(MenuCommands, ChosenEntriesReachHandlersByNameIgnoringCase)
{
    Scene scene;
    QStringList served;
    MenuDispatch::AddMenuHandler(scene.window.get(), "CopyasSearchPatternEscapedSingleQuote", [&] {
        served << "window";
        return true;
    });
    MenuDispatch::AddMenuHandler(&scene.app, "MenuPreferences", [&] {
        served << "prefs";
        return true;
    });
    MenuDispatch::AddEnabler(scene.window.get(),
                             [] { entry("CopyAsSearchPatternEscapedSingleQuote")->setEnabled(true); });
    MenuDispatch::EnableMenuItems();
    entry("CopyAsSearchPatternEscapedSingleQuote")->trigger();
    // The Preferences entry is served by the application's handler, here through its shortcut.
    QTest::keyClick(scene.field, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(served, QStringList({"window", "prefs"}));
}

TEST(MenuCommands, ChoosingWithTheMouseDispatchesAfterTheMenuCloses)
{
    Scene scene;
    QWidget *focusAtDispatch = nullptr;
    MenuDispatch::AddMenuHandler(scene.field, "ConvertLineEndingsToUnix", [&] {
        focusAtDispatch = QApplication::focusWidget();
        return true;
    });
    QMenu *lineEndings = MainMenuBar::Instance().LookupMenu("EditConvertLineEndingsTo");
    lineEndings->popup(scene.window->geometry().topLeft());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lineEndings));
    const QRect item = lineEndings->actionGeometry(entry("ConvertLineEndingsToUnix"));
    QTest::mouseClick(lineEndings, Qt::LeftButton, {}, item.center());
    EXPECT_FALSE(lineEndings->isVisible());
    EXPECT_EQ(focusAtDispatch, scene.field);
}

TEST(MenuCommands, ShortcutTextsTurnIntoKeys)
{
    struct Case {
        QString text;
        QKeySequence expected;
    };
    const Case cases[] = {
        {"Ctrl+Shift+O", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"Ctrl+Alt+S", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"Ctrl+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Ctrl++", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"command-W", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"control-alt-W", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W)},
        {"1", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"Ctrl+F5", QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {"", QKeySequence()},
        {"Hyper+X", QKeySequence()},
        {"Ctrl+\xF0\x9F\x98\x80", QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(0x1F600)))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainMenuBar::ParseShortcut(c.text), c.expected)
            << c.text.toStdString() << " gave "
            << MainMenuBar::ParseShortcut(c.text).toString().toStdString();
}

TEST(MenuCommands, WindowBarsShowTheSharedMenusAndUpdateThemBeforeShowing)
{
    Scene scene;
    std::unique_ptr<QMenuBar> bar(MainMenuBar::Instance().CreateMenuBar(nullptr));
    QStringList titles;
    for (QAction *action : bar->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Templates", "&Window", "&Help"}));
    EXPECT_EQ(bar->actions().at(1)->menu(), MainMenuBar::Instance().LookupMenu("EditMenu"));

    int enablings = 0;
    MenuDispatch::AddEnabler(&scene.app, [&] { ++enablings; });
    QMenu *edit = MainMenuBar::Instance().LookupMenu("EditMenu");
    edit->popup(scene.window->geometry().center());
    EXPECT_GE(enablings, 1);
    // AutoEnable decides before the enablers: Find is off, Select All on, the Copy Pattern As
    // title stays available for its leaves.
    EXPECT_FALSE(entry("EditFind")->isEnabled());
    EXPECT_TRUE(entry("EditSelectAll")->isEnabled());
    EXPECT_TRUE(entry("EditCopyPatternAs")->isEnabled());
    EXPECT_FALSE(entry("CopyAsPerlCode")->isEnabled());
    edit->hide();
}

// Cut, Copy and Delete follow the focused text field, in any window: Cut and Delete need a field
// that can change and has a selection, Copy a selection; anything else in focus disables them.
TEST(MenuCommands, CutCopyAndDeleteFollowTheFocusedField)
{
    Scene scene;
    auto *plain = new QPlainTextEdit;
    auto *rich = new QTextEdit;
    auto *box = new QCheckBox("box");
    for (QWidget *widget :
         {static_cast<QWidget *>(plain), static_cast<QWidget *>(rich), static_cast<QWidget *>(box)})
        scene.window->layout()->addWidget(widget);
    const QString text = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600");
    struct Case {
        QWidget *field;
        bool readOnly;
        bool selected;
        bool cut, copy, clear;
    };
    const Case cases[] = {
        {scene.field, false, false, false, false, false},
        {scene.field, false, true, true, true, true},
        {scene.field, true, true, false, true, false},
        {plain, false, false, false, false, false},
        {plain, false, true, true, true, true},
        {plain, true, true, false, true, false},
        {rich, false, true, true, true, true},
        {rich, true, false, false, false, false},
        {box, false, false, false, false, false},
    };
    // The text, characters 2 and 3 (the smiley) selected or the caret before them.
    const auto selectInArea = [&text](auto *area, bool readOnly, bool selected) {
        area->setPlainText(text);
        area->setReadOnly(readOnly);
        QTextCursor cursor(area->document());
        cursor.setPosition(2);
        cursor.setPosition(selected ? 4 : 2, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    };
    for (const Case &c : cases) {
        const std::string name = c.field->metaObject()->className() +
                                 std::string(c.readOnly ? " read-only" : "") +
                                 (c.selected ? " selected" : "");
        if (auto *line = qobject_cast<QLineEdit *>(c.field)) {
            line->setText(text);
            line->setReadOnly(c.readOnly);
            line->setSelection(2, c.selected ? 2 : 0);
        } else if (auto *edit = qobject_cast<QPlainTextEdit *>(c.field)) {
            selectInArea(edit, c.readOnly, c.selected);
        } else if (auto *edit = qobject_cast<QTextEdit *>(c.field)) {
            selectInArea(edit, c.readOnly, c.selected);
        }
        // The offscreen platform gives the focus back to no one after a popup.
        scene.window->activateWindow();
        c.field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.field; })) << name;
        // What the Edit menu shows as it opens.
        QMenu *edit = MainMenuBar::Instance().LookupMenu("EditMenu");
        edit->popup(scene.window->geometry().center());
        EXPECT_EQ(entry("EditCut")->isEnabled(), c.cut) << name;
        EXPECT_EQ(entry("EditCopy")->isEnabled(), c.copy) << name;
        EXPECT_EQ(entry("EditClear")->isEnabled(), c.clear) << name;
        edit->hide();
    }
}

TEST(MenuCommands, ContextMenuCopyKeepsNamesAndKindsAndDispatchesFromItsControl)
{
    Scene scene;
    QMenu context;
    QAction *copy = MainMenuBar::CloneForContextMenu(entry("EditCopyPatternAs"), &context, scene.other);
    context.addAction(copy);
    ASSERT_NE(copy->menu(), nullptr);
    EXPECT_EQ(copy->objectName(), "EditCopyPatternAs");
    EXPECT_EQ(copy->menu()->actions().size(), 11);

    // The walk over the leaves two levels down sees the same kinds as in the bar.
    int search = 0, replace = 0;
    for (QAction *title : copy->menu()->actions()) {
        if (!title->menu())
            continue;
        for (QAction *leaf : title->menu()->actions()) {
            const QAction *original = entry(leaf->objectName().toLatin1().constData());
            ASSERT_NE(original, nullptr);
            EXPECT_NE(original, leaf);
            EXPECT_EQ(MainMenuBar::ClassOf(leaf), MainMenuBar::ClassOf(original));
            EXPECT_EQ(leaf->text(), original->text());
            EXPECT_TRUE(leaf->shortcut().isEmpty());
            EXPECT_FALSE(MainMenuBar::AutoEnable(leaf));
            EXPECT_TRUE(leaf->isEnabled());
            search += qobject_cast<MNU_CopySearchPattern *>(leaf) != nullptr;
            replace += qobject_cast<MNU_CopyReplacePattern *>(leaf) != nullptr;
        }
    }
    EXPECT_EQ(search, 21);
    EXPECT_EQ(replace, 10);
    EXPECT_TRUE(copy->menu()->actions().at(2)->isSeparator());

    // Copies stay out of the bar's lookup, and a copied command is served at its control.
    EXPECT_NE(entry("CopyAsPerlCode"), nullptr);
    QStringList served;
    MenuDispatch::AddMenuHandler(scene.other, "CopyAsPerlCode",
                                 [&] { return !(served << "other").isEmpty(); });
    MenuDispatch::AddMenuHandler(scene.field, "CopyAsPerlCode",
                                 [&] { return !(served << "field").isEmpty(); });
    QAction *perl = copy->menu()->findChild<QAction *>("CopyAsPerlCode");
    ASSERT_NE(perl, nullptr);
    perl->trigger();
    EXPECT_EQ(served, QStringList({"other"}));

    // A plain command copy drops its shortcut too.
    QAction *undoCopy = MainMenuBar::CloneForContextMenu(entry("EditUndoer"), &context);
    EXPECT_TRUE(undoCopy->shortcut().isEmpty());
    EXPECT_EQ(undoCopy->text(), "&Undo");
}

TEST(MenuCommands, EntriesThatActOnTheirOwn)
{
    Scene scene;
    bool quitHandlerAsked = false;
    MenuDispatch::AddMenuHandler(&scene.app, "FileQuit", [&] { return quitHandlerAsked = true; });

    // A window entry brings its window forward; once the window is gone it only beeps.
    auto second = std::make_unique<QWidget>();
    second->show();
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.get()));
    MNU_WindowItem item;
    item.SetWindow(scene.window.get());
    EXPECT_TRUE(item.Event_Action());
    EXPECT_TRUE(QTest::qWaitForWindowActive(scene.window.get()));
    // Minimized from maximized, it comes back maximized.
    scene.window->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    EXPECT_TRUE(item.Event_Action());
    EXPECT_EQ(scene.window->windowState(), Qt::WindowMaximized);
    // Closed but not destroyed, as Qt leaves a closed window: it must not come back.
    second->close();
    item.SetWindow(second.get());
    EXPECT_TRUE(item.Event_Action());
    drainEvents();
    EXPECT_FALSE(second->isVisible());
    second.reset();
    item.SetWindow(nullptr);
    EXPECT_TRUE(item.Event_Action());

    // Exit closes the windows by itself, without any handler.
    entry("FileQuit")->trigger();
    EXPECT_FALSE(scene.window->isVisible());
    EXPECT_FALSE(quitHandlerAsked);
}

TEST(MenuCommands, TemplateEntriesFollowTheirFiles)
{
    Scene scene;
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromUtf8("Mail \xF0\x9F\x98\x80.pattwick"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList opened;
    MNU_TemplateItem::SetOpener([&](const QString &path) { opened << path; });

    auto *templates = qobject_cast<MNU_Templates *>(MainMenuBar::Instance().LookupMenu("TemplatesMenu"));
    ASSERT_NE(templates, nullptr);
    auto *fileEntry = new MNU_TemplateItem(templates);
    fileEntry->setText("Mail");
    fileEntry->SetFile(file);
    templates->addAction(fileEntry);
    auto *folder = new QMenu("Folder", templates);
    auto *noItems = new MNU_TemplateItem(folder);
    noItems->setText("No Items");
    folder->addAction(noItems);
    auto *folderEntry = new MNU_TemplateItem(templates);
    folderEntry->setMenu(folder);
    templates->addAction(folderEntry);

    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(fileEntry->isEnabled());
    EXPECT_TRUE(folderEntry->isEnabled());
    EXPECT_FALSE(noItems->isEnabled());
    fileEntry->trigger();
    EXPECT_EQ(opened, QStringList({file}));

    // A file gone since the last update is not opened.
    QFile::remove(file);
    fileEntry->trigger();
    EXPECT_EQ(opened.size(), 1);
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(fileEntry->isEnabled());

    templates->DisableItems();
    for (QAction *item : templates->actions())
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();

    delete fileEntry;
    delete folderEntry;
    delete folder;
    EXPECT_EQ(templates->actions().size(), 2);
    MNU_TemplateItem::SetOpener({});
}
