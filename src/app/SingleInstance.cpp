#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace
{

const QByteArray kHeader = QByteArrayLiteral("pattwick-open 1\n");
const QByteArray kTaken = QByteArrayLiteral("taken\n");
const QByteArray kWait = QByteArrayLiteral("wait\n");
const QByteArray kClosing = QByteArrayLiteral("closing\n");
// Names tried beside the socket's own when folders stand there.
constexpr int kPlaces = 10;
// How long a start tries again to meet a program that was ending.
constexpr int kAttempts = 3;

QByteArray environmentDisplay(const QString &platform)
{
    if (platform == QLatin1String("xcb"))
        return qgetenv("DISPLAY");
    if (platform.startsWith(QLatin1String("wayland"))) {
        const QByteArray name = qgetenv("WAYLAND_DISPLAY");
        return name.isEmpty() ? QByteArrayLiteral("wayland-0") : name;
    }
    return {};
}

bool isFolder(const QString &path)
{
    struct stat status {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A line-by-line reading of the running program's answers.
enum class Said { Nothing, Taken, Wait, Closing, Other };
Said nextAnswer(QByteArray &answers)
{
    const qsizetype end = answers.indexOf('\n');
    if (end < 0)
        return answers.size() > kClosing.size() ? Said::Other : Said::Nothing;
    const QByteArray line = answers.left(end + 1);
    answers.remove(0, end + 1);
    if (line == kTaken)
        return Said::Taken;
    if (line == kWait)
        return Said::Wait;
    if (line == kClosing)
        return Said::Closing;
    return Said::Other;
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMin<qint64>(deadline.remainingTime(), 60000));
}

// True once the descriptor is ready for the events, false when the deadline came first.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd ready{fd, events, 0};
        const int result = ::poll(&ready, 1, remainingMs(deadline));
        if (result > 0)
            return true;
        if (result == 0 && deadline.hasExpired())
            return false;
        if (result < 0 && errno != EINTR)
            return false;
    }
}

enum class Met { Connected, NoServer, NoAnswer };

// A program listening at the path, through a socket of its own (non-blocking); a full backlog
// (a program that does not accept) is tried again until the deadline.
Met meet(const QString &path, int &fd)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return Met::NoAnswer;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const QDeadlineTimer deadline(SingleInstance::kAnswerWait);
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return Met::NoAnswer;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return Met::Connected;
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (error != EAGAIN && error != EINTR)
            return Met::NoServer; // nobody there, or a socket a killed program left
        if (deadline.hasExpired())
            return Met::NoAnswer;
        ::poll(nullptr, 0, 50);
    }
}

enum class Sent { Taken, Closing, NoAnswer };

// Sends the message and waits for the answer: as long as the program says "wait", else
// kAnswerWait. A start that gives up shuts its reading side first: a "taken" sent before that is
// still read (and counts), one sent after it fails on the program's side, which then does not
// take the documents.
Sent handOver(int fd, const QByteArray &message)
{
    QDeadlineTimer deadline(SingleInstance::kAnswerWait);
    for (qsizetype at = 0; at < message.size();) {
        const ssize_t written =
            ::send(fd, message.constData() + at, size_t(message.size() - at), MSG_NOSIGNAL);
        if (written > 0) {
            at += written;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return Sent::NoAnswer;
        // Not all of it sent: the program that gets the rest (or an end) refuses it.
        if (!waitFor(fd, POLLOUT, deadline))
            return Sent::NoAnswer;
    }
    QByteArray answers;
    char buffer[256];
    for (;;) {
        switch (nextAnswer(answers)) {
        case Said::Taken:
            return Sent::Taken;
        case Said::Closing:
            return Sent::Closing;
        case Said::Wait:
            deadline = QDeadlineTimer(SingleInstance::kAnswerWait);
            continue;
        case Said::Other:
            return Sent::NoAnswer;
        case Said::Nothing:
            break;
        }
        if (!waitFor(fd, POLLIN, deadline))
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            answers.append(buffer, got);
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            return Sent::NoAnswer; // ended without an answer
    }
    ::shutdown(fd, SHUT_RD);
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        answers.append(buffer, got);
    for (Said said; (said = nextAnswer(answers)) != Said::Nothing && said != Said::Other;) {
        if (said == Said::Taken)
            return Sent::Taken;
        if (said == Said::Closing)
            return Sent::Closing;
    }
    return Sent::NoAnswer;
}

// The start has gone, or given up waiting: it opens its documents itself.
void notTaken()
{
    qWarning("A later start stopped waiting before its documents were taken: it opens them itself.");
}

// True when the whole answer went to the start: then it reads it, whenever it does.
bool answer(QLocalSocket *socket, const QByteArray &line)
{
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || socket->state() != QLocalSocket::ConnectedState)
        return false;
    // Past Qt's buffer (empty: this side writes nothing else), so that the result is the system's.
    ssize_t written;
    do
        written = ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (written < 0 && errno == EINTR);
    return written == line.size();
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    Close();
}

QByteArray SingleInstance::DisplayKey(const QString &platform, const QByteArray &display)
{
    if (platform != QLatin1String("xcb"))
        return display;
    // [protocol/][host]:number[.screen], as the X library reads it.
    QByteArray protocol;
    QByteArray rest = display;
    if (!rest.startsWith('/')) {
        const qsizetype slash = rest.lastIndexOf('/');
        if (slash >= 0) {
            protocol = rest.left(slash);
            rest = rest.mid(slash + 1);
        }
    }
    const qsizetype colon = rest.lastIndexOf(':');
    if (colon < 0)
        return display;
    QByteArray host = rest.left(colon);
    QByteArray number = rest.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0) {
        bool screen = false;
        number.mid(dot + 1).toUInt(&screen);
        if (!screen)
            return display;
        number.truncate(dot);
    }
    bool valid = false;
    const uint server = number.toUInt(&valid);
    if (!valid)
        return display;
    if (protocol == "unix" || (protocol.isEmpty() && (host.isEmpty() || host == "unix")))
        host.clear(); // the local socket
    else if (!protocol.isEmpty())
        host = protocol + '/' + host;
    return host + ':' + QByteArray::number(server);
}

QString SingleInstance::ServerPath()
{
    const QString platform = QGuiApplication::platformName();
    return ServerPathFor(platform, environmentDisplay(platform));
}

QString SingleInstance::ServerPathFor(const QString &platform, const QByteArray &display)
{
    // Qt checks that the folder is the user's own and private to the user.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(platform.toUtf8() + '\n' + DisplayKey(platform, display) + '\n' + QDir::homePath().toUtf8());
    // A socket's path has room for about 100 bytes: the key is kept short.
    const QString base = QDir(runtime).filePath(QStringLiteral("pattwick-") +
                                                QString::fromLatin1(key.result().toHex().left(16)));
    // A folder is never removed (nor anything in it): every start takes the same first name free
    // of one.
    for (int place = 0; place < kPlaces; ++place) {
        const QString path = place == 0 ? base : base + QLatin1Char('-') + QString::number(place);
        if (!isFolder(path) && !isFolder(path + QStringLiteral(".lock")))
            return path;
    }
    return {};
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

SingleInstance::Start SingleInstance::HandOverOrListen(const QStringList &files, Receiver receiver,
                                                       Readiness readiness)
{
    const QString path = ServerPath();
    const QByteArray message = Message(files);
    if (path.isEmpty() || message.size() > kMaxMessageBytes)
        return Start::Alone;
    // A program that is ending says "closing" once it has stopped listening: the next attempt
    // finds nobody there and listens.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QLockFile lock(path + QStringLiteral(".lock"));
        if (!lock.tryLock(2 * kAnswerWait))
            return Start::Alone;
        int fd = -1;
        switch (meet(path, fd)) {
        case Met::NoAnswer:
            return Start::Alone;
        case Met::NoServer:
            mReceiver = std::move(receiver);
            mReadiness = std::move(readiness);
            return listen(path) ? Start::Listening : Start::Alone;
        case Met::Connected:
            break;
        }
        const auto closed = qScopeGuard([fd] { ::close(fd); });
        // The answer may wait for a quit's questions: later starts meet the program meanwhile.
        lock.unlock();
        switch (handOver(fd, message)) {
        case Sent::Taken:
            return Start::HandedOver;
        case Sent::NoAnswer:
            qWarning("The running Pattwick did not answer: this start opens its documents itself.");
            return Start::Alone;
        case Sent::Closing:
            break;
        }
    }
    return Start::Alone;
}

void SingleInstance::Close()
{
    // The path first: a start told to go on finds nobody there and may listen at it.
    if (mServer) {
        mServer->close();
        mServer.reset();
    }
    if (mHoldTimer)
        mHoldTimer->stop();
    const QList<Held> held = std::exchange(mHeld, {});
    for (const Held &h : held) {
        if (h.socket) {
            answer(h.socket, kClosing);
            h.socket->abort();
        }
    }
    // Messages still arriving: their starts find the connection closed and go on on their own.
    for (QLocalSocket *socket : findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly))
        socket->abort();
}

bool SingleInstance::listen(const QString &path)
{
    mServer = std::make_unique<QLocalServer>();
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Nothing answered there: a socket left by a program that was killed (a file, a pipe or a
    // link; never a folder, which ServerPath steps around).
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
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, bytes, giveUp] {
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
        // Whole: what the start sends after it is not read, and it waits for the answer as long as
        // this program says it is there.
        giveUp->stop();
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        mHeld.append({socket, files, {}});
        pAnswerHeld();
    });
}

void SingleInstance::pAnswerHeld()
{
    const Answer now = mReadiness ? mReadiness() : Answer::Take;
    if (now == Answer::Refuse) {
        Close();
        return;
    }
    for (qsizetype i = 0; i < mHeld.size();) {
        Held &held = mHeld[i];
        QLocalSocket *socket = held.socket;
        if (!socket) {
            mHeld.removeAt(i);
            continue;
        }
        if (now == Answer::Wait) {
            if (held.said.isValid() && !held.said.hasExpired(kStillThereEvery)) {
                ++i;
                continue;
            }
            if (answer(socket, kWait)) {
                held.said.start();
                ++i;
                continue;
            }
            socket->abort();
            mHeld.removeAt(i);
            notTaken();
            continue;
        }
        const QStringList files = held.files;
        mHeld.removeAt(i);
        const bool taken = answer(socket, kTaken);
        socket->abort();
        if (!taken)
            notTaken();
        else if (mReceiver)
            mReceiver(files);
    }
    if (mHeld.isEmpty()) {
        if (mHoldTimer)
            mHoldTimer->stop();
        return;
    }
    if (!mHoldTimer) {
        mHoldTimer = new QTimer(this);
        mHoldTimer->setObjectName(QStringLiteral("HandOverWaitTimer"));
        mHoldTimer->setInterval(100);
        connect(mHoldTimer, &QTimer::timeout, this, &SingleInstance::pAnswerHeld);
    }
    if (!mHoldTimer->isActive())
        mHoldTimer->start();
}
