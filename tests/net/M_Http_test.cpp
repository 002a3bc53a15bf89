#include "core/FileFixtures.h"
#include "net/M_Http.h"
#include "net/M_WebSite.h"
#include "net/NetFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using NetFixtures::LocalHttpServer;
using NetFixtures::LoopbackSite;

namespace
{

// A self-signed certificate for 127.0.0.1 that no system trusts.
const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUf/DuYkPY2UvVJlpc/kDbI7SFMxowCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzIyMjE1MloYDzIxMjYxMTIz
MjIyMTUyWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATAjQ24zAyD49zURO6MytG++liCJPJtNKSHQooVTVnYrbVSMmWvdH+V
OgfeSMB1OjBDaiOYdFZK5ngghWRfVBFto2QwYjAdBgNVHQ4EFgQUXBt7RziNtuD4
uajW59OBSvKKn6kwHwYDVR0jBBgwFoAUXBt7RziNtuD4uajW59OBSvKKn6kwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IBfycoZ8ePAKA+yq2a3f5IxF3OWzgZUU+9CZ3O4OndsbAiEAxofIg5ucYL36Bi6M
jlMetWyPseWDZRLLoRta/by4Kn0=
-----END CERTIFICATE-----
)";
const char kKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgjoROw2OsplxT9hFH
3+prkqdK2/I+g3uuyc/QBCwniPChRANCAATAjQ24zAyD49zURO6MytG++liCJPJt
NKSHQooVTVnYrbVSMmWvdH+VOgfeSMB1OjBDaiOYdFZK5ngghWRfVBFt
-----END PRIVATE KEY-----
)";

// An HTTPS server on 127.0.0.1 with the certificate above; answers every request with "v=2.0".
class LocalHttpsServer
{
public:
    LocalHttpsServer()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
        config.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        mServer.setSslConfiguration(config);
        EXPECT_TRUE(mServer.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&mServer, &QSslServer::startedEncryptionHandshake, &mServer,
                         [this]() { ++handshakes; });
        QObject::connect(&mServer, &QTcpServer::pendingConnectionAvailable, &mServer, [this]() {
            while (QTcpSocket *socket = mServer.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nv=2.0");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/check").arg(mServer.serverPort())); }
    int handshakes = 0;
    int requests = 0;

private:
    QSslServer mServer;
};

} // namespace

TEST(M_Http, OnlyHttpsAddressesAreContactedOutsideTheTestSite)
{
    LocalHttpServer server;
    server.respond("/x", 200, "v=1.0");
    const QUrl plain = QUrl(server.base().toString() + "/x");
    try {
        M_Http::Get(plain, 5000, 200);
        ADD_FAILURE() << "plain http was contacted";
    } catch (const NetworkException &error) {
        EXPECT_EQ(error.ErrorNumber(), 0);
    }
    EXPECT_THROW(M_Http::Get(QUrl("ftp://127.0.0.1/x"), 5000, 200), NetworkException);
    EXPECT_THROW(M_Http::Get(QUrl("x"), 5000, 200), NetworkException);
    EXPECT_EQ(server.connections, 0);

    LoopbackSite site(server);
    EXPECT_EQ(M_Http::Get(plain, 5000, 200).body, "v=1.0");
}

TEST(M_Http, CertificatesAreCheckedAndThereIsNoFallbackToPlainHttp)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    LocalHttpsServer server;
    LocalHttpServer plain;
    LoopbackSite site(plain);
    try {
        M_Http::Get(server.url(), 5000, 200);
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const NetworkException &error) {
        EXPECT_EQ(error.ErrorNumber(), QNetworkReply::SslHandshakeFailedError)
            << error.Message().toStdString();
    }
    EXPECT_GE(server.handshakes, 1);
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(plain.connections, 0);

    // The same server once its certificate is trusted: the refusal above was the check.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(QSslCertificate(QByteArray(kCertificate)));
    QSslConfiguration::setDefaultConfiguration(trusting);
    const M_Http::Reply reply = M_Http::Get(server.url(), 5000, 200);
    QSslConfiguration::setDefaultConfiguration(saved);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "v=2.0");
}

TEST(M_Http, RedirectsAreCheckedLikeTheFirstAddress)
{
    LocalHttpServer server;
    LoopbackSite site(server);
    LocalHttpServer::Response away;
    away.status = 302;
    away.headers = "Location: http://example.invalid/x\r\n";
    server.respond("/away", away);
    LocalHttpServer::Response here = away;
    here.headers = "Location: /target\r\n";
    here.body = "<html>" + QByteArray(1000, ' ') + "</html>"; // the bound is for the final reply only
    server.respond("/here", here);
    server.respond("/target", 200, "v=3.0");

    try {
        M_Http::Get(QUrl(server.base().toString() + "/away"), 5000, 200);
        ADD_FAILURE() << "a redirect to plain http elsewhere was followed";
    } catch (const NetworkException &error) {
        EXPECT_EQ(error.Message(), "The site redirected to an address that is not allowed.");
    }
    EXPECT_EQ(M_Http::Get(QUrl(server.base().toString() + "/here"), 5000, 200).body, "v=3.0");
}

TEST(M_Http, FailuresWithoutAReplyRaiseAndErrorStatusesAreReplies)
{
    LocalHttpServer server;
    LoopbackSite site(server);
    LocalHttpServer::Response silent;
    silent.silent = true;
    server.respond("/silent", silent);
    try {
        M_Http::Get(QUrl(server.base().toString() + "/silent"), 100, 200);
        ADD_FAILURE() << "no time-out";
    } catch (const NetworkException &error) {
        EXPECT_EQ(error.Message(), "The request timed out.");
    }
    EXPECT_THROW(M_Http::Get(QUrl("http://127.0.0.1:1/"), 5000, 200), NetworkException);

    server.respond("/gone", 404, "p=2.0");
    const M_Http::Reply reply = M_Http::Get(QUrl(server.base().toString() + "/gone"), 5000, 200);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body, "p=2.0");
}

TEST(M_Http, ReadingStopsAtTheBound)
{
    LocalHttpServer server;
    LoopbackSite site(server);
    LocalHttpServer::Response big;
    big.body = QByteArray(4 * 1024 * 1024, 'x');
    server.respond("/announced", big);
    big.noLength = true;
    server.respond("/unannounced", big);
    server.respond("/fits", 200, QByteArray(200, 'y'));

    for (const char *path : {"/announced", "/unannounced"}) {
        const M_Http::Reply reply = M_Http::Get(QUrl(server.base().toString() + path), 5000, 200);
        EXPECT_TRUE(reply.tooLarge) << path;
        EXPECT_LE(reply.body.size(), 200) << path;
        EXPECT_EQ(reply.status, 200) << path;
    }
    const M_Http::Reply fits = M_Http::Get(QUrl(server.base().toString() + "/fits"), 5000, 200);
    EXPECT_FALSE(fits.tooLarge);
    EXPECT_EQ(fits.body.size(), 200);
}

TEST(M_Http, DownloadWritesTheBodyWithinItsCap)
{
    LocalHttpServer server;
    LoopbackSite site(server);
    QTemporaryDir dir;
    const QString file = dir.filePath("body.bin");
    const QByteArray body = QByteArray(300000, 'z') + QString::fromUcs4(U"\U0001F600").toUtf8();
    server.respond("/file", 200, body);
    LocalHttpServer::Response unannounced;
    unannounced.body = body;
    unannounced.noLength = true;
    server.respond("/stream", unannounced);

    M_Http::Reply reply = M_Http::Download(QUrl(server.base().toString() + "/file"), file, 5000, body.size());
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.tooLarge);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), body);
    written.close();

    for (const char *path : {"/file", "/stream"}) {
        reply = M_Http::Download(QUrl(server.base().toString() + path), file, 5000, 1000);
        EXPECT_TRUE(reply.tooLarge) << path;
        EXPECT_LE(QFileInfo(file).size(), 1000) << path;
    }
    reply = M_Http::Download(QUrl(server.base().toString() + "/file"), dir.filePath("missing/body.bin"), 5000,
                             1000);
    EXPECT_TRUE(reply.writeFailed);

    // A write that fails is named as the system names it: on a full disk, and where a write stops
    // short at a file-size limit (as on a disk that fills up meanwhile), which gave "Unknown error".
    server.respond("/small", 200, "abc");
    for (const char *path : {"/small", "/file"}) {
        reply = M_Http::Download(QUrl(server.base().toString() + path), QStringLiteral("/dev/full"), 5000,
                                 body.size());
        EXPECT_TRUE(reply.writeFailed) << path;
        EXPECT_EQ(reply.writeError, QString::fromLocal8Bit(strerror(ENOSPC))) << path;
    }
    {
        const FileFixtures::FileSizeLimit limit(100001);
        reply = M_Http::Download(QUrl(server.base().toString() + "/file"), dir.filePath("limited.bin"), 5000,
                                 body.size());
    }
    EXPECT_TRUE(reply.writeFailed);
    EXPECT_EQ(reply.writeError, QString::fromLocal8Bit(strerror(EFBIG)));
}
