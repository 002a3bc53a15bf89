#pragma once

#include <QString>
#include <QUrl>

// The addresses of the maker's web site and support mailbox, and the rule for which web addresses
// the program may contact or open: HTTPS only, with certificate checks, never plain HTTP.
namespace M_WebSite
{

// The maker's web site. Every request and every web link goes to it over HTTPS.
inline constexpr char kSiteBase[] = "https://www.quorvane.com";
// The maker's support mailbox.
inline constexpr char kSupportAddress[] = "support@quorvane.com";

// The site's home page: the base and "/".
QUrl HomePageURL();
// The downloads page: the base and "/?page=downloads".
QUrl DownloadsPageURL();
// The version check: "/appchecker.php?app=pattwick", or "...=pattwick-release" for the release
// channel.
QUrl VersionCheckURL(bool releaseOnly);
// The samples archive: "/public_files/Pattwick/Pattwick_Samples.zip".
QUrl SamplesURL();
// "mailto:" + kSupportAddress + "?subject=Pattwick%20Support", exactly.
QUrl SupportMailURL();

// True for an https address with a host. Plain http only while the test-only loopback site is
// set, and then only to 127.0.0.1.
bool IsAllowedWebURL(const QUrl &url);

// For tests only: points the site at a server of the test's own on 127.0.0.1 (plain http allowed
// there). Anything but a 127.0.0.1 address is refused and changes nothing.
namespace TestOnly
{
bool UseLoopbackSite(const QUrl &base);
// Points the site at https://pattwick.invalid, a name that never resolves.
void UseUnresolvableSite();
void UseRealSite();
} // namespace TestOnly

} // namespace M_WebSite
