/*
 * Tests the update check, from comparing and forming version strings up to asking a server for the
 * newest version. TestChecker fills in the hooks of Obj_Check_For_Update: GetURL supplies an
 * address, ParseResponse may read the reply, and RunningVersionNumbers gives the version to
 * compare with. The network tests register replies on a local HTTP server, ask the checker, then
 * look at its answer and at the requests the server saw. A checker keeps the versions it has read,
 * so rows that need a fresh fetch use a new one.
 */
#include "net/M_Http.h"
#include "net/NetFixtures.h"
#include "net/Obj_Check_For_Update.h"
#include "net/PattwickUpdaterChecker.h"
#include "platform/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using NetFixtures::LocalHttpServer;
using NetFixtures::LoopbackSite;

namespace
{

const QByteArray kAll = "/appchecker.php?app=pattwick";
const QByteArray kRelease = "/appchecker.php?app=pattwick-release";

// A checker with the version numbers of a test and hooks that can be switched.
class TestChecker : public Obj_Check_For_Update
{
public:
    AppVersionNumbers numbers = kPattwickVersion;
    QString allURL, releaseURL;
    bool keepURLForRelease = false;
    // Left empty, ParseResponse returns false and the checker reads the usual name=version form
    // itself.
    std::function<bool(const QString &, QString &)> parser;
    QStringList urlRequests; // "all" / "release", with what url held on entry

protected:
    // The call is logged before url changes, so a test can see that the release request comes in
    // with the address the first one left.
    void GetURL(QString &url, bool releaseOnly) override
    {
        urlRequests << (releaseOnly ? "release:" : "all:") + url;
        if (releaseOnly && keepURLForRelease)
            return;
        url = releaseOnly ? releaseURL : allURL;
    }
    bool ParseResponse(const QString &data, QString &version) override
    {
        return parser ? parser(data, version) : false;
    }
    AppVersionNumbers RunningVersionNumbers() const override { return numbers; }
};

// Gives the message of the RuntimeException that action raises, or a marker text that no test
// expects. errorNumber is written only on a raise, so a caller that starts it at -1 and finds 0
// knows the number came from the exception.
QString raisedMessage(const std::function<void()> &action, int *errorNumber = nullptr)
{
    try {
        action();
    } catch (const RuntimeException &error) {
        if (errorNumber)
            *errorNumber = error.ErrorNumber();
        return error.Message();
    }
    return QStringLiteral("<nothing raised>");
}

// A checker pointed at a local server that answers both channels.
struct ServedChecker : ::testing::Test {
    LocalHttpServer server;
    LoopbackSite site{server};
    TestChecker checker;

    void SetUp() override
    {
        checker.allURL = server.base().toString() + kAll;
        checker.releaseURL = server.base().toString() + kRelease;
    }
    // A null release, the default, registers nothing for the release channel. An empty but
    // non-null one, such as the literal "", registers an empty reply, which the checker treats as
    // no response.
    void serve(const QByteArray &all, const QByteArray &release = QByteArray())
    {
        server.respond(kAll, 200, all);
        if (!release.isNull())
            server.respond(kRelease, 200, release);
    }
};

} // namespace

// Each pair is compared both ways, so a row also states that swapping the arguments flips the
// sign. Missing segments count as zero, letters ignore case, and text around the version is
// skipped, as in ver2.1b3-x.
TEST(Obj_Check_For_Update, CompareVersions)
{
    struct Case {
        const char *a;
        const char *b;
        qint64 expected;
    };
    const Case cases[] = {
        // one-digit versions keep their established order and equalities
        {"2.1", "2.1", 0},
        {"2.1", "2.1.0", 0},
        {"2.1.0.0", "2.1", 0},
        {"2.1", "2.1b3", 1},
        {"2.1b3", "2.1", -1},
        {"2.1a3", "2.1b1", -1},
        {"2.1b1", "2.1fc2", -1},
        {"2.1fc2", "2.1", -1},
        {"2.1fc49", "2.1", 0},
        {"2.1fc50", "2.1.0.1a0", 0},
        {"2.1fc50", "2.1", 1},
        {"2.1a50", "2.1b1", 0},
        {"2.1a0", "2.1b0", 0},
        {"2.1b0", "2.1fc0", 0},
        {"2.1a0", "2.1a1", -1},
        {"2.1A2", "2.1a2", 0},
        {"2.1FC1", "2.1fc1", 0},
        {"2.1b03", "2.1b3", 0},
        {"2.1.0.0b3", "2.1b3", 0},
        {"2.1b", "2.1", 0},
        {"2.1-beta", "2.1", 0},
        {"ver2.1b3-x", "2.1b3", 0},
        {"9.9.9.9", "9.9.9.8", 1},
        {"2.1.3", "2.1", 1},
        {"1.9.3b2", "1.9.3", -1},
        {"2.1.3", "2.2", -1},
        // segments are numbers, not single digits
        {"1.10", "1.9", 1},
        {"2.10", "2.1", 1},
        {"10.2", "9.9", 1},
        {"1.10b2", "1.10a9", 1},
        {"1.10", "1.10.0", 0},
        {"1.9.10", "1.9.9fc3", 1},
        {"2.0", "1.49.49.49", 1},
        {"1.2.3.100", "1.2.3.99", 1},
        {"1.99999999999999999999", "1.9", 1},
    };
    TestChecker checker;
    for (const Case &c : cases) {
        EXPECT_EQ(checker.CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(checker.CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// The first argument is checked before the second: with 1.10.0.0.1 and x both are bad, and the
// message is the one about segments. A version needs at least two numbers, so "2" and "2." fail,
// and may have at most four.
TEST(Obj_Check_For_Update, InvalidVersionsRaiseWithTheFirstBadOne)
{
    struct Case {
        const char *a;
        const char *b;
        const char *message;
    };
    const Case cases[] = {
        {"", "2.1", "Invalid version provided."},
        {"abc", "2.1", "Invalid version provided."},
        {"2", "2.1", "Invalid version provided."},
        {"2.", "2.1", "Invalid version provided."},
        {"1.0.0.0.1", "2.1", "Too many segments in this version. No more than 4 are allowed."},
        {"1.10.0.0.1", "x", "Too many segments in this version. No more than 4 are allowed."},
        {"2.1", "abc", "Invalid version provided."},
        {"abc", "1.0.0.0.1", "Invalid version provided."},
    };
    TestChecker checker;
    for (const Case &c : cases) {
        int number = -1;
        EXPECT_EQ(raisedMessage([&]() { checker.CompareVersions(c.a, c.b); }, &number), c.message) << c.a;
        EXPECT_EQ(number, 0) << c.a;
    }
}

// Each false row contains an a, a b or fc in either case, and no true row does. So 2.1 final and
// 2.1 release, with an a in the word, are not releases here, while 2.1rc1 and 2.1f1 are.
TEST(Obj_Check_For_Update, VersionIsReleaseVersion)
{
    struct Case {
        const char *version;
        bool release;
    };
    const Case cases[] = {
        {"2.1", true},     {"2.1.3", true},     {"", true},           {"1.10", true},
        {"2.1\n", true},   {" 2.1 ", true},     {"2.1rc1", true},     {"2.1d5", true},
        {"2.1f1", true},   {"2.1c1", true},     {"2.1b3", false},     {"2.1a1", false},
        {"2.1fc1", false}, {"2.1B3", false},    {"2.1A1", false},     {"2.1FC1", false},
        {"2.1Fc1", false}, {"2.1 beta", false}, {"2.1 final", false}, {"2.1 release", false},
    };
    TestChecker checker;
    for (const Case &c : cases)
        EXPECT_EQ(checker.VersionIsReleaseVersion(c.version), c.release) << c.version;
}

TEST(Obj_Check_For_Update, ThisVersionFromTheVersionNumbers)
{
    struct Case {
        AppVersionNumbers numbers;
        const char *expected;
    };
    // The fourth number picks the stage: 1 gives a, 2 gives b, 3 gives fc. A 3 followed by 0 is a
    // finished version and gets no suffix, but a0 and b0 are written out. The other stages here, 0
    // and 7, add nothing, and a third number of 0 or below is left out.
    const Case cases[] = {
        {{1, 9, 3, 2, 2}, "1.9.3b2"}, {{2, 1, 0, 3, 0}, "2.1"},   {{2, 1, 3, 3, 0}, "2.1.3"},
        {{2, 1, 0, 2, 4}, "2.1b4"},   {{2, 1, 0, 1, 4}, "2.1a4"}, {{2, 1, 0, 3, 2}, "2.1fc2"},
        {{2, 1, 0, 0, 5}, "2.1"},     {{2, 1, -1, 3, 0}, "2.1"},  {{2, 1, 0, 3, 1}, "2.1fc1"},
        {{2, 1, 0, 1, 0}, "2.1a0"},   {{2, 1, 0, 2, 0}, "2.1b0"}, {{1, 10, 0, 7, 0}, "1.10"},
    };
    for (const Case &c : cases) {
        TestChecker checker;
        checker.numbers = c.numbers;
        EXPECT_EQ(checker.ThisVersion(), c.expected) << c.expected;
        // Formed anew, these numbers would give 9.9.9; the second call must still return the text
        // of the first.
        checker.numbers = {9, 9, 9, 0, 0};
        EXPECT_EQ(checker.ThisVersion(), c.expected) << "formed once per checker";
    }
    // The update check runs on the version the program shows.
    EXPECT_EQ(PattwickUpdaterChecker().ThisVersion(), QStringLiteral(PATTWICK_VERSION));
}

// Stricter than CompareVersions: the whole text must be a version, so v1.9 fails here although
// leading text is skipped there. Bad text gives the default numbers instead of raising. A plain
// version reads as stage 3 with 0, which ThisVersion writes without a suffix.
TEST(Obj_Check_For_Update, VersionNumbersOfAShownVersion)
{
    struct Case {
        const char *text;
        AppVersionNumbers numbers;
    };
    const Case cases[] = {
        {"1.9.3b2", {1, 9, 3, 2, 2}},
        {"2.1", {2, 1, 0, 3, 0}},
        {"2.1.3", {2, 1, 3, 3, 0}},
        {"2.1a4", {2, 1, 0, 1, 4}},
        {"1.10.0fc12", {1, 10, 0, 3, 12}},
        {"1.9.3b", {}},
        {"1.9.", {}},
        {"1", {}},
        {"1.9.3.4", {}},
        {"1.9.3c1", {}},
        {"v1.9", {}},
        {"", {}},
        {"1.99999999999", {}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(VersionNumbersOf(c.text) == c.numbers) << c.text;
    static_assert(VersionNumbersOf("3.0fc1") == AppVersionNumbers{3, 0, 0, 3, 1});
}

TEST(Obj_Check_For_Update, WithoutAnAddressTheFetchFailsBeforeAnyRequest)
{
    LocalHttpServer server;
    LoopbackSite site(server);
    TestChecker checker; // GetURL leaves the address empty
    int number = -1;
    EXPECT_EQ(raisedMessage([&]() { checker.NewerVersionIsAvailable(true); }, &number),
              "Couldn't get URL. Be sure to return it in the GetURL event.");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(server.connections, 0);
}

TEST_F(ServedChecker, RepliesAreCheckedBeforeTheirVersionIsRead)
{
    struct Case {
        int status;
        QByteArray body;
        const char *expected;
    };
    // Fifty characters in all: two for v= and 48 for the version, whose first three become 2.3.
    // One more character makes the reply too long.
    const QByteArray fifty = "v=" + QByteArray(48, '1').replace(0, 3, "2.3");
    // The HTTP status does not decide these rows: the 404 page fails because it has 113
    // characters, and the 500 reply because it is empty. Replies are not trimmed, so unknown with
    // a newline is no longer the unknown tag but a reply without an equals sign.
    const Case cases[] = {
        {200, "", "No response from server."},
        {500, "", "No response from server."},
        {200, "unknown", "Server says \"unknown tag.\""},
        {200, "UNKNOWN", "Server says \"unknown tag.\""},
        {200, "Unknown", "Server says \"unknown tag.\""},
        {200, fifty + "1", "Invalid response from server."},
        {200, QByteArray(5000, 'x'), "Invalid response from server."},
        {404, "<html>" + QByteArray(100, ' ') + "</html>", "Invalid response from server."},
        {200, "2.3", "Response from site is not in the proper form."},
        {200, "v=2.3=1", "Response from site is not in the proper form."},
        {200, "unknown\n", "Response from site is not in the proper form."},
        // a character outside the BMP counts once: 49 of them after "=" are 50 characters
        {200, "=" + QString::fromUcs4(std::u32string(49, U'\U0001F600').c_str()).toUtf8(),
         "Invalid version provided."},
    };
    for (const Case &c : cases) {
        server.respond(kAll, c.status, c.body);
        TestChecker fresh;
        fresh.allURL = checker.allURL;
        // Asks for the comparison rather than just the version, because the last row passes the
        // reply checks and fails only when its version is compared.
        EXPECT_EQ(raisedMessage([&]() { fresh.NewerVersionIsAvailable(false); }), c.expected)
            << c.body.left(60).toStdString();
    }

    // Fifty characters pass, also when one of them lies outside the BMP; 404 with a good body is
    // still a reply.
    const QByteArray emoji = QString::fromUcs4(U"\U0001F600").toUtf8();
    const std::pair<int, QByteArray> accepted[] = {
        {200, fifty}, {404, "pattwick=2.3"}, {200, "p=2.3b1" + emoji}};
    for (const auto &[status, body] : accepted) {
        server.respond(kAll, status, body);
        // Needed by the 2.3b1 row: a pre-release makes the checker ask the release channel too,
        // even when the newest version of any kind is wanted.
        server.respond(kRelease, 200, "p=2.2");
        TestChecker fresh;
        fresh.allURL = checker.allURL;
        fresh.releaseURL = checker.releaseURL;
        EXPECT_EQ(fresh.NewestVersionString(false, false), Utf8::decode(body.mid(body.indexOf('=') + 1)))
            << body.toStdString();
    }
}

TEST_F(ServedChecker, AReleaseVersionIsReadOnceForBothChannels)
{
    serve("pattwick=2.1");
    EXPECT_EQ(checker.NewestVersionString(true, false), "2.1");
    EXPECT_EQ(checker.NewestVersionString(false, false), "2.1");
    EXPECT_EQ(server.requests, QList<QByteArray>{kAll});
    EXPECT_EQ(checker.urlRequests, QStringList{"all:"});
}

TEST_F(ServedChecker, APreReleaseAsksTheReleaseChannelAndBothAreKept)
{
    serve("pattwick=2.2b1", "pattwick-release=2.1");
    EXPECT_EQ(checker.NewestVersionString(true, false), "2.1");
    EXPECT_EQ(checker.NewestVersionString(false, false), "2.2b1");
    EXPECT_EQ(server.requests, (QList<QByteArray>{kAll, kRelease}));
    // The second raise gets the address the first one left.
    EXPECT_EQ(checker.urlRequests, (QStringList{"all:", "release:" + checker.allURL}));

    // A forced fetch asks again; a new checker knows nothing of this one's answers.
    checker.NewestVersionString(false, true);
    EXPECT_EQ(server.requests.size(), 4);
    TestChecker other;
    other.allURL = checker.allURL;
    other.releaseURL = checker.releaseURL;
    other.NewestVersionString(false, false);
    EXPECT_EQ(server.requests.size(), 6);
}

TEST_F(ServedChecker, AFailedReleaseChannelFallsBackToTheNewestVersionAndIsAskedAgain)
{
    // Each of these replies fails the checks: no equals sign, two of them, and the unknown tag.
    // The failure stays inside NewestVersionString, which answers with the pre-release it already
    // has.
    for (const QByteArray &release : {QByteArray("2.1"), QByteArray("a=2.1=x"), QByteArray("unknown")}) {
        serve("pattwick=2.2b1", release);
        TestChecker fresh;
        fresh.allURL = checker.allURL;
        fresh.releaseURL = checker.releaseURL;
        server.requests.clear();
        EXPECT_EQ(fresh.NewestVersionString(true, false), "2.2b1") << release.toStdString();
        EXPECT_EQ(fresh.NewestVersionString(true, false), "2.2b1");
        EXPECT_EQ(server.requests.size(), 4) << "the release version stays unknown, so both are read again";
    }

    // No server on the release channel at all.
    serve("pattwick=2.2b1");
    checker.releaseURL = "http://127.0.0.1:1/appchecker.php?app=pattwick-release";
    EXPECT_EQ(checker.NewestVersionString(true, false), "2.2b1");
    EXPECT_TRUE(checker.NewerVersionIsAvailable(true));
}

TEST_F(ServedChecker, VersionsAreTakenAsReceived)
{
    serve("pattwick=2.1\n");
    EXPECT_EQ(checker.NewestVersionString(false, false), "2.1\n");

    // An empty version is a release version that leaves nothing to answer from.
    TestChecker empty;
    empty.allURL = checker.allURL;
    serve("pattwick=");
    server.requests.clear();
    // An empty version has no pre-release letters, so the release channel is not asked. It also
    // looks the same as nothing kept, so the second call fetches again: one request each, two in
    // all.
    EXPECT_EQ(empty.NewestVersionString(true, false), "");
    empty.NewestVersionString(true, false);
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(ServedChecker, AReleaseChannelAddressLeftEmptyFailsAfterTheFirstVersionIsKept)
{
    serve("pattwick=2.2b1");
    // Unlike a release channel that gives no usable reply, an empty address is an error the caller
    // sees, even though only the newest version of any kind was asked for.
    checker.releaseURL.clear();
    EXPECT_EQ(raisedMessage([&]() { checker.NewestVersionString(false, false); }),
              "Couldn't get URL. Be sure to return it in the GetURL event.");
    // A release channel that keeps the first address stores that answer without the release test.
    TestChecker keeping;
    keeping.allURL = checker.allURL;
    keeping.keepURLForRelease = true;
    EXPECT_EQ(keeping.NewestVersionString(true, false), "2.2b1");
    EXPECT_EQ(server.requests.back(), kAll);
}

TEST_F(ServedChecker, ParseResponseCanReadTheReplyItself)
{
    serve("not in the usual form", "x");
    QStringList seen;
    // Returning true means version is already set and the usual form is not required. On the
    // second call version still holds 3.0b1 from the first, and that pre-release is what causes
    // the second call.
    checker.parser = [&](const QString &data, QString &version) {
        seen << data + "|" + version;
        version = data == "x" ? "2.9" : "3.0b1";
        return true;
    };
    EXPECT_EQ(checker.NewestVersionString(true, false), "2.9");
    EXPECT_EQ(checker.NewestVersionString(false, false), "3.0b1");
    EXPECT_EQ(seen, (QStringList{"not in the usual form|", "x|3.0b1"}));
}

TEST_F(ServedChecker, NewerVersionIsAvailableComparesWithTheRunningVersion)
{
    struct Case {
        QByteArray all, release;
        bool releaseOnly;
        AppVersionNumbers running;
        bool expected;
    };
    // These rows hold while kPattwickVersion is 1.9.3b2: b2 is not newer, b3 is. Raising the
    // program's version means moving them. With releaseOnly, 1.9.3b3 is passed over for 1.9.2,
    // which is older than the running version, so the answer is false.
    const Case cases[] = {
        {"p=1.9.3b2", "", false, kPattwickVersion, false},
        {"p=1.9.3", "", false, kPattwickVersion, true},
        {"p=1.9.3b1", "", false, kPattwickVersion, false},
        {"p=1.9.3b3", "p=1.9.2", false, kPattwickVersion, true},
        {"p=1.9.3b3", "p=1.9.2", true, kPattwickVersion, false},
        {"p=1.10", "", true, kPattwickVersion, true},
        {"p=2.1", "", true, {2, 1, 0, 2, 3}, true},
    };
    for (const Case &c : cases) {
        serve(c.all, c.release);
        TestChecker fresh;
        fresh.allURL = checker.allURL;
        fresh.releaseURL = checker.releaseURL;
        fresh.numbers = c.running;
        EXPECT_EQ(fresh.NewerVersionIsAvailable(c.releaseOnly), c.expected) << c.all.toStdString();
    }

    // A failed fetch reaches the caller; an unreachable site is the request's own failure.
    serve("");
    EXPECT_EQ(raisedMessage([&]() { checker.NewerVersionIsAvailable(false); }), "No response from server.");
    // The failed fetch left nothing kept, so the checker asks again. Only the release channel has
    // a fallback; a failure on this one is passed on.
    checker.allURL = "http://127.0.0.1:1/appchecker.php?app=pattwick";
    EXPECT_THROW(checker.NewerVersionIsAvailable(false), NetworkException);
}

TEST(PattwickUpdaterChecker, AsksTheTwoCheckAddressesOfTheSite)
{
    LocalHttpServer server;
    server.respond(kAll, 200, "pattwick=2.2b1");
    server.respond(kRelease, 200, "pattwick-release=2.1");
    // PattwickUpdaterChecker supplies its own addresses, so the site must point at the local
    // server before the checker asks.
    LoopbackSite site(server);
    PattwickUpdaterChecker checker;
    EXPECT_EQ(checker.NewestVersionString(true, false), "2.1");
    EXPECT_EQ(server.requests, (QList<QByteArray>{kAll, kRelease}));
}
