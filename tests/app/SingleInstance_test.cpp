// Later starts of the program hand their documents to the one running. The starts are the real
// program, run as processes of their own beside this test program (which has a home of its own,
// and here a runtime folder of its own, so no other program on the machine meets them).
#include "ShellFixture.h"

#include "app/App.h"
#include "app/M_AppState.h"
#include "app/SingleInstance.h"
#include "documents/DocumentWriter.h"
#include "documents/M_Documents.h"
#include "platform/DialogSeams.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");
// Starting a program on a loaded machine may take long; the waits end as soon as it has ended.
constexpr int kProcessWait = 120000;

class SingleInstanceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sRuntime = new QTemporaryDir; // made for the user only
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sRuntime->path()));
        sPrefs = ShellFixture::SetUp([](int) { ADD_FAILURE() << "the application quit"; });
    }
    static void TearDownTestSuite()
    {
        ShellFixture::TearDown(sPrefs);
        M_AppState::ResetForTests();
        delete sRuntime;
    }
    ~SingleInstanceTest() override
    {
        DialogSeams::SetMessageBoxResponder({});
        ShellFixture::CloseMainWindows();
    }

    // The program, started in the folder with the arguments (same home, runtime folder, platform).
    static void start(QProcess &process, const QString &folder, const QStringList &arguments)
    {
        process.setProgram(QCoreApplication::applicationDirPath() + "/pattwick");
        process.setArguments(arguments);
        process.setWorkingDirectory(folder);
        process.start();
        ASSERT_TRUE(process.waitForStarted(kProcessWait)) << process.errorString().toStdString();
    }
    // Ended, with the event loop running meanwhile (this program may be the one it talks to).
    static void waitForEnd(QProcess &process)
    {
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, kProcessWait);
    }

    QTemporaryDir mFolder;
    static QTemporaryDir *sRuntime;
    static Pref_Pattwick *sPrefs;
};

QTemporaryDir *SingleInstanceTest::sRuntime = nullptr;
Pref_Pattwick *SingleInstanceTest::sPrefs = nullptr;

} // namespace

TEST(SingleInstanceMessage, CarriesAbsolutePathsOnlyAndEndsWhereItSays)
{
    const QStringList files = {"/a b/c.pattwick", "/line\nbreak " + kSmiley + ".pattwick", "/x"};
    const QByteArray message = SingleInstance::Message(files);
    QStringList parsed;
    EXPECT_EQ(SingleInstance::ParseMessage(message, parsed), SingleInstance::Parse::Complete);
    EXPECT_EQ(parsed, files);
    EXPECT_EQ(SingleInstance::ParseMessage(SingleInstance::Message({}), parsed),
              SingleInstance::Parse::Complete);
    EXPECT_TRUE(parsed.isEmpty());

    using P = SingleInstance::Parse;
    const QByteArray header = SingleInstance::Message({}).chopped(1);
    struct Case {
        const char *what;
        QByteArray bytes;
        P expected;
    };
    const Case cases[] = {
        {"nothing yet", "", P::Incomplete},
        {"part of the header", header.left(5), P::Incomplete},
        {"a path not ended", header + "/a", P::Incomplete},
        {"no end entry", header + QByteArray("/a\0", 3), P::Incomplete},
        {"another header", QByteArray("open 1\n/a\0\0", 11), P::Refused},
        {"a relative path", header + QByteArray("a/b\0\0", 5), P::Refused},
        {"not UTF-8", header + QByteArray("/\xff\0\0", 4), P::Refused},
        {"bytes after the end", header + QByteArray("/a\0\0/b\0\0", 8), P::Refused},
        {"too large", header + QByteArray(SingleInstance::kMaxMessageBytes, '/'), P::Refused},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SingleInstance::ParseMessage(c.bytes, parsed), c.expected) << c.what;
        EXPECT_TRUE(parsed.isEmpty()) << c.what;
    }
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAndThisHomesOwnAndOneLeftByAKilledProgramIsTakenOver)
{
    const QString path = SingleInstance::ServerPath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(sRuntime->path()).absolutePath());
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(mFolder.path()));
    EXPECT_NE(SingleInstance::ServerPath(), path); // another home, another program
    qputenv("HOME", home);

    // A socket nobody listens at any more, as a killed program leaves it.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(QFileInfo::exists(path));

    SingleInstance instance;
    EXPECT_EQ(instance.HandOverOrListen({}, [](const QStringList &) {}), SingleInstance::Start::Listening);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
    QLocalSocket socket;
    socket.connectToServer(path);
    EXPECT_TRUE(socket.waitForConnected(kProcessWait)) << socket.errorString().toStdString();
}

// A start hands its documents over, resolved against its own working folder, and ends; one
// without documents hands over none (the running program comes forward).
TEST_F(SingleInstanceTest, ALaterStartHandsItsDocumentsToTheRunningProgramAndEnds)
{
    QList<QStringList> received;
    SingleInstance instance;
    ASSERT_EQ(instance.HandOverOrListen({}, [&](const QStringList &files) { received.append(files); }),
              SingleInstance::Start::Listening);
    ASSERT_TRUE(QDir(mFolder.path()).mkdir("sub"));
    const QString absolute = mFolder.filePath("other " + kSmiley + ".pattwick");
    const struct {
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {{"sub/first.pattwick", absolute}, {mFolder.filePath("sub/first.pattwick"), absolute}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        received.clear();
        QProcess later;
        start(later, mFolder.path(), c.arguments);
        waitForEnd(later);
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        QTRY_COMPARE(received.size(), 1);
        EXPECT_EQ(received[0], c.expected);
    }
}

// A start without documents brings the running program forward as an activation does: with no
// document window open, a new one.
TEST_F(SingleInstanceTest, HandedOverWithoutDocumentsANewWindowWhenNoneIsOpen)
{
    M_AppState::gAppOpened = true;
    ASSERT_TRUE(ShellFixture::MainWindows().isEmpty());
    App::instance()->TakeHandedOver({});
    QTRY_COMPARE(ShellFixture::MainWindows().size(), 1);
    M_AppState::gAppOpened = false;
}

// The desktop's double click on a document a window shows: the running program asks whether to
// reload it, in that window; there is no second window (nor a second program).
TEST_F(SingleInstanceTest, ADocumentOpenedAgainFromTheDesktopAsksInItsWindow)
{
    PattwickDocument document;
    document.Search = "same " + kSmiley;
    const QString file = mFolder.filePath("Same.pattwick");
    DocumentWriter::Save(document, file);
    ASSERT_NE(M_Documents::OpenDocument(file, false), nullptr);
    QStringList questions;
    DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
        questions.append(box.text());
        return box.buttons().value(0);
    });
    SingleInstance instance;
    App &app = *App::instance();
    ASSERT_EQ(instance.HandOverOrListen({}, [&app](const QStringList &files) { app.TakeHandedOver(files); }),
              SingleInstance::Start::Listening);

    QProcess later;
    start(later, mFolder.path(), {"Same.pattwick"});
    waitForEnd(later);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    QTRY_COMPARE(questions.size(), 1);
    EXPECT_EQ(questions[0], "Really reload from \"" + file + "\"?");
    EXPECT_EQ(ShellFixture::MainWindows().size(), 1);
}

// Two real programs: the first, started where none runs, starts as ever and takes the second's
// document (which names no file: it says so on its standard error).
TEST_F(SingleInstanceTest, TheFirstStartRunsAndTakesTheDocumentsOfTheNext)
{
    QProcess first;
    start(first, mFolder.path(), {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::ServerPath()), kProcessWait);
    QProcess second;
    start(second, QDir::tempPath(), {"missing.pattwick"});
    ASSERT_TRUE(second.waitForFinished(kProcessWait));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const QString said = "Could not open the document \"" + QDir::temp().filePath("missing.pattwick") +
                         "\": File does not exist.";
    QByteArray firstSaid;
    QTRY_VERIFY_WITH_TIMEOUT((firstSaid += first.readAllStandardError()).contains(said.toUtf8()),
                             kProcessWait);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(kProcessWait);
}
