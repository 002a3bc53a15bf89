// A later start hands its document over while the running program quits. The test program is the
// running program (with a runtime folder of its own) and quits in the end; the starts are the
// real program.
#include "ProgramStarts.h"
#include "ShellFixture.h"

#include "app/App.h"
#include "app/M_AppState.h"
#include "app/SingleInstance.h"
#include "documents/DocumentWriter.h"
#include "platform/DialogSeams.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace
{

using namespace ProgramStarts;

class QuitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sRuntime = new QTemporaryDir;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sRuntime->path()));
        sPrefs = ShellFixture::SetUp([](int code) { sExitCode = code; });
        M_AppState::gAppOpened = true;
        App::instance()->SetAllowAutoQuit(true);
    }
    static void TearDownTestSuite()
    {
        ShellFixture::TearDown(sPrefs);
        M_AppState::ResetForTests();
        delete sRuntime;
    }

    QString saveDocument(const QString &name)
    {
        PattwickDocument document;
        document.Search = name;
        DocumentWriter::Save(document, mFolder.filePath(name));
        return mFolder.filePath(name);
    }
    // The save question is answered with the caption; before it, beside() runs with the event
    // loop going.
    static void answerTheQuestion(const QString &caption, std::function<void()> beside)
    {
        DialogSeams::SetMessageBoxResponder([caption, beside](QMessageBox &box) -> QAbstractButton * {
            beside();
            for (QAbstractButton *button : box.buttons())
                if (button->text() == caption)
                    return button;
            ADD_FAILURE() << "no " << caption.toStdString() << " in " << box.text().toStdString();
            return nullptr;
        });
    }

    QTemporaryDir mFolder;
    static inline QTemporaryDir *sRuntime = nullptr;
    static inline Pref_Pattwick *sPrefs = nullptr;
    static inline std::optional<int> sExitCode;
};

} // namespace

// A program that is quitting does not take documents: the start waits for the quit's question,
// also for longer than it waits for an answer, and then either the document opens here (Cancel)
// or this program ends and the start runs on its own (Don't Save). The document used to be
// answered "taken" and then dropped with the program.
TEST_F(QuitTest, AStartDuringTheQuitsQuestionWaitsForItsAnswer)
{
    App &app = *App::instance();
    SingleInstance instance;
    ASSERT_EQ(instance.HandOverOrListen(
                  {}, [&app](const QStringList &files) { app.TakeHandedOver(files); },
                  [&app] { return app.HandOverAnswer(); }),
              SingleInstance::Start::Listening);
    app.NewDocument();
    ASSERT_EQ(ShellFixture::MainWindows().size(), 1);
    ShellFixture::MainWindows()[0]->SetIsDirty(true);

    const QString d1 = saveDocument("d1.pattwick");
    QProcess later;
    answerTheQuestion("Cancel", [&] {
        start(later, mFolder.path(), {"d1.pattwick"});
        QTRY_VERIFY_WITH_TIMEOUT(instance.Waiting() == 1, kProcessWait);
        // A user who takes longer than a start waits for an answer.
        QElapsedTimer asked;
        asked.start();
        QTRY_VERIFY_WITH_TIMEOUT(asked.hasExpired(SingleInstance::kAnswerWait + 1000), kProcessWait);
        EXPECT_EQ(later.state(), QProcess::Running);
        EXPECT_EQ(instance.Waiting(), 1);
    });
    EXPECT_FALSE(app.Quit());
    QTRY_VERIFY_WITH_TIMEOUT(later.state() == QProcess::NotRunning, kProcessWait);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    QTRY_COMPARE(ShellFixture::WindowsShowing(d1).size(), 1);

    // Taken before the quit began: it opens, and the quit stops once the windows have closed.
    const QString d2 = saveDocument("d2.pattwick");
    answerTheQuestion("&Don't Save", [] {});
    app.OpenDocument(d2);
    EXPECT_FALSE(app.Quit());
    QTRY_COMPARE(ShellFixture::WindowsShowing(d2).size(), 1);
    EXPECT_FALSE(sExitCode.has_value());
    ShellFixture::MainWindows()[0]->SetIsDirty(true);

    // Don't Save: this program ends; the start, told so, listens and opens its document itself
    // (it names no file, so it says it could not).
    QProcess alone;
    answerTheQuestion("&Don't Save", [&] {
        start(alone, mFolder.path(), {"d12.pattwick"});
        QTRY_VERIFY_WITH_TIMEOUT(instance.Waiting() == 1, kProcessWait);
    });
    EXPECT_TRUE(app.Quit());
    ASSERT_TRUE(sExitCode.has_value());
    const auto end = killedAtTheEnd(alone);
    QByteArray said;
    EXPECT_TRUE(saysOnStandardError(
        alone, said,
        ("Could not open the document \"" + mFolder.filePath("d12.pattwick") + "\": File does not exist.")
            .toUtf8()))
        << said.constData();
    EXPECT_EQ(alone.state(), QProcess::Running);
    EXPECT_TRUE(app.OpenQueue().Queue().isEmpty()) << "nothing was taken here";
    EXPECT_EQ(instance.Waiting(), 0);
}
