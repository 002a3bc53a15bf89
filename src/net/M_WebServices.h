#pragma once

#include <QString>
#include <functional>

// The update check, the samples download and the web-site and support-mail links. Everything
// runs on the GUI thread; the requests wait in a local event loop that takes no user input.
namespace M_WebServices
{

// One update check. userAsked: the Help menu's command (a failure and "no newer version" are then
// shown); otherwise the start-up check, which shows only a newer version. A check or a download
// already running (for instance a timer firing while a box is open) makes this return at once.
void CheckForUpdates(bool userAsked);
// The post-start-up timer's first tick: a silent check when the settings ask for one.
void CheckForUpdatesAtStartup();
// The new-version box: "Yes" opens the downloads page, "Preferences..." the preferences window.
void ShowNewVersionAvailable(const QString &thisVersion, const QString &newestVersion);

// Downloads the samples archive and installs its "Pattwick Samples" folder in the destination
// folder, replacing an older copy. "" opens the archive's address in the browser instead; a path
// that is not an existing folder does nothing. Failures offer the browser, a request that gets no
// reply among them, with its reason below the question.
void DownloadSamples(const QString &destination);
// The name the samples are installed under.
QString SamplesFolderName();

// Opens a new message to the support address in the mail program.
void SendSupportEmail();
// Opens the home page of the maker's web site in the browser.
void VisitWebSite();

// True while a check or a download runs (dialogs included).
bool IsBusy();

// How the preferences window is shown modally; the application shell installs it. Without one,
// "Preferences..." does nothing.
using PreferencesShower = std::function<void()>;
void SetPreferencesShower(PreferencesShower shower);

} // namespace M_WebServices
