#pragma once

#include "net/M_Links.h"
#include "net/M_WebSite.h"
#include "platform/DialogSeams.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

// Fixtures of the network tests: a small HTTP server on 127.0.0.1, the site pointed at it, and
// recorders for message boxes, opened links and the debug log.
namespace NetFixtures
{

// Answers GET requests from a table of request targets; unknown targets get a 404.
class LocalHttpServer
{
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray headers;    // extra header lines, each ending in "\r\n"
        bool silent = false;   // never answer
        bool noLength = false; // no Content-Length: the body ends when the connection closes
    };

    LocalHttpServer()
    {
        EXPECT_TRUE(mServer.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&mServer, &QTcpServer::newConnection, &mServer, [this]() { accept(); });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort())); }
    void respond(const QByteArray &target, const Response &response) { mRoutes.insert(target, response); }
    void respond(const QByteArray &target, int status, const QByteArray &body)
    {
        Response response;
        response.status = status;
        response.body = body;
        respond(target, response);
    }

    // The request targets in the order they came, e.g. "/appchecker.php?app=pattwick".
    QList<QByteArray> requests;
    int connections = 0;

private:
    void accept()
    {
        while (QTcpSocket *socket = mServer.nextPendingConnection()) {
            ++connections;
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received]() {
                received->append(socket->readAll());
                if (!received->contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> requestLine = received->left(received->indexOf("\r\n")).split(' ');
                received->clear();
                const QByteArray target = requestLine.value(1);
                requests << target;
                Response response;
                response.status = 404;
                response.body = "not found";
                response = mRoutes.value(target, response);
                if (response.silent)
                    return;
                const QByteArray length =
                    response.noLength
                        ? QByteArray()
                        : "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n" + length +
                              "Connection: close\r\n" + response.headers + "\r\n" + response.body);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer mServer;
    QHash<QByteArray, Response> mRoutes;
};

// Points the maker's site at the local server for the life of the object.
class LoopbackSite
{
public:
    explicit LoopbackSite(const LocalHttpServer &server)
    {
        EXPECT_TRUE(M_WebSite::TestOnly::UseLoopbackSite(server.base()));
    }
    ~LoopbackSite() { M_WebSite::TestOnly::UseRealSite(); }
};

struct BoxRecord {
    QString title;
    QString text;
    QString explanation;
    QStringList buttons; // captions, sorted
};

// Answers every message box with the next caption of a list ("" or a missing caption: closed
// without a button) and records what each box showed. duringBox runs while a box is up.
class BoxAnswers
{
public:
    explicit BoxAnswers(QStringList answers = {}) : mAnswers(std::move(answers))
    {
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) -> QAbstractButton * {
            BoxRecord record{box.windowTitle(), box.text(), box.informativeText(), {}};
            for (QAbstractButton *button : box.buttons())
                record.buttons << button->text();
            std::sort(record.buttons.begin(), record.buttons.end());
            boxes.push_back(record);
            if (duringBox)
                duringBox();
            const QString answer = mAnswers.isEmpty() ? QString() : mAnswers.takeFirst();
            for (QAbstractButton *button : box.buttons())
                if (!answer.isEmpty() && button->text() == answer)
                    return button;
            return nullptr;
        });
    }
    ~BoxAnswers() { DialogSeams::SetMessageBoxResponder({}); }

    std::vector<BoxRecord> boxes;
    std::function<void()> duringBox;

private:
    QStringList mAnswers;
};

// Records the addresses handed to the desktop instead of opening them.
class OpenedLinks
{
public:
    OpenedLinks()
    {
        M_Links::SetOpener([this](const QUrl &url) {
            links << QString::fromLatin1(url.toEncoded());
            return true;
        });
    }
    ~OpenedLinks() { M_Links::SetOpener({}); }
    QStringList links;
};

// Collects the debug log's lines while it lives.
class DebugLog
{
public:
    DebugLog()
    {
        lines().clear();
        mPrevious =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtDebugMsg)
                    lines() << text;
            });
    }
    ~DebugLog() { qInstallMessageHandler(mPrevious); }
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    QtMessageHandler mPrevious = nullptr;
};

struct ZipEntry {
    QByteArray name; // a name ending in "/" is a folder
    QByteArray content;
    bool link = false; // content is the link's target
};

// A real archive made with libzip; names are taken as given, however hostile.
inline QByteArray makeZip(const std::vector<ZipEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(memory);
    zip_t *archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    for (const ZipEntry &entry : entries) {
        if (entry.name.endsWith('/')) {
            zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t *source = zip_source_buffer(archive, entry.content.constData(), entry.content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (entry.link && index >= 0)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    zip_close(archive);
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(memory, &stat) == 0 && zip_source_open(memory) == 0) {
        bytes.resize(qsizetype(stat.size));
        zip_source_read(memory, bytes.data(), stat.size);
        zip_source_close(memory);
    }
    zip_source_free(memory);
    return bytes;
}

// A folder on /dev/shm (a tmpfs here) and one beside the test's home on the build folder's disk.
// Where both lie on one file system the test says so and runs all the same.
struct TwoFileSystems {
    QTemporaryDir shm{QStringLiteral("/dev/shm/pattwick-net-XXXXXX")};
    QTemporaryDir disk{QDir::homePath() + QStringLiteral("/net-XXXXXX")};

    TwoFileSystems()
    {
        EXPECT_TRUE(shm.isValid() && disk.isValid());
        struct stat a {
        }, b{};
        ::stat(QFile::encodeName(shm.path()).constData(), &a);
        ::stat(QFile::encodeName(disk.path()).constData(), &b);
        if (a.st_dev == b.st_dev)
            std::cout
                << "note: both folders lie on one file system; the staged copy is tested all the same\n";
    }
};

} // namespace NetFixtures
