/*
 * Checks what the application does with failures while it runs, and with its settings when it
 * closes. An exception that leaves a timer, a queued call or an event handler is recorded in
 * M_AppState and, as a rule, shown in a message box. The tests throw from inside the event loop
 * and wait until ErrorBoxes, which answers the boxes through the DialogSeams responder, has noted
 * what was shown. That responder and the recorded state are shared by the whole process, so
 * ErrorBoxes clears the state when it is made and removes the responder when it goes.
 */
#include "app/App.h"
#include "app/M_AppState.h"
#include "core/FileFixtures.h"
#include "core/M_TextUtils.h"
#include "core/Pref_Pattwick.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

// The unexpected-error boxes shown while it lives, answered at once (with the button of
// `answer`, OK when it is empty).
struct ErrorBoxes {
    // A copy of what the box showed, because the box itself is gone by the time a test looks.
    struct Box {
        QString text, explanation, title;
        QMessageBox::Icon icon;
        QStringList buttons;
    };
    // As the first member it is made before the constructor body installs the responder, and it is
    // destroyed after the destructor body has removed it.
    ExpectUnhandledExceptions expected;
    QList<Box> boxes;
    QStringList shown; // the explanations
    QString answer;
    // Runs after the box has been noted and before it is answered, so code in it acts while the
    // box is still up.
    std::function<void()> whileShown;

    ErrorBoxes()
    {
        // An earlier test may have left these set, and a test that waits for the flag would then
        // pass at once.
        M_AppState::gLastExceptionMessage.clear();
        M_AppState::gSearchPatternExceptionCaught = false;
        // The lambda keeps a pointer to this object, so the object must stay in place until its
        // destructor removes the responder.
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) -> QAbstractButton * {
            Box seen{box.text(), box.informativeText(), box.windowTitle(), box.icon(), {}};
            for (QAbstractButton *button : box.buttons())
                seen.buttons << button->text();
            boxes << seen;
            shown << box.informativeText();
            if (whileShown)
                whileShown();
            // The button is found by its exact text, including the & of its shortcut key; without
            // a match the answer is null.
            for (QAbstractButton *button : box.buttons())
                if (button->text() == (answer.isEmpty() ? QStringLiteral("OK") : answer))
                    return button;
            return nullptr;
        });
    }
    ~ErrorBoxes() { DialogSeams::SetMessageBoxResponder({}); }
};

// The report as the box shows it: the message and a blank line, then the stack.
QString messagePart(const QString &explanation)
{
    // Takes what precedes the first blank line: "index 7", a blank line and the stack give "index
    // 7". A message with a blank line of its own would be cut there.
    return explanation.section(QStringLiteral("\n\n"), 0, 0);
}

// A control whose handling of an event fails. (Not a key event: Qt's own key path holds guards
// that an exception passing through would leak, which the sanitizer build reports.)
class FailingField : public QWidget
{
protected:
    bool event(QEvent *e) override
    {
        // Only the event the test posts fails; the others, such as those of showing or destroying
        // the widget, take their normal way.
        if (e->type() == QEvent::User)
            throw IOException(QStringLiteral("the event handler failed"));
        return QWidget::event(e);
    }
};

} // namespace

TEST(App, IsTheApplicationObjectAndTheLastMenuLevelWithItsVersionData)
{
    App *app = App::instance();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app, qApp);
    EXPECT_EQ(MenuDispatch::AppLevel(), app);
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Pattwick"));
    // The entry the install puts in, desktop/pattwick.desktop, which the desktop matches the
    // windows to.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("pattwick"));
    // The parts make up the short version: 1, 9 and 3 give 1.9.3, and the 2 of the non-release
    // version ends 1.9.3b2.
    EXPECT_EQ(app->MajorVersion(), 1);
    EXPECT_EQ(app->MinorVersion(), 9);
    EXPECT_EQ(app->BugVersion(), 3);
    EXPECT_EQ(app->NonReleaseVersion(), 2);
    EXPECT_EQ(app->StageCode(), 2);
    EXPECT_EQ(app->ShortVersion(), QStringLiteral("1.9.3b2"));
    EXPECT_EQ(QApplication::applicationVersion(), QStringLiteral("1.9.3b2"));
    EXPECT_TRUE(app->LongVersion().startsWith(QStringLiteral("v.1.9.3b2. ")))
        << app->LongVersion().toStdString();
    EXPECT_TRUE(app->PackageInfo().startsWith(QStringLiteral("Pattwick - ")))
        << app->PackageInfo().toStdString();
}

TEST(App, AMenuHandlerThatThrowsFromATimerIsRecordedAndShownOnceAndTheProgramGoesOn)
{
    ErrorBoxes boxes;
    QObject *app = qApp;
    int afterwards = 0;
    MenuDispatch::AddMenuHandler(app, QStringLiteral("TestBrokenCommand"), []() -> bool {
        throw RuntimeException(QStringLiteral("The about box could not be built \U0001F600"));
    });
    MenuDispatch::AddMenuHandler(app, QStringLiteral("TestWorkingCommand"), [&] { return ++afterwards > 0; });

    bool dispatched = false;
    // The variable is set only if Dispatch returns, so a true value also shows that the exception
    // did not pass through it.
    QTimer::singleShot(0, [&] { dispatched = MenuDispatch::Dispatch(QStringLiteral("TestBrokenCommand")); });
    QTRY_COMPARE(boxes.shown.size(), 1);
    EXPECT_TRUE(dispatched) << "a failed command counts as handled, so no other level runs it again";
    EXPECT_EQ(M_AppState::gLastExceptionMessage,
              QStringLiteral("The about box could not be built \U0001F600"));
    EXPECT_EQ(messagePart(boxes.shown[0]), QStringLiteral("The about box could not be built \U0001F600"));

    // A working command afterwards shows that dispatching is still intact, and it must add no box.
    QTimer::singleShot(0, [] { MenuDispatch::Dispatch(QStringLiteral("TestWorkingCommand")); });
    QTRY_COMPARE(afterwards, 1);
    EXPECT_EQ(boxes.shown.size(), 1);
    // The handlers were added to the application object, which outlives the test, and one of them
    // refers to a local variable.
    MenuDispatch::RemoveMenuHandlers(app);
}

TEST(App, TheBoxShowsTheFirstFifteenLinesOfTheReportAndCopiesAllOfIt)
{
    ErrorBoxes boxes;
    boxes.answer = QStringLiteral("&Copy To Clipboard");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString report;
    QTimer::singleShot(0, [&report] {
        const RuntimeException error(QStringLiteral("first line \U0001F600\nsecond line"));
        // The report is taken from the same exception that is thrown next, so its stack can be
        // compared line by line with the box and the clipboard.
        report = App::UnhandledExceptionReport(error);
        throw error;
    });
    QTRY_COMPARE(boxes.boxes.size(), 1);
    const ErrorBoxes::Box &box = boxes.boxes[0];
    EXPECT_EQ(box.text,
              QStringLiteral("An unkown error has occured. Please report this to the author. You should "
                             "probably save any open documents and restart Pattwick to be on the safe "
                             "side."));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, QString()) << "the handler sets no title";
    QStringList buttons = box.buttons;
    // The order of the buttons in a message box depends on the platform, so it is left out of the
    // comparison.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"&Copy To Clipboard", "OK"}));

    // Message (two lines), a blank line, then the stack of the slot that threw, from the event
    // loop down: more than fifteen lines in all.
    ASSERT_TRUE(report.startsWith(QStringLiteral("first line \U0001F600\nsecond line\n\n")));
    // Without more than fifteen line ends the report would be shown whole, and the checks of the
    // cut below would prove nothing.
    ASSERT_GT(report.count(QLatin1Char('\n')), 15);
    // The cut comes right after the fifteenth line end. Two message lines and the blank line take
    // three of them, which leaves twelve lines of the stack.
    EXPECT_EQ(box.explanation.count(QLatin1Char('\n')), 15);
    EXPECT_TRUE(box.explanation.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(report.startsWith(box.explanation));
    EXPECT_TRUE(report.contains(QStringLiteral("App_test"))) << "frames name the program";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report) << "Copy puts the whole report on the clipboard";

    // OK copies nothing; the program goes on.
    boxes.answer.clear();
    // A new text shows whether the clipboard is touched; the report of the first box would still
    // be there otherwise.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTimer::singleShot(0, [] { throw RuntimeException(QStringLiteral("again")); });
    QTRY_COMPARE(boxes.boxes.size(), 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    bool stillRunning = false;
    QTimer::singleShot(0, [&] { stillRunning = true; });
    QTRY_VERIFY(stillRunning);
}

TEST(App, TheReportOfAnExceptionWithoutMessageOrStack)
{
    // The stack is taken when the exception is made, so it is there although this one is never
    // thrown.
    RuntimeException withStack;
    const QStringList stack = withStack.Stack();
    ASSERT_GT(stack.size(), 2);
    EXPECT_EQ(App::UnhandledExceptionReport(withStack), stack.join(QLatin1Char('\n')))
        << "no blank lines in front of the stack";
    // A report with fewer than fifteen line ends is shown whole.
    const QString shortReport = QStringLiteral("one\ntwo");
    EXPECT_EQ(M_TextUtils::FirstLines(shortReport, 15, QString()), shortReport);
}

TEST(App, WhatEscapesAnEventHandlerTimerOrQueuedCallIsCaughtAtTheEventLoop)
{
    ErrorBoxes boxes;
    FailingField field;
    // Each start only places the failure in the event loop; it happens while the wait below
    // processes events.
    struct Case {
        const char *label;
        std::function<void()> start;
        QString message;
    };
    const Case cases[] = {
        {"timer, std::exception",
         [] { QTimer::singleShot(0, [] { throw std::runtime_error("out of range"); }); }, "out of range"},
        {"queued call, RuntimeException",
         [] {
             // The queued connection is essential: a direct call within the same thread would
             // throw straight into the test instead of the event loop.
             QMetaObject::invokeMethod(
                 qApp, [] { throw OutOfBoundsException(QStringLiteral("index 7")); }, Qt::QueuedConnection);
         },
         "index 7"},
        {"event handler", [&field] { QCoreApplication::postEvent(&field, new QEvent(QEvent::User)); },
         "the event handler failed"},
        {"something that is no exception class", [] { QTimer::singleShot(0, [] { throw 42; }); },
         "An exception of unknown type"},
    };
    qsizetype expectedBoxes = 0;
    // One case is finished before the next starts, because only the latest message is kept in
    // gLastExceptionMessage.
    for (const Case &c : cases) {
        c.start();
        ++expectedBoxes;
        QTRY_COMPARE(boxes.shown.size(), expectedBoxes);
        EXPECT_EQ(M_AppState::gLastExceptionMessage, c.message) << c.label;
        EXPECT_EQ(messagePart(boxes.shown.last()), c.message) << c.label;
    }
    bool stillRunning = false;
    // The loop must still deliver events after all four failures.
    QTimer::singleShot(0, [&] { stillRunning = true; });
    QTRY_VERIFY(stillRunning);
}

TEST(App, FailuresWhileTheBoxIsUpAreShownOneAtATimeOnceItCloses)
{
    ErrorBoxes boxes;
    int failures = 0;
    int depth = 0;
    int deepest = 0;
    // An interval of 0 fires on every pass of the event loop, so the failures follow each other
    // quickly.
    QTimer repeating;
    repeating.setInterval(0);
    QObject::connect(&repeating, &QTimer::timeout, [&] {
        ++failures;
        // Three failures of their own, then the same failure again and again.
        throw RuntimeException(failures <= 3 ? QStringLiteral("tick %1").arg(failures)
                                             : QStringLiteral("same"));
    });
    // While the first box is up, another timer fails six times.
    boxes.whileShown = [&] {
        // A box opened from within processEvents below would enter this function again and raise
        // the depth to 2.
        ++depth;
        deepest = std::max(deepest, depth);
        // Only the first box starts the timer; the boxes that follow are answered straight away.
        if (boxes.shown.size() == 1) {
            repeating.start();
            while (failures < 6)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // Stopped at six failures, before the box is answered, so the number of boxes to come
            // is fixed.
            repeating.stop();
        }
        --depth;
    };
    QTimer::singleShot(0, [] { throw RuntimeException(QStringLiteral("first")); });
    // Seven failures give five boxes: the first one, three different ticks, and one for the three
    // equal failures in a row.
    QTRY_COMPARE(boxes.shown.size(), 5);
    EXPECT_EQ(deepest, 1) << "never a box over a box";
    QStringList messages;
    for (const QString &explanation : std::as_const(boxes.shown))
        messages << messagePart(explanation);
    EXPECT_EQ(messages, QStringList({"first", "tick 1", "tick 2", "tick 3", "same"}));
    EXPECT_EQ(M_AppState::gLastExceptionMessage, QStringLiteral("same")) << "each one is recorded";

    // Once the boxes are closed, the next one is shown again.
    QTimer::singleShot(0, [] { throw RuntimeException(QStringLiteral("later")); });
    // The failures that were held back must not leave the display of boxes blocked.
    QTRY_COMPARE(boxes.shown.size(), 6);
}

TEST(App, APatternExceptionWithAWindowOpenIsOnlyRecordedForFindAgain)
{
    ErrorBoxes boxes;
    {
        // The window lives only in this block, so the second exception below meets no open window.
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTimer::singleShot(0, [] { throw RegExSearchPatternException(QStringLiteral("missing )")); });
        // The flag is set instead of a box being shown. ErrorBoxes cleared it, so it can come only
        // from this exception.
        QTRY_VERIFY(M_AppState::gSearchPatternExceptionCaught);
        EXPECT_EQ(M_AppState::gLastExceptionMessage, QStringLiteral("missing )"));
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    // With no window open it is shown like any other.
    QTimer::singleShot(0, [] { throw RegExSearchPatternException(QStringLiteral("nothing to repeat")); });
    QTRY_COMPARE(boxes.shown.size(), 1);
    EXPECT_EQ(messagePart(boxes.shown[0]), QStringLiteral("nothing to repeat"));
}

TEST(App, TheSettingsAreSavedAtQuitAndAFailureIsShownWithItsReason)
{
    // Gives the settings a place of the test's own; home.file() is the path they are written to.
    FileFixtures::TempConfigHome home;
    QStringList messages;
    // Keeps both texts of each message, since the reason may stand in either, and answers with the
    // first button.
    DialogSeams::SetMessageBoxResponder([&messages](QMessageBox &box) {
        messages << box.text() + QLatin1Char('\n') + box.informativeText();
        return box.buttons().value(0);
    });
    App *app = App::instance();

    app->OpenSettings();
    ASSERT_NE(Pref_Pattwick::Current(), nullptr);
    EXPECT_EQ(Pref_Pattwick::Current()->Get(QStringLiteral("AppVersion")), QStringLiteral(PATTWICK_VERSION));
    Pref_Pattwick::Current()->SetTextFontSize(15);
    // Closing writes the settings and then drops the object, so the font size has to be in the
    // file afterwards.
    app->CloseSettings();
    EXPECT_EQ(Pref_Pattwick::Current(), nullptr);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(FileFixtures::readFile(home.file()).contains("TextFontSize=15\n"));

    // A folder where the file should be: the save fails, and the user hears why.
    QFile::remove(home.file());
    app->OpenSettings();
    ASSERT_TRUE(QDir().mkpath(home.file()));
    EXPECT_FALSE(app->SaveSettings());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("could not save"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("directory"))) << messages[0].toStdString();
    // Closing tries to save once more and meets the same folder, which makes the second message.
    app->CloseSettings();
    EXPECT_EQ(messages.size(), 2) << "the save at quit reports it as well";
    DialogSeams::SetMessageBoxResponder({});
}
