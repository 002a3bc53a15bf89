/*
 * Drives the find dialog as a user would and checks how it exchanges its state with the shared
 * M_FindOptions values. Apart from the dark palette test, each test hands a callback to
 * answerFindDialog and calls showFind, which runs the callback inside the modal showing and
 * returns when the dialog has gone. The options and the one dialog instance outlive each test, so
 * the tests after the first set the options they depend on. The start-up test has to run before
 * anything creates the dialog or writes an option.
 */
#include "core/M_FindOptions.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/Wnd_Find.h"
#include "dialogs/Wnd_PasteSpecial.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "widgets/Btn_Platform_Pushbutton.h"
#include "widgets/DarkAppearanceScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace
{

// This character lies outside the Basic Multilingual Plane and takes two UTF-16 units in a
// QString. Code that cuts or steps by single units would split the pair and fail the comparisons.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Holds the answer between answerFindDialog and the next showFind, which takes it out again. Every
// showFind needs a fresh answer, since calling an empty std::function throws.
std::function<void(Wnd_Find *)> gAnswer;

// Sets how the next modal showing of the find dialog is answered.
void answerFindDialog(std::function<void(Wnd_Find *)> answer)
{
    gAnswer = std::move(answer);
}

// Shows the dialog modally from an active document window, as an editor's Find does, and
// answers it.
void showFind()
{
    // Made once and kept: a widget may not outlive the application object.
    static QWidget *const front = new QWidget;
    // The dialog is to be opened from a window that is active, so the front window is shown and
    // activated first and its activation waited for.
    front->show();
    front->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(front));
    // ShowModal blocks, so the answer is queued beforehand and runs from the event loop of the
    // modal showing. The exchange leaves gAnswer empty, so an answer cannot be used for a second
    // showing.
    QTimer::singleShot(0, [answer = std::exchange(gAnswer, {})] {
        // Shared only looks the dialog up and gives null while there is none. ImplicitInstance
        // below has created it by the time this runs.
        Wnd_Find *dialog = Wnd_Find::Shared();
        ASSERT_NE(dialog, nullptr);
        // A failed assertion must not leave the modal showing running.
        const auto leave = qScopeGuard([dialog] {
            // An ASSERT that fails returns from the lambda it stands in, not from the test.
            // HasFatalFailure also sees a failure inside the answer, and hiding the dialog then
            // lets ShowModal return. Without a failure the answer itself must end the showing.
            if (::testing::Test::HasFatalFailure())
                dialog->hide();
        });
        ASSERT_TRUE(dialog->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        answer(dialog);
    });
    Wnd_Find::ImplicitInstance()->ShowModal();
}

// Writes the shared options only; an open dialog is not touched and takes them over when it is
// next initialised. gFindAccepted is left as it was, so a test that depends on its earlier value
// sets it separately.
void setOptions(const QString &text, bool startAtTop, bool wrap, bool regex, bool caseSensitive)
{
    M_FindOptions::gFindText = text;
    M_FindOptions::gStartAtTop = startAtTop;
    M_FindOptions::gWrapAround = wrap;
    M_FindOptions::gUseRegEx = regex;
    M_FindOptions::gCaseSensitive = caseSensitive;
}

// Replaces the whole text through key events, as a user would, so the field's own key handling
// takes part. The selection is deleted first, which also works when the field is empty.
void typeInto(Wnd_Find *dialog, const QString &text)
{
    dialog->fldFind->selectAll();
    QTest::keyClick(dialog->fldFind, Qt::Key_Delete);
    typeText(dialog->fldFind, text);
}

} // namespace

// Runs first: the options as the program starts, and the first showing of the dialog.
TEST(Wnd_Find, FirstShowingShowsTheStartUpOptions)
{
    // The menu bar is made before the dialog is first shown. The next check shows that no dialog
    // exists yet and that asking Shared does not create one.
    ensureMainMenuBar();
    EXPECT_EQ(Wnd_Find::Shared(), nullptr);
    EXPECT_TRUE(M_FindOptions::gFindText.isEmpty());
    EXPECT_TRUE(M_FindOptions::gWrapAround);
    EXPECT_FALSE(M_FindOptions::gStartAtTop || M_FindOptions::gUseRegEx || M_FindOptions::gCaseSensitive ||
                 M_FindOptions::gFindAccepted);

    answerFindDialog([](Wnd_Find *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Find"));
        EXPECT_EQ(dialog->size(), QSize(431, 211));
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        // The title bar offers no close button, but the dialog can still receive a close, which a
        // later test covers.
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(dialog->fldFind->Text().isEmpty());
        EXPECT_FALSE(dialog->fldFind->IsPattern());
        EXPECT_TRUE(dialog->fldFind->hasFocus());
        EXPECT_TRUE(dialog->cbWrapAround->isChecked());
        EXPECT_FALSE(dialog->cbStartAtTop->isChecked() || dialog->cbUseRegEx->isChecked() ||
                     dialog->cbCaseSensitive->isChecked());
        EXPECT_EQ(dialog->CC_DialogButtons1->btnAccept()->text(), QStringLiteral("Find"));
        EXPECT_EQ(dialog->CC_DialogButtons1->btnCancel()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog->StaticText1->text(), QStringLiteral("Find:"));
        EXPECT_EQ(dialog->fldFind->palette().color(QPalette::Base), QColor(Qt::white));
        // The designed places: field and bar end 20 inside the right edge, the bar 20 above the bottom.
        EXPECT_EQ(dialog->fldFind->geometry(), QRect(80, 14, 331, 70));
        EXPECT_EQ(dialog->CC_DialogButtons1->geometry(), QRect(161, 158, 250, 33));
        EXPECT_EQ(dialog->cbCaseSensitive->geometry(), QRect(275, 115, 117, 20));
        // The bar is 250 x 33, so Cancel sits at 250 - 85 - 5 = 160 and 33 - 25 - 5 = 3, measured
        // within the bar and not within the dialog.
        EXPECT_EQ(dialog->CC_DialogButtons1->btnCancel()->geometry(), QRect(160, 3, 85, 25));
        EXPECT_EQ(dialog->CC_DialogButtons1->btnAccept()->geometry(), QRect(60, 3, 85, 25));
        QTest::mouseClick(dialog->CC_DialogButtons1->btnCancel(), Qt::LeftButton);
    });
    showFind();
    EXPECT_FALSE(M_FindOptions::gFindAccepted);
}

TEST(Wnd_Find, FindStoresTheTextAndSwitchesAndTheNextShowingSelectsIt)
{
    setOptions(QString(), false, true, false, false);
    // Fetched before the first showing so that the second one can be compared with it: the dialog
    // is hidden between uses, not destroyed.
    Wnd_Find *first = Wnd_Find::ImplicitInstance();
    answerFindDialog([](Wnd_Find *dialog) {
        QTest::keyClicks(dialog->fldFind, QStringLiteral("abc"));
        // Each click flips one switch away from the value given by setOptions: wrap goes from on
        // to off, the other three from off to on. A switch that was not stored would therefore
        // keep its old value and fail below.
        QTest::mouseClick(dialog->cbStartAtTop, Qt::LeftButton);
        QTest::mouseClick(dialog->cbWrapAround, Qt::LeftButton);
        QTest::mouseClick(dialog->cbUseRegEx, Qt::LeftButton);
        QTest::mouseClick(dialog->cbCaseSensitive, Qt::LeftButton);
        QTest::mouseClick(dialog->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
    });
    showFind();
    EXPECT_TRUE(M_FindOptions::gFindAccepted);
    EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("abc"));
    EXPECT_TRUE(M_FindOptions::gStartAtTop);
    EXPECT_FALSE(M_FindOptions::gWrapAround);
    EXPECT_TRUE(M_FindOptions::gUseRegEx);
    EXPECT_TRUE(M_FindOptions::gCaseSensitive);
    EXPECT_FALSE(first->isVisible());

    // The same dialog comes back with the text selected and focused, in pattern mode.
    answerFindDialog([first](Wnd_Find *dialog) {
        EXPECT_EQ(dialog, first);
        EXPECT_EQ(dialog->fldFind->Text(), QStringLiteral("abc"));
        // All of "abc" is selected, start 0 and length 3, so typing at once replaces the previous
        // search text.
        EXPECT_EQ(dialog->fldFind->SelStart(), 0);
        EXPECT_EQ(dialog->fldFind->SelLength(), 3);
        EXPECT_TRUE(dialog->fldFind->hasFocus());
        EXPECT_TRUE(dialog->fldFind->IsPattern());
        EXPECT_TRUE(dialog->cbUseRegEx->isChecked());
        QTest::mouseClick(dialog->CC_DialogButtons1->btnCancel(), Qt::LeftButton);
    });
    showFind();
    EXPECT_EQ(Wnd_Find::ImplicitInstance(), first);
}

TEST(Wnd_Find, EveryOtherWayOutStoresOnlyNotAccepted)
{
    enum class Way { CancelButton, EscapeInField, EscapeInBox, WindowClose };
    for (const Way way : {Way::CancelButton, Way::EscapeInField, Way::EscapeInBox, Way::WindowClose}) {
        setOptions(QStringLiteral("kept") + kSmiley, false, true, false, false);
        // Set to true beforehand, so that finding false afterwards proves the dialog wrote it and
        // did not merely leave it alone.
        M_FindOptions::gFindAccepted = true;
        answerFindDialog([way](Wnd_Find *dialog) {
            // Text and two switches are changed in every round, so the checks below can tell a
            // dropped edit from one that was never made.
            typeInto(dialog, QStringLiteral("other"));
            QTest::mouseClick(dialog->cbCaseSensitive, Qt::LeftButton);
            QTest::mouseClick(dialog->cbUseRegEx, Qt::LeftButton);
            switch (way) {
            case Way::CancelButton:
                QTest::mouseClick(dialog->CC_DialogButtons1->btnCancel(), Qt::LeftButton);
                break;
            case Way::EscapeInField:
                QTest::keyClick(dialog->fldFind, Qt::Key_Escape);
                break;
            case Way::EscapeInBox:
                // With the focus on a check box, Escape does not pass through the text field's key
                // handling and has to reach the bar by way of the dialog.
                dialog->cbWrapAround->setFocus();
                QTest::keyClick(dialog->cbWrapAround, Qt::Key_Escape);
                break;
            case Way::WindowClose:
                dialog->close();
                break;
            }
        });
        showFind();
        // A scoped enum has no stream output, so the way is converted to a number for the failure
        // message.
        const int w = int(way);
        EXPECT_FALSE(M_FindOptions::gFindAccepted) << w;
        EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("kept") + kSmiley) << w;
        EXPECT_FALSE(M_FindOptions::gCaseSensitive) << w;
        EXPECT_FALSE(M_FindOptions::gUseRegEx) << w;
        EXPECT_FALSE(Wnd_Find::Shared()->isVisible()) << w;
    }
    // What was typed and switched is gone at the next showing, the field's mode included.
    answerFindDialog([](Wnd_Find *dialog) {
        EXPECT_EQ(dialog->fldFind->Text(), QStringLiteral("kept") + kSmiley);
        EXPECT_FALSE(dialog->cbUseRegEx->isChecked());
        EXPECT_FALSE(dialog->fldFind->IsPattern());
        QTest::keyClick(dialog->fldFind, Qt::Key_Escape);
    });
    showFind();
}

// The field is single-line: Return is Find in both modes, and no line break or escape is typed.
TEST(Wnd_Find, ReturnInTheFieldPressesFind)
{
    for (const bool regex : {false, true}) {
        setOptions(QString(), false, true, regex, false);
        answerFindDialog([](Wnd_Find *dialog) {
            // The text holds brackets and a two-unit character, and must be stored exactly as
            // typed whether or not the field is in pattern mode.
            typeText(dialog->fldFind, QStringLiteral("a(b)") + kSmiley);
            QTest::keyClick(dialog->fldFind, Qt::Key_Return);
        });
        showFind();
        EXPECT_TRUE(M_FindOptions::gFindAccepted) << regex;
        EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("a(b)") + kSmiley) << regex;
        EXPECT_EQ(M_FindOptions::gUseRegEx, regex);
    }
    // Enter on the keypad, with the focus on a check box.
    setOptions(QStringLiteral("x"), false, true, false, false);
    answerFindDialog([](Wnd_Find *dialog) {
        dialog->cbStartAtTop->setFocus();
        // The key goes to a check box, so here Find is pressed without the field's help.
        QTest::keyClick(dialog->cbStartAtTop, Qt::Key_Enter, Qt::KeypadModifier);
    });
    showFind();
    EXPECT_TRUE(M_FindOptions::gFindAccepted);
}

// The field's menu commands reach it inside the modal dialog through their shortcuts.
TEST(Wnd_Find, TheFieldsEditCommandsWorkInsideTheDialog)
{
    ensureMainMenuBar();
    // Regular expressions are switched on, so the editing commands are tried with the field in
    // pattern mode.
    setOptions(QString(), false, true, true, false);
    QGuiApplication::clipboard()->setText(QStringLiteral("f(x)") + kSmiley);
    QString afterUndo;
    QString afterPasteSpecial;
    answerFindDialog([&](Wnd_Find *dialog) {
        QTest::keyClicks(dialog->fldFind, QStringLiteral("ab"));
        // One undo takes back both letters, so a run of typing counts as a single step and the
        // field is empty again.
        QTest::keyClick(dialog->fldFind, Qt::Key_Z, Qt::ControlModifier);
        afterUndo = dialog->fldFind->Text();
        // Paste Special opens its own dialog over the find dialog.
        QTimer::singleShot(0, [] {
            // The Paste Special shortcut below does not return until this second dialog is
            // answered, so the timer has to be started before the key is sent. Escaping the
            // brackets turns f(x) into f\(x\).
            Wnd_PasteSpecial *paste = Wnd_PasteSpecial::Current();
            ASSERT_NE(paste, nullptr);
            QTest::mouseClick(paste->cbEscapeBrackets, Qt::LeftButton);
            QTest::mouseClick(paste->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
        });
        QTest::keyClick(dialog->fldFind, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        // The texts are copied into locals because the dialog is left with Escape, which stores
        // nothing in gFindText.
        afterPasteSpecial = dialog->fldFind->Text();
        QTest::keyClick(dialog->fldFind, Qt::Key_Escape);
    });
    showFind();
    EXPECT_EQ(afterUndo, QString());
    EXPECT_EQ(afterPasteSpecial, QStringLiteral("f\\(x\\)") + kSmiley);
}

// The modal dialog keeps the menu bar out of reach: the field's context menu offers the pattern
// pastes (never the AppleScript one).
TEST(Wnd_Find, TheFieldsContextMenuOffersThePatternPastes)
{
    ensureMainMenuBar();
    setOptions(QString(), false, true, true, false);
    // The clipboard holds a slash, a, two backslashes, d, the smiley and a slash. The PHP paste
    // drops the delimiting slashes and reduces the two backslashes to one, which leaves a\d and
    // the smiley.
    QGuiApplication::clipboard()->setText(QStringLiteral("/a\\\\d") + kSmiley + QStringLiteral("/"));
    QStringList offered;
    answerFindDialog([&](Wnd_Find *dialog) {
        QTimer::singleShot(0, [&] {
            // Queued before the context menu event is sent, so that it runs once the popup is
            // open.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction *php = nullptr;
            for (QAction *entry : menu->actions()) {
                if (entry->objectName() != QLatin1String("EditPastePatternSubmenu") || !entry->menu())
                    continue;
                for (QAction *item : entry->menu()->actions()) {
                    // Only enabled entries are collected, in menu order, so the comparison below
                    // covers their order as well. An entry that is present but disabled counts as
                    // not offered.
                    if (item->isEnabled())
                        offered << item->objectName();
                    if (item->objectName() == QLatin1String("PastePatternFromPHP"))
                        php = item;
                }
            }
            // The popup is closed before the command is triggered, so that the paste does not run
            // underneath an open menu.
            menu->close();
            if (php)
                php->trigger();
        });
        QWidget *viewport = dialog->fldFind->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        // Return presses Find, which carries the pasted pattern into gFindText, where it is
        // checked.
        QTest::keyClick(dialog->fldFind, Qt::Key_Return);
    });
    showFind();
    EXPECT_EQ(offered, QStringList({"PastePatternFromJavaScript", "PastePatternFromObjectiveC",
                                    "PastePatternFromPHP", "PastePatternFromXojo", "PastePatternFromRuby"}));
    EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("a\\d") + kSmiley);
}

// The selected find text is not shown once the focus has left the field.
TEST(Wnd_Find, TheSelectionIsHiddenWhileTheFieldLacksTheFocus)
{
    setOptions(QStringLiteral("needle ") + kSmiley, false, true, false, false);
    // Counts the pixels that match the active or the inactive highlight colour exactly. Both are
    // needed, because a selection without the focus may be painted in the inactive colour and
    // would still be a visible selection.
    const auto highlightPixels = [](QWidget *field) {
        const QColor active = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        const QColor inactive = QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
        const QImage image = field->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == active || image.pixelColor(x, y) == inactive;
        return count;
    };
    int focused = 0;
    int underMenu = 0;
    // Starts at -1 because 0 is the expected result: if the answer stops early, the check fails
    // instead of passing by accident. The other counts start at 0 and are expected to be larger.
    int away = -1;
    int back = 0;
    answerFindDialog([&](Wnd_Find *dialog) {
        QTRY_VERIFY(dialog->fldFind->hasFocus());
        focused = highlightPixels(dialog->fldFind);
        // The field's own context menu leaves it the focus: Cut and Copy are offered over text
        // that is still shown selected.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            underMenu = highlightPixels(dialog->fldFind);
            menu->close();
        });
        QWidget *viewport = dialog->fldFind->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        // The offscreen platform gives the focus back to no one after a popup.
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        dialog->fldFind->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(dialog->fldFind->hasFocus());
        // Tab moves on to the first check box and is not typed into the field, and Backtab returns
        // from there.
        QTest::keyClick(dialog->fldFind, Qt::Key_Tab);
        QTRY_VERIFY(dialog->cbStartAtTop->hasFocus());
        away = highlightPixels(dialog->fldFind);
        QTest::keyClick(dialog->cbStartAtTop, Qt::Key_Backtab);
        QTRY_VERIFY(dialog->fldFind->hasFocus());
        back = highlightPixels(dialog->fldFind);
        QTest::keyClick(dialog->fldFind, Qt::Key_Escape);
    });
    showFind();
    EXPECT_GT(focused, 0);
    EXPECT_EQ(underMenu, focused);
    EXPECT_EQ(away, 0);
    EXPECT_GT(back, 0);
}

TEST(Wnd_Find, DarkPaletteRecoloursTheFieldOnce)
{
    setOptions(QStringLiteral("(a|b)+") + kSmiley, false, true, true, false);
    Wnd_Find *dialog = Wnd_Find::ImplicitInstance();
    // There is no modal showing here, so Init is called directly to load the options before the
    // dialog is shown.
    dialog->Init();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Any colouring started by the showing is finished before the spy is attached, so that only
    // runs caused by a change of appearance are counted.
    dialog->fldFind->FinishColorization();
    QSignalSpy runs(dialog->fldFind, &EF_RegEx_Search_Pattern::colorizationFinished);
    {
        DarkAppearanceScope dark;
        // Palette changes reach the widgets as events. They have to be delivered before the
        // colouring can be waited for.
        QApplication::processEvents();
        dialog->fldFind->FinishColorization();
        EXPECT_EQ(runs.count(), 1);
        EXPECT_TRUE(dialog->LastDarkMode());

        // Another dark palette is no switch of the appearance; the field takes its base.
        QPalette darker = QApplication::palette();
        darker.setColor(QPalette::Window, QColor(10, 10, 10));
        darker.setColor(QPalette::Base, QColor(20, 20, 20));
        QApplication::setPalette(darker);
        QApplication::processEvents();
        dialog->fldFind->FinishColorization();
        // The count stays at 1 because dark to darker is not a switch between light and dark,
        // although the background colour does follow the new palette.
        EXPECT_EQ(runs.count(), 1);
        EXPECT_EQ(dialog->fldFind->palette().color(QPalette::Base), QColor(20, 20, 20));
    }
    // The scope has ended and the light appearance is back, which is the second switch and so the
    // second run.
    QApplication::processEvents();
    dialog->fldFind->FinishColorization();
    EXPECT_EQ(runs.count(), 2);
    EXPECT_FALSE(dialog->LastDarkMode());
    EXPECT_EQ(dialog->fldFind->palette().color(QPalette::Base), QColor(Qt::white));
    // The instance is shared, so it is hidden and not deleted.
    dialog->hide();
}
