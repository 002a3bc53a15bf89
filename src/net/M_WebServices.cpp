/*
 * Runs the update check and the samples download and opens the program's web and mail addresses.
 * Checks and downloads share one busy flag, held for the whole call, so a second request made from
 * a nested event loop returns at once. A download passes through fetchAndInstall, whose steps
 * report problems as text in failure, and DownloadSamples then offers the browser instead. The
 * Preferences buttons call the function that SetPreferencesShower installed.
 */
#include "net/M_WebServices.h"

#include "core/M_AppFolders.h"
#include "core/M_Dialogs.h"
#include "core/M_Zip.h"
#include "core/Pref_Pattwick.h"
#include "net/M_FolderInstall.h"
#include "net/M_Http.h"
#include "net/M_Links.h"
#include "net/M_WebSite.h"
#include "net/PattwickUpdaterChecker.h"
#include "platform/DialogSeams.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace M_WebServices
{
namespace
{

constexpr int kSamplesTimeoutMs = 60000;
// Far above the real archive; anything larger is not the samples.
constexpr qint64 kMaxSamplesBytes = 64LL * 1024 * 1024;

// A plain bool, so checks and downloads have to be started from one thread; it catches re-entry
// through nested event loops.
bool gBusy = false;
PreferencesShower gPreferencesShower;

// Marks a check or download as running for its whole extent, dialogs included.
class BusyScope
{
public:
    // The flag is not counted, so scopes must not nest: the inner destructor would clear it while
    // the outer one still runs. That is why callers test gBusy before making one.
    BusyScope() { gBusy = true; }
    ~BusyScope() { gBusy = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

Pref_Pattwick &prefs()
{
    // Raises instead of handing out null, so CheckForUpdates can read the settings without testing
    // for them.
    if (!Pref_Pattwick::Current())
        throw NilObjectException(QStringLiteral("The settings are not available."));
    return *Pref_Pattwick::Current();
}

void showPreferences()
{
    if (gPreferencesShower)
        gPreferencesShower();
}

// Removes the downloaded archive and the unpacked tree on every way out, exceptions included, so
// that a leftover never blocks the next download.
class DownloadLeftovers
{
public:
    // Clears at the start as well, because a folder left by an interrupted run would make the
    // mkdir in unpack fail.
    explicit DownloadLeftovers(const QString &archive) : mArchive(archive) { clear(); }
    ~DownloadLeftovers() { clear(); }
    DownloadLeftovers(const DownloadLeftovers &) = delete;
    DownloadLeftovers &operator=(const DownloadLeftovers &) = delete;
    void clear()
    {
        // The suffix has to match the one in unpack, or the unpacked tree would stay behind.
        M_AppFolders::DeleteRecursively(mArchive + QStringLiteral("_unzipped"));
        M_AppFolders::DeleteRecursively(mArchive);
    }

private:
    QString mArchive;
};

bool isRealFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Unpacks the archive into a new folder beside it; "" with the reason in failure when it cannot.
// (Unpacked here rather than by M_AppFolders::UnzipToSiblingFolder, which gives no reason.)
QString unpack(const QString &archive, QString &failure)
{
    // For samples.zip this gives samples.zip_unzipped. The mode 0700 below opens the folder to the
    // current user alone.
    const QString folder = archive + QStringLiteral("_unzipped");
    // A new folder only: extracting into an existing one could follow links planted there.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        failure = QStringLiteral("The samples could not be unpacked: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    if (!M_Zip::ExtractArchive(archive, folder)) {
        failure = QStringLiteral("The samples could not be unpacked: %1").arg(M_Zip::lastError());
        return QString();
    }
    return folder;
}

// Fetches, unpacks and installs; true when the samples are in place. Every failure leaves its
// reason in failure: a request that got no reply (no host, no connection, the time-out, a failed
// certificate check), an answer that is not the archive, and whatever stops the unpacking or the
// installation (a full disk among them).
bool fetchAndInstall(const QString &archive, const QString &destination, QString &failure)
{
    M_Http::Reply reply;
    try {
        // Only a request without an answer raises here; the other outcomes come back in the reply
        // and are sorted out below.
        reply = M_Http::Download(M_WebSite::SamplesURL(), archive, kSamplesTimeoutMs, kMaxSamplesBytes);
    } catch (const NetworkException &error) {
        failure = error.Message();
        return false;
    }
    // Tested before the status: when the file cannot be opened, Download returns status 0, and the
    // web site would be blamed for a local problem.
    if (reply.writeFailed) {
        failure = QStringLiteral("The download could not be written: %1").arg(reply.writeError);
        return false;
    }
    if (reply.tooLarge) {
        // 67108864 / 1048576 gives the 64 shown in the message.
        failure = QStringLiteral("The download is larger than %1 MB; it cannot be the samples.")
                      .arg(kMaxSamplesBytes / (1024 * 1024));
        return false;
    }
    if (reply.status != 200) {
        failure = QStringLiteral("The web site answered with the status %1.").arg(reply.status);
        return false;
    }
    const QString unpacked = unpack(archive, failure);
    if (unpacked.isEmpty())
        return false;
    const QString samples = QDir(unpacked).filePath(SamplesFolderName());
    // Tested here so that the message names the archive as the cause; ReplaceFolder would only
    // report a temporary path that is not a folder.
    if (!isRealFolder(samples)) {
        failure = QStringLiteral("The archive holds no folder \"%1\".").arg(SamplesFolderName());
        return false;
    }
    QString reason;
    // The folder is copied, not moved, so the later removal of the temporary tree leaves the
    // installed samples alone.
    if (!M_FolderInstall::ReplaceFolder(samples, destination, SamplesFolderName(), &reason)) {
        failure = QStringLiteral("The samples could not be installed: %1").arg(reason);
        return false;
    }
    return true;
}

} // namespace

// A newer version is announced either way. userAsked decides whether the user also hears that the
// version is current or that the check failed; without it, the first is silent and the second only
// logged.
void CheckForUpdates(bool userAsked)
{
    if (gBusy)
        return;
    BusyScope busy;
    PattwickUpdaterChecker checker;
    try {
        if (checker.NewerVersionIsAvailable(prefs().CheckForReleaseVersionOnly())) {
            const QString running = checker.ThisVersion();
            const QString newest = checker.NewestVersionString(prefs().CheckForReleaseVersionOnly(), false);
            ShowNewVersionAvailable(running, newest);
            return;
        }
        if (!userAsked)
            return;
        QMessageBox box;
        box.setWindowTitle(QStringLiteral("Pattwick"));
        box.setText(QStringLiteral("You are using the latest version."));
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton *preferences = box.addButton(QStringLiteral("&Preferences..."), QMessageBox::ActionRole);
        box.setDefaultButton(ok);
        // Neither button has the reject role, so Qt is told which one Escape and closing the box
        // stand for.
        box.setEscapeButton(ok);
        if (DialogSeams::ExecMessageBox(box) == preferences)
            showPreferences();
    } catch (const RuntimeException &error) {
        qDebug().noquote() << QStringLiteral("Error while checking for update: ") + error.Message();
        if (userAsked)
            M_Dialogs::ShowMessage(
                QStringLiteral("There was problem checking for the latest version. Please try again later."),
                QString(), error.Message());
    }
}

void CheckForUpdatesAtStartup()
{
    // Missing settings mean no check here, whereas prefs() would raise.
    if (Pref_Pattwick::Current() && Pref_Pattwick::Current()->CheckForUpdateOnStartup())
        CheckForUpdates(false);
}

void ShowNewVersionAvailable(const QString &thisVersion, const QString &newestVersion)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Pattwick"));
    box.setText(
        QStringLiteral("You are using version ") + thisVersion + QStringLiteral(" of this app. Version ") +
        newestVersion +
        QStringLiteral(" is now available. Would you like to go to the web site now to download it?"));
    QPushButton *yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    QPushButton *preferences = box.addButton(QStringLiteral("Preferences..."), QMessageBox::ActionRole);
    // "Not Now" and closing the box match neither test below, so nothing more happens.
    QAbstractButton *pressed = DialogSeams::ExecMessageBox(box);
    if (pressed == yes)
        M_Links::Open(M_WebSite::DownloadsPageURL());
    else if (pressed == preferences)
        showPreferences();
}

// An empty destination hands the samples address to the browser, and one that is not an existing
// folder ends the call without a message. Otherwise the call blocks until the samples are
// installed or have failed, and a dialog tells the outcome.
void DownloadSamples(const QString &destination)
{
    if (gBusy)
        return;
    BusyScope busy;
    if (destination.isEmpty()) {
        M_Links::Open(M_WebSite::SamplesURL());
        return;
    }
    if (!QFileInfo(destination).isDir())
        return;
    const QString temporary = M_AppFolders::TemporaryFolder();
    if (temporary.isEmpty())
        throw NilObjectException(QStringLiteral("No temporary folder could be made."));

    bool installed = false;
    QString failure;
    {
        // The enclosing braces end the life of leftovers before a dialog shows, so the cleanup
        // does not wait for the user's answer. Its constructor also has to run before the
        // download, since it deletes the archive path.
        DownloadLeftovers leftovers(QDir(temporary).filePath(QStringLiteral("samples.zip")));
        installed =
            fetchAndInstall(QDir(temporary).filePath(QStringLiteral("samples.zip")), destination, failure);
    }
    if (!installed) {
        if (M_Dialogs::AskYesNo(QStringLiteral("There was a problem downloading the Samples file. Would you "
                                               "like to try through your browser instead?"),
                                QStringLiteral("Yes"), QStringLiteral("No"), failure))
            M_Links::Open(M_WebSite::SamplesURL());
        return;
    }
    M_Dialogs::ShowMessage(QStringLiteral("The Samples have been successfully downloaded."));
    // Uses the same destination and name as ReplaceFolder, so the desktop shows the folder just
    // installed.
    M_Links::Open(QUrl::fromLocalFile(QDir(destination).filePath(SamplesFolderName())));
}

QString SamplesFolderName()
{
    // The same name is looked for in the archive, used for the installed folder and checked by
    // M_SamplesCommand before overwriting. A change here needs an archive whose folder has the new
    // name.
    return QStringLiteral("Pattwick Samples");
}

void SendSupportEmail()
{
    M_Links::Open(M_WebSite::SupportMailURL());
}

void VisitWebSite()
{
    M_Links::Open(M_WebSite::HomePageURL());
}

bool IsBusy()
{
    return gBusy;
}

// An empty function is accepted: showPreferences tests it before calling, and the Preferences
// buttons then just close their box.
void SetPreferencesShower(PreferencesShower shower)
{
    gPreferencesShower = std::move(shower);
}

} // namespace M_WebServices
