/*
 * Performs a blocking GET on top of Qt's asynchronous network classes. run starts the request,
 * spins a local event loop until the reply finishes and hands each piece of the body to a sink:
 * Get's gathers it in memory, Download's writes it to a file. The reasons for an early stop are
 * kept in flags and become exceptions or Reply fields only after the loop, because abort() ends
 * the loop through the same finished signal as a complete reply.
 */
#include "net/M_Http.h"

#include "net/M_WebSite.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <functional>

namespace M_Http
{
namespace
{

constexpr int kMaxRedirects = 5;

// Takes each piece of the body; false stops the transfer.
using Sink = std::function<bool(const QByteArray &chunk)>;

Reply run(const QUrl &url, int timeoutMs, qint64 maxBytes, const Sink &sink)
{
    if (!M_WebSite::IsAllowedWebURL(url))
        throw NetworkException(QStringLiteral("The address is not a secure web address: ") +
                               url.toDisplayString());

    QNetworkAccessManager manager;
    // Each redirect is checked against the same rule as the first address.
    manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (QSslSocket::supportsSsl()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(ssl);
    }

    Reply result;
    bool timedOut = false;
    bool redirectRefused = false;
    bool stopped = false;
    bool sinkStopped = false;
    QNetworkReply *reply = manager.get(request);

    // The flag is set before abort(), which can emit finished while this call is still running;
    // take then sees the flag and reads no more.
    auto stop = [&]() {
        stopped = true;
        reply->abort();
    };
    // Runs on each readyRead and once more after the loop. The first test keeps data from the sink
    // once it has refused a piece or abort() has closed the reply.
    auto take = [&]() {
        if (stopped || !reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (!sink(chunk)) {
            sinkStopped = true;
            stop();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&]() {
        // A redirect's own body is not the reply; the bound applies to the final one.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // An announced length lets an oversized body be refused early: with maxBytes 1000, a
        // length of 1001 stops the transfer and 1000 goes on. Without the header, the sink
        // enforces the limit.
        if (length.isValid() && length.toLongLong() > maxBytes) {
            result.tooLarge = true;
            result.status = status;
            stop();
        }
    });
    // Under the user-verified policy Qt follows a redirect only after redirectAllowed() is
    // emitted, so a refused target is never contacted.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        if (M_WebSite::IsAllowedWebURL(target)) {
            emit reply->redirectAllowed();
        } else {
            redirectRefused = true;
            stop();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The timer is started once and not renewed by arriving data, so a slow but steady transfer is
    // cut off as well.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&]() {
        timedOut = true;
        stop();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The handlers above point at this frame: nothing may reach them once it is left.
    struct DisconnectOnExit {
        QNetworkReply *reply;
        // Being declared after manager, loop and deadline, this object is destroyed before them:
        // the reply, owned by manager, still exists here, and its signals are cut before the loop
        // goes.
        ~DisconnectOnExit() { QObject::disconnect(reply, nullptr, nullptr, nullptr); }
    } disconnectOnExit{reply};
    deadline.start(timeoutMs);
    // A reply that has already finished will not emit finished again, and the loop would wait for
    // a signal that never comes.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // Collects what is still buffered when the reply finishes; after a stop it does nothing.
    take();

    if (timedOut)
        throw NetworkException(QStringLiteral("The request timed out."), QNetworkReply::TimeoutError);
    if (redirectRefused)
        throw NetworkException(QStringLiteral("The site redirected to an address that is not allowed."),
                               QNetworkReply::InsecureRedirectError);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived. Transfers ended for their size or by the sink are
    // left out, since their callers report them in the Reply.
    if (!status.isValid() && !result.tooLarge && !sinkStopped)
        throw NetworkException(reply->errorString(), reply->error());
    result.status = status.toInt();
    return result;
}

} // namespace

Reply Get(const QUrl &url, int timeoutMs, qint64 maxBytes)
{
    QByteArray body;
    bool tooLarge = false;
    Reply reply = run(url, timeoutMs, maxBytes, [&](const QByteArray &chunk) {
        // Keeps exactly the first maxBytes bytes: with a limit of 10 and 8 held, a piece of 5 adds
        // 2 and stops the transfer. A body of just the limit is not too large.
        if (body.size() + chunk.size() > maxBytes) {
            body.append(chunk.left(maxBytes - body.size()));
            tooLarge = true;
            return false;
        }
        body.append(chunk);
        return true;
    });
    reply.body = body;
    reply.tooLarge = reply.tooLarge || tooLarge;
    return reply;
}

Reply Download(const QUrl &url, const QString &path, int timeoutMs, qint64 maxBytes)
{
    QFile file(path);
    Reply failed;
    // Unbuffered: each write reaches the system, so a failed one is seen with its reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        // No request is made when the file cannot be opened, so status stays 0 in this reply.
        failed.writeFailed = true;
        failed.writeError = file.errorString();
        return failed;
    }
    qint64 written = 0;
    bool tooLarge = false;
    QString writeError;
    Reply reply = run(url, timeoutMs, maxBytes, [&](const QByteArray &chunk) {
        // Unlike in Get, a piece that would cross the limit is dropped whole, so the file never
        // grows past maxBytes.
        if (written + chunk.size() > maxBytes) {
            tooLarge = true;
            return false;
        }
        // A write that stops short (the disk filled up, a file-size limit) tells no reason: the
        // rest is written again, and the write that fails then carries the system's reason.
        for (qint64 done = 0; done < chunk.size();) {
            const qint64 n = file.write(chunk.constData() + done, chunk.size() - done);
            if (n <= 0) {
                writeError = file.errorString();
                return false;
            }
            done += n;
        }
        written += chunk.size();
        return true;
    });
    reply.tooLarge = reply.tooLarge || tooLarge;
    reply.writeFailed = !writeError.isEmpty();
    reply.writeError = writeError;
    return reply;
}

} // namespace M_Http
