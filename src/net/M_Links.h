#pragma once

#include <QUrl>
#include <functional>

// Hands addresses to the desktop: web pages to the browser, "mailto:" links to the mail program,
// local folders to the file manager. Nothing here builds a command line.
namespace M_Links
{

// Opens an address that M_WebSite::IsAllowedWebURL accepts, a "mailto:" link or a local file or
// folder; anything else is refused (logged, not opened). True when the desktop took it.
bool Open(const QUrl &url);

// Tests install an opener that records the address instead; an empty one restores
// QDesktopServices.
using Opener = std::function<bool(const QUrl &url)>;
void SetOpener(Opener opener);

} // namespace M_Links
