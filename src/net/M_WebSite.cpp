/*
 * Builds the addresses of the web site and the support mail, and decides which web addresses may
 * be used. The page and file addresses start from one base, which the test functions can swap for
 * another, so a swap redirects requests and links built afterwards.
 */
#include "net/M_WebSite.h"

namespace M_WebSite
{
namespace
{

// Empty means the real site; IsAllowedWebURL also reads it before letting plain http through.
QString gTestSiteBase;

QString siteBase()
{
    return gTestSiteBase.isEmpty() ? QString::fromLatin1(kSiteBase) : gTestSiteBase;
}

QUrl onSite(const char *pathAndQuery)
{
    return QUrl(siteBase() + QLatin1String(pathAndQuery), QUrl::StrictMode);
}

bool isLoopback(const QUrl &url)
{
    return url.host() == QLatin1String("127.0.0.1");
}

} // namespace

QUrl HomePageURL()
{
    return onSite("/");
}

QUrl DownloadsPageURL()
{
    return onSite("/?page=downloads");
}

QUrl VersionCheckURL(bool releaseOnly)
{
    return onSite(releaseOnly ? "/appchecker.php?app=pattwick-release" : "/appchecker.php?app=pattwick");
}

QUrl SamplesURL()
{
    return onSite("/public_files/Pattwick/Pattwick_Samples.zip");
}

QUrl SupportMailURL()
{
    return QUrl::fromEncoded(QByteArray("mailto:") + kSupportAddress + "?subject=Pattwick%20Support",
                             QUrl::StrictMode);
}

bool IsAllowedWebURL(const QUrl &url)
{
    // User info is refused because text before an "@" can look like the host while another host is
    // contacted.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && !gTestSiteBase.isEmpty() && isLoopback(url);
}

namespace TestOnly
{

bool UseLoopbackSite(const QUrl &base)
{
    const bool webScheme = base.scheme() == QLatin1String("http") || base.scheme() == QLatin1String("https");
    // A path is refused, even a lone "/", because onSite appends text that already starts with
    // "/".
    if (!base.isValid() || !webScheme || !isLoopback(base) || !base.path().isEmpty() || base.hasQuery())
        return false;
    gTestSiteBase = base.toString(QUrl::FullyEncoded);
    return true;
}

void UseUnresolvableSite()
{
    gTestSiteBase = QStringLiteral("https://pattwick.invalid");
}

void UseRealSite()
{
    gTestSiteBase.clear();
}

} // namespace TestOnly

} // namespace M_WebSite
