#include "app/App.h"
#include "app/M_AppState.h"
#include "dialogs/M_EditorDialogs.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace
{

// The application object of the program, except that an exception no test asked for fails the
// running test instead of waiting for someone to close the unexpected-error box.
class TestApp : public App
{
public:
    using App::App;

    bool Event_UnhandledException(const RuntimeException &error) override
    {
        if (ExpectUnhandledExceptions::Active())
            return App::Event_UnhandledException(error);
        M_AppState::gLastExceptionMessage = error.Message();
        ADD_FAILURE() << "an exception reached the application: " << error.what();
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Widget tests run headless; each test program has its own home (set by CTest).
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QDir().mkpath(QDir::homePath());
    TestApp app(argc, argv);
    // The editors open the program's dialogs, as in the application.
    M_EditorDialogs::Install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
