#pragma once

#include "app/SingleInstance.h"
#include "documents/DocumentOpenQueue.h"

#include <QApplication>
#include <QPointer>
#include <functional>
#include <memory>

class Pref_Pattwick;
class RuntimeException;
class Tmr_PostStartup;
class Tmr_Quit_After_Last_Window;
class Tmr_Reactivate_App;
class Tmr_UpdateMenu;

namespace M_AppLifecycle
{
void Startup();
}

// The application object and the application level of the menu commands. It finishes the
// start-up once the event loop runs (Open), opens new windows and queues documents, quits when
// asked (after every window has agreed) and refuses to while a modal dialog is in front, enables
// its own menu items and answers the commands that need no document window.
//
// Every event, timer and queued call passes through notify(), which catches what escapes a
// handler and hands it to Event_UnhandledException, so an exception never ends the program.
class App : public QApplication
{
    Q_OBJECT

public:
    App(int &argc, char **argv);
    ~App() override;

    // The one application object; nullptr before it exists.
    static App *instance();

    // --- Version data (set once, by the constructor) -------------------------------------------
    int MajorVersion() const;
    int MinorVersion() const;
    int BugVersion() const;
    int NonReleaseVersion() const;
    // 2: beta, written "b" in version texts (3 is a final release).
    int StageCode() const;
    // "1.9.3b2": what the program shows and stores as its version.
    QString ShortVersion() const;
    QString LongVersion() const;
    QString PackageInfo() const;

    bool notify(QObject *receiver, QEvent *event) override;

    // --- Events ----------------------------------------------------------------------------------
    // Once the event loop runs: the Edit menu loses its invisibles items, the start-up routine
    // runs, and only then does the application count as opened.
    virtual void Event_Open();
    // The application became (or stopped being) the active one. Once opened, each activation
    // starts a new re-activation timer (the newest one only is kept).
    virtual void Event_Activate();
    virtual void Event_Deactivate();
    // True refuses to quit: a visible modal dialog is in front.
    virtual bool Event_CancelClose();
    // Quitting: the shut-down routine. Runs once.
    virtual void Event_Close();
    // The application's share of bringing the menus up to date.
    virtual void Event_EnableMenuItems();
    // A new empty document window, once the application is opened; before that, nothing.
    virtual void Event_NewDocument();
    // Queues the file for opening (also before the application is opened).
    virtual void Event_OpenDocument(const QString &file);
    // The handler of every exception no code caught. Records the message; a pattern exception
    // while a window is open only sets the pattern-exception flag; anything else is shown in the
    // unexpected-error box with the start of its report and "&Copy To Clipboard" for all of it.
    // One that arrives while a box is up waits for it to close (a report already waiting is not
    // queued twice). True: handled, the application goes on.
    virtual bool Event_UnhandledException(const RuntimeException &error);

    // What the toolkit's NewDocument and OpenDocument do: raise the events.
    void NewDocument();
    void OpenDocument(const QString &file);
    // The documents a later start of the program handed over (SingleInstance) are queued as the
    // desktop's; none brings the front window forward and, as an activation does, a new window
    // when no document window is open.
    void TakeHandedOver(const QStringList &files);
    // Whether a later start's documents are taken now: not while quitting (the start waits: a
    // quit that goes through ends this program and the start runs on its own, a cancelled one
    // takes them) nor before the application is opened; refused once it has closed.
    SingleInstance::Answer HandOverAnswer() const;
    // The application is the active one.
    bool Frontmost() const { return zIsActive; }

    // --- Quitting --------------------------------------------------------------------------------
    // Refused while a modal dialog is in front; otherwise every window is asked to close, front to
    // back (a document with changes asks to be saved) and one that stays open stops the quit.
    // When all have closed: Close, then the event loop ends. True when the application quits.
    // Documents already taken for opening (queued, or waiting for a window's reading) stop it
    // too, once the windows have closed: they open.
    bool Quit();
    // Quit as soon as the last window has closed (set by the start-up routine).
    void SetAllowAutoQuit(bool allow) { zAllowAutoQuit = allow; }
    bool AllowAutoQuit() const { return zAllowAutoQuit; }
    // Documents wait in the open queue (or for a window's reading), one is being opened (its
    // failure message may be up) or a window is being opened: no time to quit for want of
    // windows.
    bool IsOpeningDocuments() const;
    // Ends the event loop with the code, through the exit handler; tests install their own.
    static void ExitEventLoop(int code);
    static void SetExitHandler(std::function<void(int code)> handler);

    // --- Menu commands -------------------------------------------------------------------------
    // Registers the handlers below by item name and the application's menu enabling.
    void RegisterAppMenuHandlers();
    virtual bool _FileClose_Action();
    virtual bool _FileNew_Action();
    virtual bool _FileOpen_Action();
    virtual bool _FileOpenAsTemplate_Action();
    virtual bool _HelpDisableHelpTags_Action();
    virtual bool _HelpDownloadSamples_Action();
    virtual bool _HelpSendEmail_Action();
    virtual bool _HelpVisitQuorvaneWebSite_Action();
    virtual bool _MenuAbout_Action();
    virtual bool _MenuCheckForUpdates_Action();
    virtual bool _MenuPreferences_Action();
    virtual bool _TemplatesShowFolder_Action();
    virtual bool _WindowCharacterChart_Action();
    virtual bool _WindowTileWindows_Action();

    // --- Parts owned by the application ----------------------------------------------------------
    // Connects the layers below to the application: the document windows' window list, the
    // close-all, document opening, the preferences window of the update check, Find's limits and
    // the Exit item. Repeated calls do nothing more.
    void ConnectSubsystems();

    // Creates the settings object (Pref_Pattwick::Current()) and stores the running version in it.
    void OpenSettings();
    // Saves the settings; a failure is shown with the system's reason. True when saved (or when
    // there is nothing to save).
    bool SaveSettings();
    // Saves, then releases the settings object.
    void CloseSettings();

    DocumentOpenQueue &OpenQueue() { return mOpenQueue; }

    // The application timers, made by the start-up routine and activations; nullptr before.
    Tmr_PostStartup *PostStartupTimer() const { return mPostStartupTimer.get(); }
    Tmr_Quit_After_Last_Window *QuitAfterLastWindowTimer() const { return mQuitTimer.get(); }
    Tmr_UpdateMenu *UpdateMenuTimer() const { return mUpdateMenuTimer.get(); }
    Tmr_Reactivate_App *ReactivateTimer() const { return mReactivateTimer.get(); }

    // The unhandled-exception report: the message and a blank line (when there is a message),
    // then the call stack, one frame a line.
    static QString UnhandledExceptionReport(const RuntimeException &error);

protected:
    bool event(QEvent *event) override;

private:
    // It makes the application timers the application keeps.
    friend void M_AppLifecycle::Startup();

    void pDoEnableMenuItems();
    // Documents wait in the open queue or for a window's reading.
    bool pDocumentsTaken() const;
    void pStartReactivateTimer();
    QString pGetOpenFolderItem(const QString &prompt);
    void pShowPreferences();
    static void pShowUnhandledExceptionBox(const QString &report);

    bool zIsActive = false;
    bool zShowingUnhandledException = false;
    QStringList mWaitingExceptionReports;
    bool zAllowAutoQuit = false;
    bool zQuitting = false;
    bool zClosed = false;
    bool zSubsystemsConnected = false;
    int zWindowsOpening = 0;
    std::unique_ptr<Pref_Pattwick> zPrefs;
    DocumentOpenQueue mOpenQueue;

    std::unique_ptr<Tmr_PostStartup> mPostStartupTimer;
    std::unique_ptr<Tmr_Quit_After_Last_Window> mQuitTimer;
    std::unique_ptr<Tmr_UpdateMenu> mUpdateMenuTimer;
    std::unique_ptr<Tmr_Reactivate_App> mReactivateTimer;
};
