/*
 * Supplies the base class with the version-check address for the requested channel.
 */
#include "net/PattwickUpdaterChecker.h"

#include "net/M_WebSite.h"

void PattwickUpdaterChecker::GetURL(QString &url, bool releaseOnly)
{
    url = M_WebSite::VersionCheckURL(releaseOnly).toString(QUrl::FullyEncoded);
}
