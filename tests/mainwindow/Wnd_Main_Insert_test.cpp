/*
 * Drives the insert menus of the search and replace patterns through real main windows, popups,
 * key presses and drops. Both menu trees are built once for the suite and shared by the windows,
 * so several tests check that a choice lands in the window whose button was pressed. Popups are
 * answered by a timer-driven helper that must exist before the click; other tests look an entry up
 * by its tag and hand it straight to the window's handler. Windows opened by a test are recorded
 * in the fixture, which closes them when the test ends.
 */
#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/M_InsertMenus.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"
#include "widgets/bevelButtonReplacement.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// One code point but two UTF-16 units. The expected positions count code points, so a position
// counted in units would come out one too high after it: with the smiley in front of
// "(?:pattern)", the word starts at 1 + 3 = 4, not 5.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Searches depth first and returns the first match, or null. An entry with a submenu is descended
// into, and its own tag is not compared.
QAction *entryWithTag(const QMenu *menu, const QString &tag)
{
    for (QAction *entry : menu->actions()) {
        if (entry->menu()) {
            if (QAction *found = entryWithTag(entry->menu(), tag))
                return found;
        } else if (M_InsertMenus::InsertMenuTag(entry) == tag) {
            return entry;
        }
    }
    return nullptr;
}

// Flattens one menu level, without its submenus, so that a single comparison covers captions,
// order and enabled state. Separators count as rows too.
QStringList rowsOf(const QMenu *menu)
{
    QStringList rows;
    for (const QAction *entry : menu->actions())
        rows << (entry->isSeparator() ? QStringLiteral("-") : entry->text()) +
                    (entry->isEnabled() ? "" : " (off)");
    return rows;
}

// Answers the next pop-up menu as a user does with the keyboard: walks down the submenus whose
// captions `path` gives and presses Return on its last caption, or Escape on every open menu when
// the last step is "Escape". Records the rows of the last menu it opened.
class MenuWalker : public QObject
{
public:
    // Construct it before the click that opens the menu. The tests read the result as soon as the
    // click returns, so the walk has to take place during the click, from this timer.
    explicit MenuWalker(QStringList path) : mPath(std::move(path))
    {
        connect(&mPoll, &QTimer::timeout, this, &MenuWalker::step);
        mPoll.start(5);
    }
    QStringList lastRows;
    // Keeps this value until step() finds a menu, so a click that opens nothing shows up as a
    // failure.
    QString failure = QStringLiteral("no menu opened");

private:
    void step()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped at the first menu found: one walker answers one popup, and a later tick cannot
        // start the path again.
        mPoll.stop();
        failure.clear();
        for (const QString &caption : std::as_const(mPath)) {
            // Looked up again for each caption, because an opened submenu is now the active popup.
            // A caption without a submenu must be the last step: Return closes the menus and would
            // leave none to read here.
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            lastRows = rowsOf(menu);
            if (caption == QLatin1String("Escape")) {
                // Escape closes one menu level at a time, so it is repeated until no popup is
                // left.
                while (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                    QTest::keyClick(open, Qt::Key_Escape);
                return;
            }
            QAction *entry = nullptr;
            for (QAction *a : menu->actions()) {
                if (a->text() == caption)
                    entry = a;
            }
            if (!entry) {
                failure = "no entry " + caption;
                while (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                    QTest::keyClick(open, Qt::Key_Escape);
                return;
            }
            menu->setActiveAction(entry);
            if (entry->menu()) {
                // Making the entry active may already have opened its submenu; Right is pressed
                // only when it is not the active popup yet.
                if (QApplication::activePopupWidget() != entry->menu())
                    QTest::keyClick(menu, Qt::Key_Right);
            } else {
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
    }

    QStringList mPath;
    QTimer mPoll;
};

class WndMainInsertTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MainMenuBar::Instance();
        sPrefs = new Pref_Pattwick;
        Pref_Pattwick::SetCurrent(sPrefs);
        MenuDispatch::SetAppLevel(qApp);
        // As the application's start-up does, before any main window opens.
        M_InsertMenus::BuildInsertIntoSearchMenu();
        M_InsertMenus::BuildInsertIntoReplaceMenu();
    }
    static void TearDownTestSuite()
    {
        // The state is reset while the preferences still exist; they are deleted last.
        M_AppState::ResetForTests();
        delete sPrefs;
    }
    ~WndMainInsertTest() override
    {
        // Runs even when an ASSERT ended the test early. A window may be gone by now, in which
        // case its QPointer is null. The dirty mark is cleared first so that the window has no
        // unsaved change when it closes.
        for (const QPointer<Wnd_Main> &w : std::as_const(mWindows)) {
            if (w) {
                w->SetIsDirty(false);
                w->close();
            }
        }
        QApplication::processEvents();
    }

    Wnd_Main *open()
    {
        auto *w = new Wnd_Main;
        mWindows << w;
        w->show();
        w->activateWindow();
        // Focus and key checks need an active window. The window opened last is the active one, so
        // a test that wants an earlier one must activate it again.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // A window in replace mode whose last replace ran over the pattern and the source.
    Wnd_Main *replaced(const QString &pattern, const QString &source)
    {
        Wnd_Main *w = open();
        w->btnMode(1)->Action();
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->DoReplace() && w->fldReplace->isVisible(); }));
        w->fldSource->SetText(source);
        w->fldReplace->SetText(QStringLiteral("<$1>"));
        // The pattern goes in last, when the source and the replacement are already in place. The
        // run may still be pending on return; callers that need its result wait for it.
        w->fldSearch->SetText(pattern);
        return w;
    }

    static void click(bevelButtonReplacement *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 8));
    }

    // Ctrl+Z as the user types it, in the field's window.
    static void undo(EF_Special_Styled *field)
    {
        field->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(field->window()));
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    }

    // Static because the test framework makes a new fixture object for each test, while the
    // preferences last for the whole suite.
    static Pref_Pattwick *sPrefs;
    QList<QPointer<Wnd_Main>> mWindows;
};

Pref_Pattwick *WndMainInsertTest::sPrefs = nullptr;

TEST_F(WndMainInsertTest, TheSearchButtonPopsUpTheSharedMenuAndTheChoiceGoesIntoItsOwnWindow)
{
    Wnd_Main *b = open();
    Wnd_Main *a = open();
    // Both buttons hold the same menu object, so the menu alone cannot tell which window a choice
    // is meant for.
    EXPECT_EQ(a->bbInsertSearchMenu->Menu(), M_InsertMenus::gInsertIntoSearchMenu);
    EXPECT_EQ(b->bbInsertSearchMenu->Menu(), M_InsertMenus::gInsertIntoSearchMenu);
    a->fldSearch->SetText(QString());
    // Cleared after SetText, so that the dirty mark checked below can only come from the
    // insertion.
    a->SetIsDirty(false);
    b->fldSearch->SetText(kSmiley);
    b->fldSearch->SetSelStart(1);

    // A real click on the button; the user walks into a submenu and picks a class.
    MenuWalker walker({"POSIX Bracket Expressions", "[:digit:] [ Digits ]"});
    click(a->bbInsertSearchMenu);
    ASSERT_TRUE(walker.failure.isEmpty()) << walker.failure.toStdString();
    EXPECT_EQ(walker.lastRows.value(5), "[:digit:] [ Digits ]");
    EXPECT_EQ(a->fldSearch->Text(), "[[:digit:]]");
    // The class has 9 characters and gets a pair of brackets around it in an empty pattern: 9 + 2
    // = 11, the caret after all of it.
    EXPECT_EQ(a->fldSearch->SelStart(), 11);
    EXPECT_EQ(a->fldSearch->SelLength(), 0);
    EXPECT_EQ(a->focusWidget(), a->fldSearch);
    // A change like typing: the document is changed and a search is on its way.
    EXPECT_TRUE(a->IsDirty());
    EXPECT_EQ(a->Dispatch(), Wnd_Main::DispatchMode::Search);
    EXPECT_EQ(b->fldSearch->Text(), kSmiley);

    // The same shared menu in the other window, deeper down.
    MenuWalker scripts({"Unicode Scripts && Properties", "Scripts", "Greek"});
    click(b->bbInsertSearchMenu);
    ASSERT_TRUE(scripts.failure.isEmpty()) << scripts.failure.toStdString();
    EXPECT_EQ(scripts.lastRows.size(), 102);
    EXPECT_EQ(b->fldSearch->Text(), kSmiley + "Greek");
    EXPECT_EQ(a->fldSearch->Text(), "[[:digit:]]");

    QTRY_VERIFY(!b->bbInsertSearchMenu->IsMenuShowing()); // a press right after a choice is ignored
    MenuWalker directives({"Directives", "(*UCP) [ PCRE_UCP option ]"});
    click(b->bbInsertSearchMenu);
    ASSERT_TRUE(directives.failure.isEmpty()) << directives.failure.toStdString();
    // The directive goes to the very front although the caret was further back, and its 6
    // characters end up selected.
    EXPECT_EQ(b->fldSearch->Text(), "(*UCP)" + kSmiley + "Greek");
    EXPECT_EQ(b->fldSearch->SelStart(), 0);
    EXPECT_EQ(b->fldSearch->SelLength(), 6);

    // One undo step takes the insertion back.
    undo(a->fldSearch);
    EXPECT_EQ(a->fldSearch->Text(), "");
}

TEST_F(WndMainInsertTest, EntriesGoIntoTheSearchPatternByTheirRules)
{
    Wnd_Main *w = open();
    struct Case {
        QString field;
        int selStart, selLength;
        QString tag, text;
        int newStart, newLength;
    };
    const QString s = kSmiley;
    // A selection takes the place of the word "pattern": with "ab" selected after the smiley, both
    // alternatives receive "ab", and the first is selected at 1 + 4 = 5, length 2. Inside an open
    // bracket a POSIX class gets no brackets of its own, so the caret goes from 5 to 5 + 9 = 14.
    // The leading "{^}" of a tag is not inserted; it sends the entry to the start of the pattern,
    // even if the same directive is there already.
    const Case cases[] = {
        {"", 0, 0, "[:digit:]", "[[:digit:]]", 11, 0},
        {"[a-z" + s, 5, 0, "[:digit:]", "[a-z" + s + "[:digit:]", 14, 0},
        {"xabcx", 1, 3, "(?:pattern)", "x(?:abc)x", 4, 3},
        {s + "x", 1, 0, "(?:pattern)", s + "(?:pattern)x", 4, 7},
        {s + "ab", 1, 2, "(?|(pattern)|(pattern))", s + "(?|(ab)|(ab))", 5, 2},
        {s, 1, 0, "\\p{Xx}", s + "\\p{Xx}", 4, 2},
        {s, 1, 0, "(?#comment)", s + "(?#comment)", 4, 7},
        {"a" + s + "c", 1, 1, "{^}(*UCP)", "(*UCP)a" + s + "c", 0, 6},
        {"(*UCP)a", 7, 0, "{^}(*UCP)", "(*UCP)(*UCP)a", 0, 6},
        {s + "ab", 1, 1, "\\xNN", s + "\\xNNb", 5, 0},
    };
    for (const Case &c : cases) {
        const std::string label = (c.tag + " in " + c.field).toStdString();
        QAction *entry = entryWithTag(M_InsertMenus::gInsertIntoSearchMenu, c.tag);
        ASSERT_TRUE(entry) << label;
        w->fldSearch->SetText(c.field);
        w->fldSearch->Select(c.selStart, c.selLength);
        // Focus is moved away so that the check for it below shows that the handler brings it
        // back.
        w->fldSource->setFocus();
        w->SetIsDirty(false);

        w->bbInsertSearchMenu_MenuAction(entry);
        EXPECT_EQ(w->fldSearch->Text(), c.text) << label;
        EXPECT_EQ(w->fldSearch->SelStart(), c.newStart) << label;
        EXPECT_EQ(w->fldSearch->SelLength(), c.newLength) << label;
        EXPECT_TRUE(w->IsDirty()) << label;
        EXPECT_TRUE(w->fldSearch->hasFocus()) << label;
        undo(w->fldSearch);
        EXPECT_EQ(w->fldSearch->Text(), c.field) << label;
    }

    // A script name chosen next replaces the selected Xx.
    w->fldSearch->SetText(QString());
    // Leaves "Xx" selected, which is why the next choice lands between the braces.
    w->bbInsertSearchMenu_MenuAction(entryWithTag(M_InsertMenus::gInsertIntoSearchMenu, "\\P{Xx}"));
    w->bbInsertSearchMenu_MenuAction(entryWithTag(M_InsertMenus::gInsertIntoSearchMenu, "Greek"));
    EXPECT_EQ(w->fldSearch->Text(), "\\P{Greek}");
    // No item, or one without a tag (a submenu's title): nothing changes, the selection stays.
    w->fldSearch->Select(0, 3);
    w->bbInsertSearchMenu_MenuAction(nullptr);
    w->bbInsertSearchMenu_MenuAction(
        M_InsertMenus::ChildMenu(M_InsertMenus::gInsertIntoSearchMenu, "Modes")->menuAction());
    EXPECT_EQ(w->fldSearch->Text(), "\\P{Greek}");
    EXPECT_EQ(w->fldSearch->SelLength(), 3);
}

TEST_F(WndMainInsertTest, TheReplaceButtonOffersThePressedWindowsGroups)
{
    Wnd_Main *a = replaced("(a)(?<year>b)(c)", "x abc " + kSmiley);
    // The run is asynchronous, so the group count and the names are waited for before the menu is
    // opened.
    QTRY_COMPARE_WITH_TIMEOUT(a->SubexpressionCount(), 3, 20000);
    QTRY_COMPARE(a->fldSearch->GroupNames().value(2), "'year'");
    Wnd_Main *b = replaced("x", "x");
    // A count of 0 proves nothing while a run is pending, so the window must be idle first.
    QTRY_VERIFY_WITH_TIMEOUT(b->Dispatch() == Wnd_Main::DispatchMode::Idle, 20000);
    EXPECT_EQ(b->SubexpressionCount(), 0);

    a->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a));
    a->fldReplace->SetText(kSmiley + "12");
    // Selects the "1". The entry replaces it with "$2" alone, without the name shown in the
    // caption, so "12" becomes "$22" and the caret stands at 1 + 2 = 3.
    a->fldReplace->Select(1, 1);
    MenuWalker walker({"Subexpressions", "$2 'year'"});
    click(a->bbInsertReplaceMenu);
    ASSERT_TRUE(walker.failure.isEmpty()) << walker.failure.toStdString();
    EXPECT_EQ(walker.lastRows, QStringList({"$1", "$2 'year'", "$3"}));
    EXPECT_EQ(a->fldReplace->Text(), kSmiley + "$22");
    EXPECT_EQ(a->fldReplace->SelStart(), 3);
    EXPECT_EQ(a->fldReplace->SelLength(), 0);
    EXPECT_EQ(a->focusWidget(), a->fldReplace);
    EXPECT_TRUE(a->IsDirty());

    // The other window's press shows its own state, never both.
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    MenuWalker none({"Subexpressions", "Escape"});
    click(b->bbInsertReplaceMenu);
    ASSERT_TRUE(none.failure.isEmpty()) << none.failure.toStdString();
    EXPECT_EQ(none.lastRows, QStringList({"No subexpressions (off)"}));
    EXPECT_EQ(b->fldReplace->Text(), "<$1>");

    // The fixed entries replace the selection and leave the caret after them.
    b->fldReplace->Select(1, 2);
    b->bbInsertReplaceMenu_MenuAction(entryWithTag(M_InsertMenus::gInsertIntoReplaceMenu, "\\\\"));
    // The tag is two backslashes. They replace "$1", and the caret stands at 1 + 2 = 3.
    EXPECT_EQ(b->fldReplace->Text(), "<\\\\>");
    EXPECT_EQ(b->fldReplace->SelStart(), 3);
    EXPECT_EQ(b->fldReplace->SelLength(), 0);
    undo(b->fldReplace);
    EXPECT_EQ(b->fldReplace->Text(), "<$1>");
}

// A character dragged in from the character chart, dropped where the pattern ends; the next entry
// goes after it, as after a typed one.
TEST_F(WndMainInsertTest, AnEntryChosenAfterADroppedCharacterGoesAfterIt)
{
    Wnd_Main *w = replaced("(a)", "a");
    struct Case {
        EF_Special_Styled *field;
        QString tag;
        // The two fields have different handlers, so each case carries its own call.
        std::function<void(QAction *)> choose;
    };
    const Case cases[] = {
        {w->fldSearch, "\\d", [w](QAction *entry) { w->bbInsertSearchMenu_MenuAction(entry); }},
        {w->fldReplace, "$&", [w](QAction *entry) { w->bbInsertReplaceMenu_MenuAction(entry); }},
    };
    for (const Case &c : cases) {
        EF_Special_Styled *field = c.field;
        const std::string label = field->objectName().toStdString();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        field->SetText(kSmiley + "$2");
        field->Select(3, 0);
        QTextCursor end = field->textCursor();
        end.movePosition(QTextCursor::End);
        // Well to the right of the last character, so the drop falls at the end of the text. The
        // point is in viewport coordinates, which is why the events go to the viewport.
        const QPoint at = field->cursorRect(end).center() + QPoint(20, 0);
        QMimeData data;
        data.setText(QStringLiteral("-"));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &drop);
        QApplication::processEvents();
        EXPECT_EQ(field->Text(), kSmiley + "$2-") << label;
        EXPECT_EQ(field->SelStart(), 4) << label;
        EXPECT_EQ(field->SelLength(), 0) << label;

        QMenu *tree = field == w->fldSearch ? M_InsertMenus::gInsertIntoSearchMenu
                                            : M_InsertMenus::gInsertIntoReplaceMenu;
        c.choose(entryWithTag(tree, c.tag));
        EXPECT_EQ(field->Text(), kSmiley + "$2-" + c.tag) << label;
        // The entry and the drop are separate undo steps: the first undo takes back only the
        // entry, the second the dropped character.
        undo(field);
        EXPECT_EQ(field->Text(), kSmiley + "$2-") << label;
        undo(field);
        EXPECT_EQ(field->Text(), kSmiley + "$2") << label;
    }
}

// Key events are sent as Qt's offscreen platform delivers them: Ctrl+Space carries the text " ".
TEST_F(WndMainInsertTest, CtrlSpaceTypesAnEscapedBlankIntoTheReplacePattern)
{
    Wnd_Main *w = replaced("a", "a");
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QString text;
        int caret;
    };
    const Case cases[] = {
        {Qt::ControlModifier, "a\\x20c", 5},
        {Qt::NoModifier, "a c", 2},
        {Qt::ShiftModifier, "a c", 2},
    };
    for (const Case &c : cases) {
        w->fldReplace->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w->fldReplace);
        w->fldReplace->SetText("ab" + kSmiley + "c");
        // Selects "b" and the smiley, two code points. The escape that replaces them has 4
        // characters, so the caret is at 1 + 4 = 5; a plain blank puts it at 2.
        w->fldReplace->Select(1, 2);
        QTest::keyClick(w->fldReplace, Qt::Key_Space, c.modifiers);
        EXPECT_EQ(w->fldReplace->Text(), c.text) << c.text.toStdString();
        EXPECT_EQ(w->fldReplace->SelStart(), c.caret) << c.text.toStdString();
        EXPECT_EQ(w->fldReplace->SelLength(), 0) << c.text.toStdString();
    }
    // Control+Shift+Space is left to the field itself: no escape.
    w->fldReplace->SetText("ab");
    w->fldReplace->SetSelStart(1);
    QTest::keyClick(w->fldReplace, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(w->fldReplace->Text().contains("\\x20"));
}

} // namespace
