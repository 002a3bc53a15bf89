/*
 * Lets an address through only if it is a valid mailto link, a local file address with a path or
 * an allowed web address, then passes it to the installed opener or, without one, to
 * QDesktopServices.
 */
#include "net/M_Links.h"

#include "net/M_WebSite.h"

#include <QDebug>
#include <QDesktopServices>

namespace M_Links
{
namespace
{

Opener gOpener;

bool isOpenable(const QUrl &url)
{
    if (url.scheme() == QLatin1String("mailto"))
        return url.isValid();
    if (url.isLocalFile())
        return !url.toLocalFile().isEmpty();
    return M_WebSite::IsAllowedWebURL(url);
}

} // namespace

bool Open(const QUrl &url)
{
    if (!isOpenable(url)) {
        qWarning().noquote() << "Refused to open" << url.toDisplayString();
        return false;
    }
    return gOpener ? gOpener(url) : QDesktopServices::openUrl(url);
}

void SetOpener(Opener opener)
{
    gOpener = std::move(opener);
}

} // namespace M_Links
