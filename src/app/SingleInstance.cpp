#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

namespace
{

const QByteArray kHeader = QByteArrayLiteral("pattwick-open 1\n");
const QByteArray kTaken = QByteArrayLiteral("taken\n");

QByteArray displayName()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return qgetenv("DISPLAY");
    if (platform.startsWith(QLatin1String("wayland"))) {
        const QByteArray name = qgetenv("WAYLAND_DISPLAY");
        return name.isEmpty() ? QByteArrayLiteral("wayland-0") : name;
    }
    return {};
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerPath()
{
    // Qt checks that the folder is the user's own and private to the user.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(QGuiApplication::platformName().toUtf8() + '\n' + displayName() + '\n' +
                QDir::homePath().toUtf8());
    // A socket's path has room for about 100 bytes: the key is kept short.
    return QDir(runtime).filePath(QStringLiteral("pattwick-") +
                                  QString::fromLatin1(key.result().toHex().left(16)));
}

QByteArray SingleInstance::Message(const QStringList &files)
{
    QByteArray message = kHeader;
    for (const QString &file : files)
        message += file.toUtf8() + '\0';
    return message + '\0';
}

SingleInstance::Parse SingleInstance::ParseMessage(const QByteArray &bytes, QStringList &files)
{
    files.clear();
    if (bytes.size() > kMaxMessageBytes)
        return Parse::Refused;
    if (!bytes.startsWith(kHeader))
        return kHeader.startsWith(bytes) ? Parse::Incomplete : Parse::Refused;
    QStringList paths;
    qsizetype at = kHeader.size();
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            return Parse::Incomplete;
        if (end == at) { // the empty entry: the end
            if (end + 1 != bytes.size())
                return Parse::Refused;
            files = paths;
            return Parse::Complete;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(QByteArrayView(bytes).sliced(at, end - at));
        if (utf8.hasError() || !QDir::isAbsolutePath(path))
            return Parse::Refused;
        paths.append(path);
        at = end + 1;
    }
    return Parse::Incomplete;
}

SingleInstance::Start SingleInstance::HandOverOrListen(const QStringList &files, Receiver receiver)
{
    const QString path = ServerPath();
    const QByteArray message = Message(files);
    if (path.isEmpty() || message.size() > kMaxMessageBytes)
        return Start::Alone;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(2 * kAnswerWait))
        return Start::Alone;
    switch (send(path, message)) {
    case Sent::Taken:
        return Start::HandedOver;
    case Sent::NoAnswer:
        return Start::Alone;
    case Sent::NoServer:
        break;
    }
    mReceiver = std::move(receiver);
    return listen(path) ? Start::Listening : Start::Alone;
}

SingleInstance::Sent SingleInstance::send(const QString &path, const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAnswerWait))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Sent::NoAnswer : Sent::NoServer;
    socket.write(message);
    QByteArray answer;
    while (answer.size() < kTaken.size() && socket.waitForReadyRead(kAnswerWait))
        answer += socket.read(kTaken.size() - answer.size());
    return answer == kTaken ? Sent::Taken : Sent::NoAnswer;
}

bool SingleInstance::listen(const QString &path)
{
    mServer = std::make_unique<QLocalServer>();
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Nothing answered there: a socket left by a program that was killed.
    QLocalServer::removeServer(path);
    if (!mServer->listen(path)) {
        qWarning("Later starts open their own windows: %s", qPrintable(mServer->errorString()));
        mServer.reset();
        return false;
    }
    connect(mServer.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = mServer->nextPendingConnection())
            receive(socket);
    });
    return true;
}

void SingleInstance::receive(QLocalSocket *socket)
{
    socket->setParent(this);
    socket->setReadBufferSize(kMaxMessageBytes + 1);
    auto *giveUp = new QTimer(socket);
    giveUp->setSingleShot(true);
    connect(giveUp, &QTimer::timeout, socket, &QLocalSocket::abort);
    giveUp->start(kAnswerWait);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto bytes = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, bytes] {
        *bytes += socket->readAll();
        QStringList files;
        switch (ParseMessage(*bytes, files)) {
        case Parse::Incomplete:
            return;
        case Parse::Refused:
            socket->abort();
            return;
        case Parse::Complete:
            break;
        }
        socket->write(kTaken);
        socket->disconnectFromServer();
        // Outside the socket's handling: an opening may ask its question in a loop of its own.
        QMetaObject::invokeMethod(
            this,
            [this, files] {
                if (mReceiver)
                    mReceiver(files);
            },
            Qt::QueuedConnection);
    });
}
