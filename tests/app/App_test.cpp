#include "app/App.h"
#include "app/M_AppState.h"
#include "core/FileFixtures.h"
#include "core/Pref_Pattwick.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

// The unexpected-error boxes shown while it lives, answered at once.
struct ErrorBoxes {
    ExpectUnhandledExceptions expected;
    QStringList shown;
    std::function<void()> whileShown;

    ErrorBoxes()
    {
        M_AppState::gLastExceptionMessage.clear();
        M_AppState::gSearchPatternExceptionCaught = false;
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) {
            shown << box.informativeText();
            EXPECT_TRUE(box.text().startsWith(QStringLiteral("An unkown error has occured."))) << box.text().toStdString();
            if (whileShown)
                whileShown();
            return box.buttons().value(0);
        });
    }
    ~ErrorBoxes() { DialogSeams::SetMessageBoxResponder({}); }
};

// A control whose handling of an event fails. (Not a key event: Qt's own key path holds guards
// that an exception passing through would leak, which the sanitizer build reports.)
class FailingField : public QWidget
{
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw IOException(QStringLiteral("the event handler failed"));
        return QWidget::event(e);
    }
};

} // namespace

TEST(App, IsTheApplicationObject)
{
    ASSERT_NE(App::instance(), nullptr);
    EXPECT_EQ(App::instance(), qApp);
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Pattwick"));
}

TEST(App, AMenuHandlerThatThrowsFromATimerIsRecordedAndShownOnceAndTheProgramGoesOn)
{
    ErrorBoxes boxes;
    QObject appLevel;
    MenuDispatch::SetAppLevel(&appLevel);
    int afterwards = 0;
    MenuDispatch::AddMenuHandler(&appLevel, QStringLiteral("HelpAbout"), []() -> bool {
        throw RuntimeException(QStringLiteral("The about box could not be built \U0001F600"));
    });
    MenuDispatch::AddMenuHandler(&appLevel, QStringLiteral("FileNew"), [&] { return ++afterwards > 0; });

    bool dispatched = false;
    QTimer::singleShot(0, [&] { dispatched = MenuDispatch::Dispatch(QStringLiteral("HelpAbout")); });
    QTRY_COMPARE(boxes.shown.size(), 1);
    EXPECT_TRUE(dispatched) << "a failed command counts as handled, so no other level runs it again";
    EXPECT_EQ(M_AppState::gLastExceptionMessage, QStringLiteral("The about box could not be built \U0001F600"));
    EXPECT_EQ(boxes.shown[0], QStringLiteral("The about box could not be built \U0001F600"));

    QTimer::singleShot(0, [] { MenuDispatch::Dispatch(QStringLiteral("FileNew")); });
    QTRY_COMPARE(afterwards, 1);
    EXPECT_EQ(boxes.shown.size(), 1);
    MenuDispatch::SetAppLevel(nullptr);
}

TEST(App, WhatEscapesAnEventHandlerTimerOrQueuedCallIsCaughtAtTheEventLoop)
{
    ErrorBoxes boxes;
    FailingField field;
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
    for (const Case &c : cases) {
        c.start();
        ++expectedBoxes;
        QTRY_COMPARE(boxes.shown.size(), expectedBoxes);
        EXPECT_EQ(M_AppState::gLastExceptionMessage, c.message) << c.label;
    }
    bool stillRunning = false;
    QTimer::singleShot(0, [&] { stillRunning = true; });
    QTRY_VERIFY(stillRunning);
}

TEST(App, TimersThatFailWhileTheBoxIsUpAddNoSecondBox)
{
    ErrorBoxes boxes;
    int failures = 0;
    QTimer repeating;
    repeating.setInterval(0);
    QObject::connect(&repeating, &QTimer::timeout,
                     [&] { throw RuntimeException(QStringLiteral("tick %1").arg(++failures)); });
    // While the first box is up, another timer fails three times.
    boxes.whileShown = [&] {
        repeating.start();
        while (failures < 3)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        repeating.stop();
    };
    QTimer::singleShot(0, [] { throw RuntimeException(QStringLiteral("first")); });
    QTRY_COMPARE(failures, 3);
    EXPECT_EQ(boxes.shown, QStringList{"first"});
    EXPECT_EQ(M_AppState::gLastExceptionMessage, QStringLiteral("tick 3")) << "each one is recorded";

    // Once the box is closed, the next one is shown again.
    QTimer::singleShot(0, [] { throw RuntimeException(QStringLiteral("later")); });
    QTRY_COMPARE(boxes.shown.size(), 2);
}

TEST(App, APatternExceptionWithAWindowOpenIsOnlyRecordedForFindAgain)
{
    ErrorBoxes boxes;
    {
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTimer::singleShot(0, [] { throw RegExSearchPatternException(QStringLiteral("missing )")); });
        QTRY_VERIFY(M_AppState::gSearchPatternExceptionCaught);
        EXPECT_EQ(M_AppState::gLastExceptionMessage, QStringLiteral("missing )"));
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    // With no window open it is shown like any other.
    QTimer::singleShot(0, [] { throw RegExSearchPatternException(QStringLiteral("nothing to repeat")); });
    QTRY_COMPARE(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0], QStringLiteral("nothing to repeat"));
}

TEST(App, TheSettingsAreSavedAtQuitAndAFailureIsShownWithItsReason)
{
    FileFixtures::TempConfigHome home;
    QStringList messages;
    DialogSeams::SetMessageBoxResponder([&messages](QMessageBox &box) {
        messages << box.text() + QLatin1Char('\n') + box.informativeText();
        return box.buttons().value(0);
    });
    App *app = App::instance();

    app->OpenSettings();
    ASSERT_NE(M_AppState::gPrefs, nullptr);
    EXPECT_EQ(M_AppState::gPrefs->Get(QStringLiteral("AppVersion")), QStringLiteral(PATTWICK_VERSION));
    M_AppState::gPrefs->SetTextFontSize(15);
    app->CloseSettings();
    EXPECT_EQ(M_AppState::gPrefs, nullptr);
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
    app->CloseSettings();
    EXPECT_EQ(messages.size(), 2) << "the save at quit reports it as well";
    DialogSeams::SetMessageBoxResponder({});
}
