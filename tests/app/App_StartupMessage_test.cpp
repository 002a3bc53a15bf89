// The application started as main() starts it, with a settings warning during its Open: the
// message is shown and answered, then the program starts.
#include "app/App.h"
#include "app/M_AppState.h"
#include "app/M_Startup.h"
#include "app/StartupFixtures.h"
#include "core/FileFixtures.h"
#include "core/Pref_Pattwick.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/M_WindowList.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <optional>

TEST(AppStartupMessage, ASettingsWarningIsAnsweredAndThenTheFirstWindowOpens)
{
    // A folder where the settings file belongs: it cannot be read, so the store warns.
    const QString settings = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                 .filePath(QStringLiteral("Pattwick Preferences"));
    ASSERT_TRUE(QDir().mkpath(settings));
    FileFixtures::writeFile(settings + QStringLiteral("/kept"), "kept");

    std::optional<int> exitCode;
    bool exitedUnderTheBox = false;
    AnsweredInTheBoxLoop answers;
    App::SetExitHandler([&](int code) {
        exitCode = code;
        exitedUnderTheBox = answers.boxUp;
    });
    App &app = *App::instance();
    app.ConnectSubsystems();
    M_Startup::RegisterAppMenuHandlers(app);
    M_Startup::Launch(app, {});

    QTRY_COMPARE(M_WindowList::OpenMainWindows().size(), 1);
    EXPECT_FALSE(exitCode.has_value())
        << "ended with " << exitCode.value_or(0) << (exitedUnderTheBox ? ", under the message" : "");
    ASSERT_EQ(answers.shown.size(), 1) << answers.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(answers.shown[0].contains(QDir::toNativeSeparators(settings)))
        << answers.shown[0].toStdString();
    EXPECT_TRUE(M_AppState::gAppOpened);
    ASSERT_NE(Pref_Pattwick::Current(), nullptr);
    EXPECT_TRUE(Pref_Pattwick::Current()->LoadFailed());
    EXPECT_TRUE(QFileInfo(settings).isDir()) << "the folder is left as it is";

    for (QWidget *window : M_WindowList::OpenMainWindows()) {
        if (auto *main = qobject_cast<Wnd_Main *>(window))
            main->SetIsDirty(false);
    }
    // Quitting says that the settings could not be saved, and leaves the folder as it is. Quit as
    // the program quits: its own quit timer may tick while the message is up, and a quit under
    // way is not begun again, where a bare CloseSettings here could be entered a second time.
    ASSERT_TRUE(app.Quit());
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(answers.shown.size(), 2) << answers.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(answers.shown[1].contains(QStringLiteral("could not save its settings")))
        << answers.shown[1].toStdString();
    EXPECT_EQ(FileFixtures::readFile(settings + QStringLiteral("/kept")), "kept");
    App::SetExitHandler({});
}
