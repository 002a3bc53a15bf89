/*
 * Runs the update check, the support links and the samples download of M_WebServices end to end
 * against an HTTP server on this machine. A test fills the server's table by request target,
 * queues the captions that answer the message boxes, calls M_WebServices, and then compares the
 * recorded boxes, opened links, log lines and requests. The site address, preferences callback,
 * box responder, link opener and log handler are process-wide, so the fixtures install them before
 * a test and take them back after it. Samples builds on WebServices and adds a destination folder
 * with an old copy.
 */
#include "app/M_AppState.h"
#include "core/FileFixtures.h"
#include "core/M_AppFolders.h"
#include "core/Pref_Pattwick.h"
#include "net/M_Http.h"
#include "net/M_WebServices.h"
#include "net/NetFixtures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

using FileFixtures::readFile;
using FileFixtures::writeFile;
using NetFixtures::BoxAnswers;
using NetFixtures::BoxRecord;
using NetFixtures::DebugLog;
using NetFixtures::LocalHttpServer;
using NetFixtures::LoopbackSite;
using NetFixtures::OpenedLinks;
using NetFixtures::ZipEntry;

namespace
{

// The server looks up the exact request target, path and query together, so these must match what
// the client sends byte for byte. A target missing from the table gets a 404.
const QByteArray kAll = "/appchecker.php?app=pattwick";
const QByteArray kRelease = "/appchecker.php?app=pattwick-release";
const QByteArray kSamples = "/public_files/Pattwick/Pattwick_Samples.zip";
const QString kFailed =
    QStringLiteral("There was problem checking for the latest version. Please try again later.");
const QString kBrowserQuestion = QStringLiteral(
    "There was a problem downloading the Samples file. Would you like to try through your browser instead?");
// U+1F600 lies outside the 16-bit range, so the name holds a surrogate pair in a QString and a
// four-byte sequence in UTF-8. It has to survive the way from the archive to the disk.
const QString kEmojiFile = QString::fromUcs4(U"smile \U0001F600.pattwick");

// The versions go in as they are, so empty strings leave gaps in the sentence.
QString newVersionText(const QString &running, const QString &newest)
{
    return "You are using version " + running + " of this app. Version " + newest +
           " is now available. Would you like to go to the web site now to download it?";
}

// BoxRecord sorts the captions, so this is the sorted order, not the one on screen. A new button
// belongs at its sorted place here.
const QStringList kNewVersionButtons{"Not Now", "Preferences...", "Yes"};

// The settings object, a local site, recorded links, boxes and log lines.
struct WebServices : ::testing::Test {
    // Declared first, so the temporary configuration home is there before the settings object is
    // made and goes away after it.
    FileFixtures::TempConfigHome home;
    std::unique_ptr<Pref_Pattwick> prefs;
    LocalHttpServer server;
    // Reads the server's port on construction, so it must be declared after the server. On
    // destruction the site is pointed back at the real one before the server closes.
    LoopbackSite loopback{server};
    OpenedLinks opened;
    DebugLog log;
    int preferencesShown = 0;

    void SetUp() override
    {
        prefs = std::make_unique<Pref_Pattwick>();
        Pref_Pattwick::SetCurrent(prefs.get());
        M_WebServices::SetPreferencesShower([this]() { ++preferencesShown; });
    }
    void TearDown() override
    {
        M_AppState::ResetForTests();
        // The callback holds this, so it must be gone before the fixture is destroyed.
        M_WebServices::SetPreferencesShower({});
    }
    QString onSite(const char *pathAndQuery) const { return server.base().toString() + pathAndQuery; }
    // filter() keeps lines that contain the text anywhere, so debug output of other code does not
    // disturb the counts.
    QStringList logLines() const { return DebugLog::lines().filter("Error while checking"); }
};

} // namespace

TEST_F(WebServices, ANewerVersionShowsTheNewVersionBoxAlsoAtStartUp)
{
    server.respond(kAll, 200, "pattwick=2.0");
    struct Case {
        bool userAsked;
        const char *answer;
        QStringList links;
        int preferences;
    };
    // The first two rows differ only in userAsked: a newer version is announced either way. The
    // empty answer closes the box without a button and must act like "Not Now".
    const Case cases[] = {
        {true, "Yes", {"/?page=downloads"}, 0},
        {false, "Yes", {"/?page=downloads"}, 0},
        {true, "Preferences...", {}, 1},
        {true, "Not Now", {}, 0},
        {true, "", {}, 0},
    };
    for (const Case &c : cases) {
        // The constructor installs the responder and the destructor removes it, so the recorder
        // must live across the call. A new one per row starts with no boxes.
        BoxAnswers answers({c.answer});
        opened.links.clear();
        preferencesShown = 0;
        M_WebServices::CheckForUpdates(c.userAsked);
        ASSERT_EQ(answers.boxes.size(), 1u) << c.answer;
        const BoxRecord &box = answers.boxes[0];
        EXPECT_EQ(box.title, "Pattwick");
        // The running app is expected to be 1.9.3b2. When its version changes, these texts and the
        // versions served by the other tests must change with it.
        EXPECT_EQ(box.text, newVersionText("1.9.3b2", "2.0"));
        EXPECT_EQ(box.explanation, "");
        EXPECT_EQ(box.buttons, kNewVersionButtons);
        QStringList expected;
        for (const QString &link : c.links)
            expected << onSite(link.toLatin1().constData());
        EXPECT_EQ(opened.links, expected) << c.answer;
        EXPECT_EQ(preferencesShown, c.preferences) << c.answer;
    }
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(WebServices, NewVersionBoxTextsTakeTheVersionsUnchanged)
{
    BoxAnswers answers({"Not Now", "Not Now"});
    M_WebServices::ShowNewVersionAvailable("2.5", "2.6");
    // Empty versions are neither refused nor replaced; the box still opens.
    M_WebServices::ShowNewVersionAvailable("", "");
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[0].text,
              "You are using version 2.5 of this app. Version 2.6 is now available. Would you like to go to "
              "the web site now to download it?");
    EXPECT_EQ(answers.boxes[1].text, newVersionText("", ""));
    EXPECT_TRUE(opened.links.isEmpty());
}

TEST_F(WebServices, TheChannelFollowsTheReleaseOnlySetting)
{
    struct Case {
        bool releaseOnly;
        QByteArray all, release;
        // Null means that the box must say the running version is the latest.
        const char *shown;
        int requests;
    };
    // With 2.0b1 on the general channel a second request is expected even when the setting is off,
    // as the second row shows. For 1.10 one request is enough, so the empty release answer, which
    // would be a failure, is not read. 1.10 also counts as newer than 1.9.3b2 because 10 is
    // greater than 9; compared as text it would be older.
    const Case cases[] = {
        {true, "p=2.0b1", "p=1.9.2", nullptr, 2}, // the release is older than 1.9.3b2
        {false, "p=2.0b1", "p=1.9.2", "2.0b1", 2}, {true, "p=2.0b1", "p=1.9.3", "1.9.3", 2},
        {true, "p=2.0b1", "broken", "2.0b1", 4}, // no release version: read again for the box
        {true, "p=1.10", "", "1.10", 1},
    };
    for (const Case &c : cases) {
        prefs->SetCheckForReleaseVersionOnly(c.releaseOnly);
        server.respond(kAll, 200, c.all);
        server.respond(kRelease, 200, c.release);
        // The server outlives the loop, so its list must be emptied for the count to cover this
        // row alone.
        server.requests.clear();
        BoxAnswers answers({"Not Now"});
        M_WebServices::CheckForUpdates(true);
        ASSERT_EQ(answers.boxes.size(), 1u) << c.all.toStdString();
        EXPECT_EQ(answers.boxes[0].text,
                  c.shown ? newVersionText("1.9.3b2", c.shown) : QString("You are using the latest version."))
            << c.all.toStdString();
        EXPECT_EQ(server.requests.size(), c.requests) << c.all.toStdString();
    }

    // Each check reads the site afresh.
    server.requests.clear();
    // The last row's answers still stand, so 1.10 costs one request per check. "OK" is no caption
    // of the new-version box, so both boxes close without a button.
    BoxAnswers answers({"OK", "OK"});
    M_WebServices::CheckForUpdates(true);
    M_WebServices::CheckForUpdates(true);
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(WebServices, TheLatestVersionIsSaidOnlyWhenTheUserAsked)
{
    server.respond(kAll, 200, "pattwick=1.9.3b2");
    // Here the caption has a mnemonic ampersand, unlike the one in the new-version box. BoxAnswers
    // compares the whole button text, so without it the box would close without a button and the
    // count would stay 0.
    for (const char *answer : {"OK", "&Preferences...", ""}) {
        BoxAnswers answers({answer});
        preferencesShown = 0;
        M_WebServices::CheckForUpdates(true);
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].title, "Pattwick");
        EXPECT_EQ(answers.boxes[0].text, "You are using the latest version.");
        EXPECT_EQ(answers.boxes[0].buttons, (QStringList{"&Preferences...", "OK"}));
        EXPECT_EQ(preferencesShown, QString(answer) == "&Preferences..." ? 1 : 0) << answer;
    }
    // A box would be recorded even with no answer queued, so an empty list proves that none
    // opened.
    BoxAnswers silent;
    M_WebServices::CheckForUpdates(false);
    EXPECT_TRUE(silent.boxes.empty());
    EXPECT_TRUE(opened.links.isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(WebServices, AFailedCheckIsLoggedAndShownOnlyWhenTheUserAsked)
{
    struct Case {
        QByteArray body;
        const char *reason;
    };
    // Fifty-one digits and "2.0" both lack an equals sign, yet get different reasons: the long
    // answer is turned down before its form is looked at. "a=2.0=b" has one equals sign too many
    // and fails like "2.0", which has none.
    const Case cases[] = {
        {"", "No response from server."},
        {"unknown", "Server says \"unknown tag.\""},
        {QByteArray(51, '1'), "Invalid response from server."},
        {"2.0", "Response from site is not in the proper form."},
        {"a=2.0=b", "Response from site is not in the proper form."},
        {"p=nonsense", "Invalid version provided."},
    };
    for (const Case &c : cases) {
        server.respond(kAll, 200, c.body);
        for (const bool userAsked : {true, false}) {
            BoxAnswers answers({"OK"});
            // The collected lines are static and carry over from pass to pass; without this the
            // comparison with a single line would fail from the second pass on.
            DebugLog::lines().clear();
            M_WebServices::CheckForUpdates(userAsked);
            // The log gets the same single line in both passes; userAsked decides about the box
            // alone.
            EXPECT_EQ(logLines(), QStringList{QString("Error while checking for update: ") + c.reason});
            if (!userAsked) {
                EXPECT_TRUE(answers.boxes.empty()) << c.reason;
                continue;
            }
            ASSERT_EQ(answers.boxes.size(), 1u) << c.reason;
            EXPECT_EQ(answers.boxes[0].title, "Pattwick");
            EXPECT_EQ(answers.boxes[0].text, kFailed);
            EXPECT_EQ(answers.boxes[0].explanation, c.reason);
            EXPECT_EQ(answers.boxes[0].buttons, QStringList{"OK"});
        }
    }

    // A site that cannot be reached: the reason is the request's own.
    M_WebSite::TestOnly::UseLoopbackSite(QUrl("http://127.0.0.1:1"));
    BoxAnswers silent;
    DebugLog::lines().clear();
    M_WebServices::CheckForUpdates(false);
    EXPECT_TRUE(silent.boxes.empty());
    ASSERT_EQ(logLines().size(), 1);
    // The wording comes from the network layer, so the test asks for some text after the prefix,
    // not for a certain one.
    EXPECT_GT(logLines()[0].size(), QString("Error while checking for update: ").size());
}

TEST_F(WebServices, FailuresAroundTheCheck)
{
    // No settings object: a failed check, before any request.
    Pref_Pattwick::SetCurrent(nullptr);
    {
        BoxAnswers answers({"OK"});
        M_WebServices::CheckForUpdates(true);
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].text, kFailed);
        // connections counts accepted sockets, even those without a complete request, so zero is a
        // stronger claim than an empty request list.
        EXPECT_EQ(server.connections, 0);
        EXPECT_EQ(logLines().size(), 1);
    }
    Pref_Pattwick::SetCurrent(prefs.get());

    // A failure in the preferences window counts as a failed check; another kind passes on.
    server.respond(kAll, 200, "pattwick=2.0");
    M_WebServices::SetPreferencesShower([]() { throw RuntimeException("window failed"); });
    {
        // The first caption leads from the new-version box to the throwing callback; the second
        // closes the failure box that follows.
        BoxAnswers answers({"Preferences...", "OK"});
        M_WebServices::CheckForUpdates(true);
        ASSERT_EQ(answers.boxes.size(), 2u);
        EXPECT_EQ(answers.boxes[1].text, kFailed);
        EXPECT_EQ(answers.boxes[1].explanation, "window failed");
    }
    M_WebServices::SetPreferencesShower([]() { throw std::runtime_error("other"); });
    {
        BoxAnswers answers({"Preferences..."});
        EXPECT_THROW(M_WebServices::CheckForUpdates(true), std::runtime_error);
        // The exception leaves in the middle of a check, so the busy state must be dropped on the
        // way out. Otherwise later checks and downloads would be turned away.
        EXPECT_FALSE(M_WebServices::IsBusy());
    }
}

TEST_F(WebServices, TheStartUpCheckRunsOnlyWhenTheSettingsAskAndIsSilentOnFailure)
{
    // An empty body makes the check fail, so one answer serves to show both that a request went
    // out and that its failure brings no box.
    server.respond(kAll, 200, "");
    BoxAnswers answers;
    prefs->SetCheckForUpdateOnStartup(false);
    M_WebServices::CheckForUpdatesAtStartup();
    EXPECT_TRUE(server.requests.isEmpty());
    prefs->SetCheckForUpdateOnStartup(true);
    M_WebServices::CheckForUpdatesAtStartup();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_EQ(logLines(), QStringList{"Error while checking for update: No response from server."});
}

TEST_F(WebServices, ACheckCannotStartAgainWhileOneRuns)
{
    server.respond(kAll, 200, "pattwick=2.0");
    BoxAnswers answers({"Not Now", "Not Now"});
    // A timer that fires while the request waits, and one that fires while the box is up.
    int nestedReturned = 0;
    // The zero timer needs a running event loop, which here is the wait for the reply. The nested
    // check must return without a request of its own.
    QTimer::singleShot(0, [&]() {
        M_WebServices::CheckForUpdates(false);
        ++nestedReturned;
    });
    bool boxSeen = false;
    answers.duringBox = [&]() {
        // Lets the nested calls run for the first box alone. If one of them opened a box,
        // duringBox would be entered again and recurse without end.
        if (std::exchange(boxSeen, true))
            return;
        M_WebServices::CheckForUpdates(false);
        M_WebServices::CheckForUpdates(true);
        // A running check blocks the download as well. The destination is an existing folder, so a
        // bad path cannot be the cause of the refusal.
        M_WebServices::DownloadSamples(QDir::tempPath());
        ++nestedReturned;
    };
    M_WebServices::CheckForUpdates(true);
    // One from the timer and one from the box: both blocks came to their end while the outer check
    // was still running.
    EXPECT_EQ(nestedReturned, 2);
    EXPECT_EQ(answers.boxes.size(), 1u);
    // Version 2.0 needs one request, so a second entry would mean that a nested call got through.
    EXPECT_EQ(server.requests, QList<QByteArray>{kAll});
    EXPECT_FALSE(M_WebServices::IsBusy());
}

TEST_F(WebServices, SupportMailAndWebSiteLinks)
{
    // The fixture has pointed the site at the local server, so the real addresses must be put back
    // before they are compared. Nothing is sent, because OpenedLinks takes the links.
    M_WebSite::TestOnly::UseRealSite();
    M_WebServices::SendSupportEmail();
    M_WebServices::SendSupportEmail();
    M_WebServices::VisitWebSite();
    EXPECT_EQ(opened.links, (QStringList{"mailto:support@quorvane.com?subject=Pattwick%20Support",
                                         "mailto:support@quorvane.com?subject=Pattwick%20Support",
                                         "https://www.quorvane.com/"}));
}

namespace
{

// ReadMe.txt lies beside the samples folder and must not reach the destination, while the nested
// folder and the emoji name must.
const std::vector<ZipEntry> kGoodArchive{
    {"Pattwick Samples/", {}},
    {"Pattwick Samples/Basics/", {}},
    {"Pattwick Samples/Basics/Words.pattwick", "words"},
    {"Pattwick Samples/" + kEmojiFile.toUtf8(), "smile"},
    {"ReadMe.txt", "read me"},
};

// Samples downloads into a destination folder that holds an older copy.
struct Samples : WebServices {
    QTemporaryDir destination;
    QString temporary;

    void SetUp() override
    {
        WebServices::SetUp();
        M_AppFolders::Init();
        // leftovers() looks here; a test that uses another temporary folder must change this too.
        temporary = M_AppFolders::TemporaryFolder();
        QDir().mkpath(destination.filePath("Pattwick Samples"));
        writeFile(destination.filePath("Pattwick Samples/old.pattwick"), "old");
    }
    void TearDown() override
    {
        M_AppFolders::DeleteTemporaryItems();
        WebServices::TearDown();
    }
    QStringList installed() const
    {
        // Hidden entries count too, so a staged item with a leading dot would show up. The list
        // comes sorted by name and can be compared as it is.
        return QDir(destination.filePath("Pattwick Samples"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QStringList leftovers() const
    {
        return QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

} // namespace

TEST_F(Samples, AGoodArchiveReplacesTheOldSamplesThenTheFolderOpens)
{
    server.respond(kSamples, 200, NetFixtures::makeZip(kGoodArchive));
    // A leftover of an earlier run does not block this one.
    QDir().mkpath(temporary + "/samples.zip_unzipped/Pattwick Samples");
    BoxAnswers answers({"OK"});
    // Still -1 afterwards would mean that duringBox never ran; 0 means that it ran and the folder
    // had not been opened yet.
    int linksWhileBoxUp = -1;
    answers.duringBox = [&]() { linksWhileBoxUp = int(opened.links.size()); };
    M_WebServices::DownloadSamples(destination.path());

    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, "The Samples have been successfully downloaded.");
    EXPECT_EQ(answers.boxes[0].buttons, QStringList{"OK"});
    EXPECT_EQ(linksWhileBoxUp, 0);
    EXPECT_EQ(opened.links, QStringList{QString::fromLatin1(
                                QUrl::fromLocalFile(destination.filePath("Pattwick Samples")).toEncoded())});
    // old.pattwick is gone: the folder is replaced as a whole, not merged with the new one.
    EXPECT_EQ(installed(), (QStringList{"Basics", kEmojiFile}));
    EXPECT_EQ(readFile(destination.filePath("Pattwick Samples/Basics/Words.pattwick")), "words");
    // One level up, neither the archive's ReadMe.txt nor a staged or set-aside copy may stay
    // beside the samples.
    EXPECT_EQ(QDir(destination.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Pattwick Samples"});
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Samples, AFailedDownloadOffersTheBrowserAndKeepsTheOldSamples)
{
    LocalHttpServer::Response huge;
    // Leaves out the server's own length, so the header line below is the one the client sees. It
    // announces nearly 1 GB against the cap of 64 MB, while the body is a small archive.
    huge.noLength = true;
    huge.headers = "Content-Length: 999999999\r\n";
    huge.body = NetFixtures::makeZip(kGoodArchive);
    struct Case {
        const char *what;
        LocalHttpServer::Response response;
        QString reason;
    };
    auto plain = [](int status, const QByteArray &body) {
        LocalHttpServer::Response response;
        response.status = status;
        response.body = body;
        return response;
    };
    // The 404 carries a good archive, so the status has to decide, not the body. 204 must fail
    // too, although it lies in the success range. The other plain rows arrive whole and fail at
    // the unpacking or at the search for the samples folder.
    const Case cases[] = {
        {"404", plain(404, NetFixtures::makeZip(kGoodArchive)), "404"},
        {"204", plain(204, ""), "204"},
        {"not an archive", plain(200, "<html>sorry</html>"),
         "could not be unpacked: cannot open the archive"},
        {"no samples folder", plain(200, NetFixtures::makeZip({{"Other/", {}}, {"Other/a.txt", "a"}})),
         "no folder \"Pattwick Samples\""},
        {"a file named like the folder", plain(200, NetFixtures::makeZip({{"Pattwick Samples", "file"}})),
         "no folder \"Pattwick Samples\""},
        {"over the size cap", huge, "larger than 64 MB"},
    };
    for (const Case &c : cases) {
        server.respond(kSamples, c.response);
        // The answer decides about the link alone; the old samples stay and the temporary folder
        // is emptied either way.
        for (const char *answer : {"Yes", "No"}) {
            BoxAnswers answers({answer});
            opened.links.clear();
            M_WebServices::DownloadSamples(destination.path());
            ASSERT_EQ(answers.boxes.size(), 1u) << c.what;
            EXPECT_EQ(answers.boxes[0].title, "Pattwick");
            EXPECT_EQ(answers.boxes[0].text, kBrowserQuestion);
            EXPECT_EQ(answers.boxes[0].buttons, (QStringList{"No", "Yes"}));
            EXPECT_TRUE(answers.boxes[0].explanation.contains(c.reason))
                << c.what << ": " << answers.boxes[0].explanation.toStdString();
            EXPECT_EQ(opened.links,
                      QString(answer) == "Yes" ? QStringList{onSite(kSamples.constData())} : QStringList())
                << c.what;
            EXPECT_EQ(installed(), QStringList{"old.pattwick"}) << c.what;
            EXPECT_TRUE(leftovers().isEmpty()) << c.what;
        }
    }
}

// The transfer went through, the installing did not: the question names the system's reason.
TEST_F(Samples, AFullDiskAtTheDestinationOffersTheBrowserWithTheReason)
{
    FileFixtures::FullFolder full;
    QDir().mkpath(full.filePath("Pattwick Samples"));
    writeFile(full.filePath("Pattwick Samples/old.pattwick"), "old");
    // Must come after the old copy is written, since there is no room for it later.
    full.Fill();
    server.respond(kSamples, 200, NetFixtures::makeZip(kGoodArchive));
    BoxAnswers answers({"No"});
    // absolutePath() works on the path alone and gives the folder that holds "filler", which is
    // the full folder itself.
    M_WebServices::DownloadSamples(QFileInfo(full.filePath("filler")).absolutePath());
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, kBrowserQuestion);
    EXPECT_TRUE(answers.boxes[0].explanation.contains(full.reason()))
        << answers.boxes[0].explanation.toStdString();
    EXPECT_EQ(full.entries(), QStringList{"Pattwick Samples"}) << "nothing staged is left";
    // The content is read because a file that was cut short would still be listed under its name.
    EXPECT_EQ(readFile(full.filePath("Pattwick Samples/old.pattwick")), "old");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Samples, AHostileArchiveWritesNothingOutside)
{
    // The process number keeps test processes that run side by side from seeing each other's
    // files.
    const QString outsideName = QStringLiteral("escaped-%1.txt").arg(QCoreApplication::applicationPid());
    // The first two names climb with "..", the third entry is a link to an absolute path, and the
    // last archive writes through its own link. Unpacked in temporary/samples.zip_unzipped, that
    // link leads from "Pattwick Samples" three levels up, past the unpack folder and the temporary
    // folder, to the parent of the temporary folder.
    const std::vector<std::vector<ZipEntry>> archives{
        {{"Pattwick Samples/", {}}, {"Pattwick Samples/../../" + outsideName.toUtf8(), "x"}},
        {{"Pattwick Samples/", {}}, {"../" + outsideName.toUtf8(), "x"}},
        {{"Pattwick Samples/", {}}, {"Pattwick Samples/etc", "/etc", true}},
        {{"Pattwick Samples/", {}},
         {"Pattwick Samples/up", "../../..", true},
         {"Pattwick Samples/up/" + outsideName.toUtf8(), "x"}},
    };
    for (const auto &archive : archives) {
        server.respond(kSamples, 200, NetFixtures::makeZip(archive));
        BoxAnswers answers({"No"});
        M_WebServices::DownloadSamples(destination.path());
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].text, kBrowserQuestion);
        // The archive is refused as a whole: its harmless "Pattwick Samples/" entry must not
        // replace the old folder either.
        EXPECT_EQ(installed(), QStringList{"old.pattwick"});
        EXPECT_TRUE(leftovers().isEmpty());
    }
    // The parent of the temporary folder is where the file of the last archive would land;
    // leftovers() has already covered the temporary folder itself.
    for (const QString &folder : {QFileInfo(temporary).path(), destination.path(), QDir::homePath()})
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + outsideName)) << folder.toStdString();
}

TEST_F(Samples, DestinationsThatAreNotFoldersAndNoDestination)
{
    BoxAnswers answers;
    writeFile(destination.filePath("a file"), "x");
    M_WebServices::DownloadSamples(destination.filePath("a file"));
    M_WebServices::DownloadSamples(destination.filePath("missing"));
    // A destination that is a file or does not exist ends the call without a word, unlike a failed
    // download, which asks about the browser.
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(opened.links.isEmpty());
    // No destination is a case of its own: the archive's address goes straight to the browser,
    // with no question and no request.
    M_WebServices::DownloadSamples(QString());
    EXPECT_EQ(opened.links, QStringList{onSite(kSamples.constData())});
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(server.requests.isEmpty());
}

// No host, no connection: the same question as any failed download, with the request's reason.
TEST_F(Samples, ARequestWithoutReplyOffersTheBrowserWithItsReason)
{
    struct Case {
        const char *what;
        // Changes the process-wide site, so it must run before the download; the fixture's
        // LoopbackSite puts the real site back when the test ends.
        std::function<void()> pointTheSite;
        QString reason;
    };
    const Case cases[] = {
        {"refused", [] { M_WebSite::TestOnly::UseLoopbackSite(QUrl("http://127.0.0.1:1")); }, "refused"},
        {"no such host", [] { M_WebSite::TestOnly::UseUnresolvableSite(); }, "pattwick.invalid"},
    };
    for (const Case &c : cases) {
        c.pointTheSite();
        BoxAnswers answers({"Yes"});
        opened.links.clear();
        EXPECT_NO_THROW(M_WebServices::DownloadSamples(destination.path())) << c.what;
        ASSERT_EQ(answers.boxes.size(), 1u) << c.what;
        EXPECT_EQ(answers.boxes[0].text, kBrowserQuestion) << c.what;
        EXPECT_TRUE(answers.boxes[0].explanation.contains(c.reason, Qt::CaseInsensitive))
            << c.what << ": " << answers.boxes[0].explanation.toStdString();
        // onSite() would still give the local server, which is no longer the site, so the expected
        // address is asked from M_WebSite.
        EXPECT_EQ(opened.links, QStringList{QString::fromLatin1(M_WebSite::SamplesURL().toEncoded())})
            << c.what;
        EXPECT_EQ(installed(), QStringList{"old.pattwick"}) << c.what;
        EXPECT_TRUE(leftovers().isEmpty()) << c.what;
        EXPECT_FALSE(M_WebServices::IsBusy()) << c.what;
    }
}

TEST_F(Samples, TheTemporaryFolderOnAnotherFileSystem)
{
    // The temporary folder and the destination lie on different file systems.
    NetFixtures::TwoFileSystems places;
    // A rename cannot cross file systems, so with these two folders the unpacked samples have to
    // be copied to the destination's disk.
    QTemporaryDir &shm = places.shm;
    QTemporaryDir &disk = places.disk;
    M_AppFolders::gTemporaryItems << shm.path();
    // Without this leftovers() would look into the folder from SetUp and prove nothing about this
    // run.
    temporary = shm.path();
    QDir().mkpath(disk.filePath("Pattwick Samples"));
    writeFile(disk.filePath("Pattwick Samples/old.pattwick"), "old");

    server.respond(kSamples, 200, NetFixtures::makeZip(kGoodArchive));
    BoxAnswers answers({"OK"});
    M_WebServices::DownloadSamples(disk.path());
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, "The Samples have been successfully downloaded.");
    EXPECT_EQ(QDir(disk.filePath("Pattwick Samples")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"Basics", kEmojiFile}));
    EXPECT_TRUE(leftovers().isEmpty());
    // The folder deletes itself at the end of this body, before TearDown calls
    // DeleteTemporaryItems, so its path must not stay in the list.
    M_AppFolders::gTemporaryItems.removeAll(shm.path());
}
