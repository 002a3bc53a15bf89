// Later starts of the program hand their documents to the one running. The starts are the real
// program, run as processes of their own beside this test program (which has a home of its own,
// and here a runtime folder of its own, so no other program on the machine meets them).
#include "ProgramStarts.h"
#include "ShellFixture.h"
#include "StartupFixtures.h"
#include "documents/DocumentFixture.h"

#include "app/App.h"
#include "app/M_AppState.h"
#include "app/SingleInstance.h"
#include "documents/DocumentWriter.h"
#include "documents/M_Documents.h"
#include "documents/M_RegularFile.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "platform/DialogSeams.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");
using namespace ProgramStarts;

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

    static QByteArray notOpenedLine(const QString &file)
    {
        return ("Could not open the document \"" + file + "\": File does not exist.").toUtf8();
    }
    // Ended with code 0: the documents were handed over.
    static void handsOver(const QString &folder, const QStringList &arguments)
    {
        QProcess later;
        start(later, folder, arguments);
        waitForEnd(later);
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    }
    // Listens as the program does: the application takes what comes when it can.
    static SingleInstance::Start listenAsTheProgram(SingleInstance &instance)
    {
        App &app = *App::instance();
        return instance.HandOverOrListen(
            {}, [&app](const QStringList &files) { app.TakeHandedOver(files); },
            [&app] { return app.HandOverAnswer(); });
    }
    // Runs the steps inside the application's own event loop, as the program runs.
    static void inTheEventLoop(const std::function<void()> &steps)
    {
        QTimer::singleShot(0, [&steps] {
            steps();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }
    // While it lives, the application is opened and quits once its last window has closed, as
    // the start-up routine leaves it.
    struct Opened {
        Opened()
        {
            M_AppState::gAppOpened = true;
            App::instance()->SetAllowAutoQuit(true);
        }
        ~Opened()
        {
            App::instance()->SetAllowAutoQuit(false);
            M_AppState::gAppOpened = false;
        }
    };
    QString saveDocument(const QString &name, const QString &search)
    {
        PattwickDocument document;
        document.Search = search;
        DocumentWriter::Save(document, mFolder.filePath(name));
        return mFolder.filePath(name);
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

TEST(SingleInstanceDisplay, OneDisplayByAnyOfItsNamesIsOneKey)
{
    struct Case {
        QString platform;
        QByteArray display, key;
    };
    const Case cases[] = {
        {"xcb", ":0", ":0"},
        {"xcb", ":0.0", ":0"},
        {"xcb", ":0.1", ":0"},
        {"xcb", "unix:0", ":0"},
        {"xcb", "unix/:0.0", ":0"},
        {"xcb", ":00", ":0"},
        {"xcb", ":1", ":1"},
        {"xcb", "host:10.0", "host:10"},
        {"xcb", "tcp/host:10", "tcp/host:10"},
        {"xcb", "localhost:0", "localhost:0"}, // another way in: a display of its own
        {"xcb", ":x", ":x"},                   // not a display name: kept as it is
        {"xcb", ":0.x", ":0.x"},
        {"xcb", "", ""},
        {"wayland", "wayland-0", "wayland-0"},
        {"offscreen", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SingleInstance::DisplayKey(c.platform, c.display), c.key) << c.display.constData();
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
// reload it, in that window; there is no second window (nor a second program). Also where the
// document is reached by another path, a link to it: that made a second window on the same file.
TEST_F(SingleInstanceTest, ADocumentOpenedAgainFromTheDesktopAsksInItsWindow)
{
    PattwickDocument document;
    document.Search = "same " + kSmiley;
    const QString file = mFolder.filePath("Same.pattwick");
    DocumentWriter::Save(document, file);
    ASSERT_TRUE(QFile::link(file, mFolder.filePath("link.pattwick")));
    ASSERT_TRUE(QDir(mFolder.path()).mkdir("sub"));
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

    for (const QString named : {"Same.pattwick", "link.pattwick", "sub/../link.pattwick"}) {
        questions.clear();
        handsOver(mFolder.path(), {named});
        QTRY_COMPARE(questions.size(), 1);
        EXPECT_EQ(questions[0], "Really reload from \"" + file + "\"?") << named.toStdString();
        EXPECT_EQ(ShellFixture::MainWindows().size(), 1) << named.toStdString();
    }
}

// A document that cannot be opened, handed over by a later start (a double click on a document
// moved away), is said in a window; it used to go to the running program's standard error only.
// With no document window left, an empty one opens, as at a start.
TEST_F(SingleInstanceTest, ADocumentALaterStartCannotGiveIsSaidInAWindow)
{
    const Opened opened;
    AnsweredInTheBoxLoop boxes;
    SingleInstance instance;
    ASSERT_EQ(listenAsTheProgram(instance), SingleInstance::Start::Listening);
    handsOver(mFolder.path(), {"moved " + kSmiley + ".pattwick"});
    QTRY_COMPARE(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0], "Could not open the document \"" +
                                  mFolder.filePath("moved " + kSmiley + ".pattwick") +
                                  "\".\nFile does not exist.");
    QTRY_COMPARE(ShellFixture::MainWindows().size(), 1);
    EXPECT_TRUE(ShellFixture::MainWindows()[0]->DocumentFolderItem().isEmpty());
}

// An open that fails from the only window, an untitled unchanged one (it makes way first), does
// not end the program: after the message an empty window is there. A document handed over while
// the message is up opens after it. The program used to quit with no window, and that document
// (told "taken") was lost.
TEST_F(SingleInstanceTest, AnOpenThatFailsFromTheOnlyWindowKeepsTheProgramAndWhatComesMeanwhile)
{
    const Opened opened;
    SingleInstance instance;
    ASSERT_EQ(listenAsTheProgram(instance), SingleInstance::Start::Listening);
    App::instance()->NewDocument();
    ASSERT_EQ(ShellFixture::MainWindows().size(), 1);
    ASSERT_TRUE(QDir(mFolder.path()).mkdir("folder"));
    const QString good = saveDocument("good.pattwick", "good");

    // In the application's event loop, where Qt tells of the last window closed.
    QStringList shown;
    bool handOverMeanwhile = false;
    inTheEventLoop([&] {
        // The box is up, in a loop of its own, while a later start hands its document over.
        DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
            shown << box.text() + '\n' + box.informativeText();
            QTimer::singleShot(0, &box, [&] {
                if (handOverMeanwhile)
                    handsOver(mFolder.path(), {"good.pattwick"});
                box.buttons().value(0)->click();
            });
            box.exec();
            return box.clickedButton();
        });
        handsOver(mFolder.path(), {"folder"});
        QTRY_COMPARE(shown.size(), 1);
        EXPECT_EQ(shown[0], "Could not open the document \"" + mFolder.filePath("folder") +
                                "\".\nCannot open a folder.");
        QTRY_COMPARE(ShellFixture::MainWindows().size(), 1);
        EXPECT_TRUE(ShellFixture::MainWindows()[0]->DocumentFolderItem().isEmpty());

        handOverMeanwhile = true;
        QFile broken(mFolder.filePath("broken.pattwick"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("<Pattwick_Document version='1'><Control>");
        broken.close();
        App::instance()->OpenDocument(broken.fileName()); // File > Open
        QTRY_COMPARE(shown.size(), 2);
        QTRY_COMPARE(ShellFixture::WindowsShowing(good).size(), 1);
        drainEvents();
        EXPECT_EQ(ShellFixture::MainWindows().size(), 1);
    });
}

// Closing the window a large document is read into, while a second open of that document waits
// for the reading, leaves the program running for it: it opens in a window of its own. The
// program used to end at once (the last window closed), and the waiting open with it.
TEST_F(SingleInstanceTest, ClosingTheWindowADocumentIsReadIntoKeepsTheOpenThatWaits)
{
    const Opened opened;
    SingleInstance instance;
    ASSERT_EQ(listenAsTheProgram(instance), SingleInstance::Start::Listening);
    PattwickDocument large;
    large.Search = "large";
    large.Source = QString(M_RegularFile::kOffThreadBytes / 2, QLatin1Char('a'));
    const QString file = mFolder.filePath("big.pattwick");
    DocumentWriter::Save(large, file);

    // Qt tells of the last window closed only inside the application's event loop.
    inTheEventLoop([&] {
        HeldUntilReleased held;
        QTimer::singleShot(0, [&] {
            // Inside the reading's loop: a later start hands the same document over; it waits.
            handsOver(mFolder.path(), {"big.pattwick"});
            QTRY_VERIFY(M_Documents::IsWaiting());
            ASSERT_EQ(ShellFixture::MainWindows().size(), 1);
            ShellFixture::MainWindows()[0]->close();
            held.released = true;
        });
        EXPECT_EQ(M_Documents::OpenDocument(file, false), nullptr); // closed while it was read
        QTRY_VERIFY_WITH_TIMEOUT(ShellFixture::WindowsShowing(file).size() == 1 && !M_Documents::IsWaiting(),
                                 kProcessWait);
        drainEvents();
        EXPECT_EQ(ShellFixture::WindowsShowing(file)[0]->fldSearch->Text(), "large");
    });
}

// A folder at the socket's path, which nothing may remove, used to turn the hand-over off for
// good: the programs meet at a name beside it, and the folder keeps what is in it.
TEST_F(SingleInstanceTest, AFolderAtTheSocketsPathIsSteppedAroundAndKept)
{
    const QString path = SingleInstance::ServerPath();
    QFile::remove(path); // a socket a killed program left
    ASSERT_TRUE(QDir().mkdir(path));
    const auto removeFolder = qScopeGuard([&] { QDir(path).removeRecursively(); });
    QFile kept(path + "/kept");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    QList<QStringList> received;
    SingleInstance instance;
    ASSERT_EQ(instance.HandOverOrListen({}, [&](const QStringList &files) { received.append(files); }),
              SingleInstance::Start::Listening);
    EXPECT_NE(SingleInstance::ServerPath(), path);
    handsOver(mFolder.path(), {"a.pattwick"});
    QTRY_COMPARE(received, QList<QStringList>{{mFolder.filePath("a.pattwick")}});
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo::exists(path + "/kept"));
}

// Two real programs: the first, started where none runs, starts as ever and takes the second's
// document (which names no file: it says so on its standard error).
TEST_F(SingleInstanceTest, TheFirstStartRunsAndTakesTheDocumentsOfTheNext)
{
    QFile::remove(SingleInstance::ServerPath()); // a socket a killed program left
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

// A start whose hand-over a stopped program does not answer gives up and opens its document on
// its own; the program, once it goes on, finds it gone and does not open it as well (it used to:
// one file in two programs, the later save overwriting the other's edits). It still takes the
// documents of the starts that follow.
TEST_F(SingleInstanceTest, AStoppedProgramDoesNotOpenWhatAStartGaveUpHandingOver)
{
    QFile::remove(SingleInstance::ServerPath()); // a socket a killed program left
    QProcess first;
    start(first, mFolder.path(), {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::ServerPath()), kProcessWait);
    const auto pid = pid_t(first.processId());
    const auto endFirst = killedAtTheEnd(first);
    const auto goOn = qScopeGuard([pid] { ::kill(pid, SIGCONT); }); // before it is killed
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);

    QProcess second;
    start(second, mFolder.path(), {"d2.pattwick"}); // names no file: each program that opens it says so
    const auto endSecond = killedAtTheEnd(second);
    QByteArray secondSaid;
    ASSERT_TRUE(saysOnStandardError(second, secondSaid, notOpenedLine(mFolder.filePath("d2.pattwick"))))
        << secondSaid.constData();
    EXPECT_TRUE(secondSaid.contains("did not answer")) << secondSaid.constData();
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    QByteArray firstSaid;
    ASSERT_TRUE(saysOnStandardError(first, firstSaid, "stopped waiting before its documents were taken"))
        << firstSaid.constData();
    handsOver(mFolder.path(), {"d3.pattwick"});
    ASSERT_TRUE(saysOnStandardError(first, firstSaid, notOpenedLine(mFolder.filePath("d3.pattwick"))))
        << firstSaid.constData();
    EXPECT_FALSE(firstSaid.contains(notOpenedLine(mFolder.filePath("d2.pattwick")))) << firstSaid.constData();
}

// DISPLAY=:N and DISPLAY=:N.0 name one display: a start with either meets the program running
// there (they used to make two programs on one display). On an X server of the test's own.
TEST_F(SingleInstanceTest, OneDisplayUnderTwoNamesIsOneProgram)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    ASSERT_TRUE(server.waitForStarted(kProcessWait));
    const auto endServer = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished(kProcessWait);
    });
    QByteArray number;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (number += server.readAllStandardOutput()).contains('\n'); },
                                kProcessWait));
    const QByteArray display = ':' + number.trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QString::fromLatin1(display));
    QProcess first;
    start(first, mFolder.path(), {}, environment);
    const auto endFirst = killedAtTheEnd(first);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::ServerPathFor("xcb", display)), kProcessWait);

    environment.insert("DISPLAY", QString::fromLatin1(display + ".0"));
    QProcess later;
    start(later, mFolder.path(), {"x.pattwick"}, environment);
    const auto endLater = killedAtTheEnd(later);
    QByteArray firstSaid;
    ASSERT_TRUE(saysOnStandardError(first, firstSaid, notOpenedLine(mFolder.filePath("x.pattwick"))))
        << firstSaid.constData();
    waitForEnd(later);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_FALSE(later.readAllStandardError().contains("Could not open"));
}
