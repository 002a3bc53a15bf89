/*
 * Tests how a menu command finds its handler and how menu items are brought up to date. A command
 * goes from the focused control through its parents to the window and then the application until a
 * handler returns true; a standard edit command nobody takes falls back to the text field itself.
 * Enablers run the other way, from the application in to the control. Levels builds these four
 * levels in a real, active window, since focus decides where Dispatch starts. Registrations belong
 * to an object and end with it, so those on the application must be removed by hand.
 */
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// A window with two nested levels of controls around a focused field, and the application object
// as the last level (its own commands are not registered in this program).
struct Levels {
    QObject &app = *qApp;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by window through Qt's parent links, as is field; the raw pointers are good only as
    // long as window lives.
    QWidget *panel = new QWidget(window.get());
    QLineEdit *field = new QLineEdit(panel);

    Levels()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(panel);
        (new QVBoxLayout(panel))->addWidget(field);
        window->show();
        window->activateWindow();
        // A field gets the keyboard focus only in an active window, so this wait comes before
        // setFocus; otherwise Dispatch would have no starting control.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    // The application object outlives each Levels, so its registrations would reach the next case.
    // Those of the widgets end when window is destroyed.
    ~Levels()
    {
        MenuDispatch::RemoveMenuHandlers(&app);
        MenuDispatch::RemoveEnablers(&app);
    }
};

} // namespace

TEST(MenuDispatch, AsksControlThenWindowThenAppUntilOneHandles)
{
    // Which levels register (and with what answer), the name they register under, and the calls
    // the dispatch of "EditFind" makes in order.
    struct Case {
        const char *label;
        QString registeredName;
        int fieldAnswer, panelAnswer, windowAnswer, appAnswer; // -1 none, 0 false, 1 true
        QStringList expectedCalls;
        bool expectedResult;
    };
    const Case cases[] = {
        {"control wins", "EditFind", 1, 1, 1, 1, {"field"}, true},
        {"declining control passes on", "EditFind", 0, -1, 1, 1, {"field", "window"}, true},
        {"parent control before window", "EditFind", -1, 1, 1, 1, {"panel"}, true},
        {"app last", "EditFind", 0, 0, 0, 1, {"field", "panel", "window", "app"}, true},
        {"window only", "EditFind", -1, -1, 1, -1, {"window"}, true},
        {"nobody handles", "EditFind", 0, -1, 0, 0, {"field", "window", "app"}, false},
        {"nothing registered", "EditFind", -1, -1, -1, -1, {}, false},
        {"name case ignored", "editFIND", 1, -1, -1, -1, {"field"}, true},
        {"other name not served", "EditFindAgain", 1, 1, 1, 1, {}, false},
    };
    for (const Case &c : cases) {
        Levels levels;
        QStringList calls;
        // A level with -1 gets no handler at all, unlike 0, which is asked, logged and passed
        // over. The handler copies label and answer because it runs after add has returned.
        auto add = [&](QObject *level, int answer, const QString &label) {
            if (answer >= 0)
                MenuDispatch::AddMenuHandler(level, c.registeredName, [&calls, label, answer] {
                    calls << label;
                    return answer == 1;
                });
        };
        add(levels.field, c.fieldAnswer, "field");
        add(levels.panel, c.panelAnswer, "panel");
        add(levels.window.get(), c.windowAnswer, "window");
        add(&levels.app, c.appAnswer, "app");
        EXPECT_EQ(MenuDispatch::Dispatch("EditFind"), c.expectedResult) << c.label;
        EXPECT_EQ(calls, c.expectedCalls) << c.label;
    }
}

TEST(MenuDispatch, AppDecliningFileCloseLetsTheWindowCloseItself)
{
    Levels levels;
    bool appAsked = false;
    MenuDispatch::AddMenuHandler(&levels.app, "FileClose", [&] {
        appAsked = true;
        return false;
    });
    QWidget *window = levels.window.get();
    // The window comes before the application, and close() returns true once the window accepts,
    // so the search ends there. The window is hidden and not deleted, which is why it can still be
    // asked for isVisible.
    MenuDispatch::AddMenuHandler(window, "FileClose", [window] { return window->close(); });
    EXPECT_TRUE(MenuDispatch::Dispatch("FileClose"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(appAsked);

    // With no window in front only the application is asked, and it declines.
    QApplication::setActiveWindow(nullptr);
    window->clearFocus();
    EXPECT_FALSE(MenuDispatch::DispatchFrom(nullptr, "fileclose"));
    EXPECT_TRUE(appAsked);
}

TEST(MenuDispatch, RegistrationsEndWithTheirObjectAndLaterOnesReplace)
{
    Levels levels;
    auto control = std::make_unique<QObject>();
    MenuDispatch::AddMenuHandler(control.get(), "EditCopy", [] { return true; });
    MenuDispatch::AddEnabler(control.get(), [] {});
    EXPECT_TRUE(MenuDispatch::HasMenuHandler(control.get(), "editcopy"));
    // Kept only as a key to look up; the object behind it is gone after reset().
    const QObject *gone = control.get();
    control.reset();
    EXPECT_FALSE(MenuDispatch::HasMenuHandler(gone, "EditCopy"));

    int which = 0;
    MenuDispatch::AddMenuHandler(levels.field, "EditFind", [&] { return (which = 1) != 0; });
    MenuDispatch::AddMenuHandler(levels.field, "EDITFIND", [&] { return (which = 2) != 0; });
    EXPECT_TRUE(MenuDispatch::Dispatch("EditFind"));
    EXPECT_EQ(which, 2);

    MenuDispatch::RemoveMenuHandlers(levels.field);
    EXPECT_FALSE(MenuDispatch::HasMenuHandler(levels.field, "EditFind"));
}

// Once the handler returns false the search has to go on to the window, although the control it
// started from and that control's registration no longer exist.
TEST(MenuDispatch, HandlerMayDeleteItsOwnControl)
{
    Levels levels;
    QLineEdit *field = levels.field;
    bool windowAsked = false;
    MenuDispatch::AddMenuHandler(field, "EditClear", [field] {
        delete field;
        return false;
    });
    MenuDispatch::AddMenuHandler(levels.window.get(), "EditClear", [&] { return windowAsked = true; });
    EXPECT_TRUE(MenuDispatch::DispatchFrom(field, "EditClear"));
    EXPECT_TRUE(windowAsked);
}

TEST(MenuDispatch, UnservedEditCommandsFallBackToTheFocusedTextField)
{
    // Text with a character outside the BMP, so selections count UTF-16 units right.
    const QString text = QString::fromUtf8("ab\xF0\x9F\x98\x80"
                                           "cd");
    struct Case {
        const char *command;
        int selStart, selLength;
        QString expectedText;
        QString expectedSelection;
    };
    // The text is six UTF-16 units: a, b, two for the emoji, c, d. Clearing 2 units from position
    // 2 leaves abcd; cutting 3 also takes the c and leaves abd.
    const Case cases[] = {
        {"EditSelectAll", 0, 0, text, text},
        {"EditClear", 2, 2, "abcd", ""},
        {"editclear", 0, 0, text, ""}, // nothing selected: nothing deleted
        {"EditCut", 2, 3, "abd", ""},
    };
    for (const Case &c : cases) {
        Levels levels;
        levels.field->setText(text);
        levels.field->setSelection(c.selStart, c.selLength);
        if (c.selLength == 0)
            levels.field->setCursorPosition(c.selStart);
        EXPECT_TRUE(MenuDispatch::Dispatch(c.command)) << c.command;
        EXPECT_EQ(levels.field->text(), c.expectedText) << c.command;
        EXPECT_EQ(levels.field->selectedText(), c.expectedSelection) << c.command;
    }

    // The same in a multi-line field.
    {
        Levels levels;
        auto *plain = new QPlainTextEdit(levels.panel);
        plain->setPlainText(text + "\nline");
        plain->setFocus();
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(2);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
        // The control is passed in directly, so this does not depend on plain having the keyboard
        // focus.
        EXPECT_TRUE(MenuDispatch::DispatchFrom(plain, "EditClear"));
        EXPECT_EQ(plain->toPlainText(), "abcd\nline");
        EXPECT_TRUE(MenuDispatch::DispatchFrom(plain, "EditSelectAll"));
        // QTextCursor gives line breaks in a selection as the paragraph separator, not as a
        // newline.
        EXPECT_EQ(plain->textCursor().selectedText(), QString("abcd") + QChar::ParagraphSeparator + "line");
    }

    // A non-text control has no standard handling, and other commands have none.
    Levels levels;
    levels.window->setFocus();
    levels.field->clearFocus();
    EXPECT_FALSE(MenuDispatch::DispatchFrom(levels.window.get(), "EditSelectAll"));
    EXPECT_FALSE(MenuDispatch::DispatchFrom(levels.field, "EditFind"));
}

TEST(MenuDispatch, EnablingRunsAutomaticThenAppWindowAndControlsOutermostFirst)
{
    QStringList order; // outlives the levels, whose teardown moves the focus
    Levels levels;
    MenuDispatch::SetAutomaticEnabling([&] { order << "automatic"; });
    MenuDispatch::AddEnabler(levels.field, [&] { order << "field"; });
    MenuDispatch::AddEnabler(levels.panel, [&] { order << "panel"; });
    MenuDispatch::AddEnabler(levels.window.get(), [&] {
        order << "window";
        MenuDispatch::EnableMenuItems(); // ignored while it runs
    });
    MenuDispatch::AddEnabler(&levels.app, [&] { order << "app"; });
    QWidget other; // a window not in front: its enablers stay out
    MenuDispatch::AddEnabler(&other, [&] { order << "other"; });

    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(order, QStringList({"automatic", "app", "window", "panel", "field"}));

    // A focus change brings the menus up to date from the event loop, once.
    order.clear();
    levels.window->setFocus();
    levels.field->setFocus();
    // The update is posted rather than run at once, so nothing has happened yet. Two focus changes
    // must lead to a single run; draining the events further down would let a second one show.
    EXPECT_TRUE(order.isEmpty());
    const QStringList once{"automatic", "app", "window", "panel", "field"};
    QTRY_COMPARE(order, once);
    drainEvents();
    EXPECT_EQ(order, once);
    // The automatic hook belongs to no object and refers to order, so it has to be cleared before
    // order goes out of scope.
    MenuDispatch::SetAutomaticEnabling({});
}
