#pragma once

#include "platform/RuntimeException.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// A request that got no HTTP reply: an address the program may not contact, no connection, a
// failed certificate check, a refused redirect or the time-out. The number is Qt's
// QNetworkReply::NetworkError (0 for a refused address).
class NetworkException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString ClassName() const override { return QStringLiteral("NetworkException"); }
};

// Synchronous HTTP GET: the caller waits in a local event loop that takes no user input until
// the reply is complete or the time-out (for the whole exchange) has passed. Only addresses that
// M_WebSite::IsAllowedWebURL accepts are contacted, also after a redirect; certificates are
// always checked, and there is no fallback to plain HTTP.
namespace M_Http
{

struct Reply {
    int status = 0;           // the HTTP status code
    QByteArray body;          // Get only: the body, at most maxBytes of it
    bool tooLarge = false;    // the body was longer than maxBytes; the transfer was stopped
    bool writeFailed = false; // Download only: the file could not be written
    QString writeError;       // Download only: why, as the system said it
};

// The reply whatever its status; raises NetworkException when no reply arrived.
Reply Get(const QUrl &url, int timeoutMs, qint64 maxBytes);
// The same, with the body written into the file at path (created or emptied first).
Reply Download(const QUrl &url, const QString &path, int timeoutMs, qint64 maxBytes);

} // namespace M_Http
