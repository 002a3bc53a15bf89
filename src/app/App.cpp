/*
 * Ties the program together as its QApplication: Qt events, menu commands and requests from other
 * modules end in the Event_ methods, and callbacks hand the modules what they need from here.
 * OpenDocument and file events both go through mOpenQueue, while new windows are counted as they
 * are built, so the quitting code can tell that a window is on its way. Event_Open has to finish
 * before new documents, reactivation and handed-over files are accepted. A quit runs in a fixed
 * order: refuse if a modal window is in front, ask the windows, give way to waiting documents,
 * shut down, leave the event loop. The settings object is owned here and lent to the rest through
 * Pref_Pattwick::Current().
 */
#include "app/App.h"

#include "app/M_AppLifecycle.h"
#include "app/M_AppState.h"
#include "app/Tmr_PostStartup.h"
#include "app/Tmr_Quit_After_Last_Window.h"
#include "app/Tmr_Reactivate_App.h"
#include "app/Tmr_UpdateMenu.h"
#include "chart/Wnd_Character_Chart.h"
#include "core/M_AppFolders.h"
#include "core/M_Dialogs.h"
#include "core/M_TextUtils.h"
#include "core/Pref_Pattwick.h"
#include "dialogs/Wnd_About.h"
#include "dialogs/Wnd_Preferences.h"
#include "documents/FT_Documents.h"
#include "documents/M_Documents.h"
#include "editors/EF_Searchable.h"
#include "engine/M_RegExUtils.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MNU_Templates.h"
#include "menus/M_InsertMenus.h"
#include "menus/M_WindowList.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItemKinds.h"
#include "net/M_Links.h"
#include "net/M_SamplesCommand.h"
#include "net/M_WebServices.h"
#include "net/Obj_Check_For_Update.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"
#include "platform/UnhandledException.h"
#include "platform/WindowRegistry.h"
#include "widgets/Wnd_HelpTagDisabler.h"

#include <QClipboard>
#include <QFileOpenEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

namespace
{

const QString kUnexpectedError = QStringLiteral(
    "An unkown error has occured. Please report this to the author. You should probably save any "
    "open documents and restart Pattwick to be on the safe side.");

// Kept inside a function so that it is built on first use, whatever the order in which static
// objects are set up. An empty function means that Qt's own exit is used.
std::function<void(int)> &exitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

// The application's own items that a modal window in front switches off, in the order they are
// set.
const char *const kAppItems[] = {
    "TemplatesShowFolder", "HelpSendEmail",   "HelpDownloadSamples", "HelpVisitQuorvaneWebSite",
    "MenuAbout",           "MenuPreferences", "MenuCheckForUpdates", "WindowCharacterChart",
};

// Throws instead of returning null, so callers can chain straight onto the result. A name in one
// of the tables below that the menu bar does not know therefore shows up as an exception and not
// as a silently dead item.
QAction *menuItem(const char *name)
{
    QAction *item = MainMenuBar::Instance().Lookup(QString::fromLatin1(name));
    if (!item)
        throw NilObjectException(QStringLiteral("No menu entry named %1").arg(QString::fromLatin1(name)));
    return item;
}

// Window modality counts as well as application modality, so a sheet-like dialog blocks a quit and
// the menus too.
bool isModal(const QWidget *window)
{
    return window->windowModality() != Qt::NonModal;
}

// For commands that cannot work without settings. Code that can do without them tests
// Pref_Pattwick::Current() itself, as it is null before OpenSettings and after CloseSettings.
Pref_Pattwick &prefs()
{
    if (!Pref_Pattwick::Current())
        throw NilObjectException(QStringLiteral("The settings are not available."));
    return *Pref_Pattwick::Current();
}

} // namespace

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pattwick"));
    // The entry the install puts in: the desktop matches the windows to it (and its icon).
    setDesktopFileName(QStringLiteral("pattwick"));
    setApplicationVersion(ShortVersion());
    // The handler holds this object's pointer, which is why the destructor takes it out again
    // before anything else.
    UnhandledException::SetHandler(
        [this](const RuntimeException &error) { Event_UnhandledException(error); });
    MenuDispatch::SetAppLevel(this);
    // Qt has several states besides active (inactive, hidden, suspended). Comparing with zIsActive
    // turns them into single changes: going from inactive to hidden brings no second
    // Event_Deactivate.
    connect(this, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && !zIsActive)
            Event_Activate();
        else if (state != Qt::ApplicationActive && zIsActive)
            Event_Deactivate();
    });
    // Qt counts neither the character chart (a tool window) nor hidden windows; the application
    // quits only when it has no window left at all.
    setQuitOnLastWindowClosed(false);
    connect(this, &QGuiApplication::lastWindowClosed, this, [this] {
        if (!zAllowAutoQuit)
            return;
        // The closing window leaves the list once its close has gone through. A window an open
        // closed (to make way, or on its failure) is no reason to quit: the open brings one.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // zAllowAutoQuit is tested again because this runs from the event queue: by then
                // it may have been switched off, or another window opened.
                if (zAllowAutoQuit && WindowRegistry::WindowCount() == 0 && !IsOpeningDocuments())
                    Quit();
            },
            Qt::QueuedConnection);
    });
}

App::~App()
{
    UnhandledException::SetHandler({});
    // Cleared only if it is still this object, so a level set by someone else in the meantime
    // survives.
    if (MenuDispatch::AppLevel() == this)
        MenuDispatch::SetAppLevel(nullptr);
    mOpenQueue.Shutdown();
    // Menus must not outlive the application object.
    M_InsertMenus::ReleaseInsertMenus();
    // Saves once more, and may show a message if that fails. The QApplication base is still alive
    // here, since it is destroyed only after this body.
    CloseSettings();
}

App *App::instance()
{
    // Null when there is no application object or when it is a plain QApplication, so callers must
    // be ready for that.
    return qobject_cast<App *>(QCoreApplication::instance());
}

// ---------------------------------------------------------------------------------------------
// Version data

QString App::ShortVersion() const
{
    return QStringLiteral(PATTWICK_VERSION);
}

QString App::LongVersion() const
{
    return QStringLiteral("v.") + ShortVersion() +
           QStringLiteral(". Copyright \u00A9 the Pattwick developers. All rights reserved.");
}

QString App::PackageInfo() const
{
    return QStringLiteral("Pattwick - A workbench for developing and testing PCRE patterns.");
}

int App::MajorVersion() const
{
    // The numbers come from kPattwickVersion but the text of ShortVersion from PATTWICK_VERSION;
    // the two definitions have to be changed together.
    return int(kPattwickVersion.MajorVersion);
}

int App::MinorVersion() const
{
    return int(kPattwickVersion.MinorVersion);
}

int App::BugVersion() const
{
    return int(kPattwickVersion.BugVersion);
}

int App::NonReleaseVersion() const
{
    return int(kPattwickVersion.NonReleaseVersion);
}

int App::StageCode() const
{
    return int(kPattwickVersion.StageCode);
}

// ---------------------------------------------------------------------------------------------
// Events

bool App::notify(QObject *receiver, QEvent *event)
{
    // Qt cannot pass an exception on through its event loop; this is the last place to stop it.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        UnhandledException::Report(error);
    } catch (...) {
        UnhandledException::ReportUnknown();
    }
    // An event whose handler threw is reported to Qt as not handled.
    return false;
}

bool App::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FileOpen:
        Event_OpenDocument(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    // Not passed on to QApplication::event, which would end the event loop by itself. A refused
    // quit leaves the event ignored, and that is how the sender learns of it.
    case QEvent::Quit:
        // Every quit (the desktop's, Qt's own) goes the application's way: the windows are
        // asked first, and a modal dialog in front refuses it.
        event->setAccepted(Quit());
        return true;
    default:
        return QApplication::event(event);
    }
}

void App::Event_Open()
{
    QMenu *edit = MainMenuBar::Instance().LookupMenu(QStringLiteral("EditMenu"));
    if (!edit)
        throw NilObjectException(QStringLiteral("No menu named EditMenu"));
    // actions() returns a copy of the list, so taking entries out of the menu does not disturb the
    // walk.
    const QList<QAction *> items = edit->actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (M_TextUtils::Contains(items[i]->objectName(), QStringLiteral("ToggleInvisibles"))) {
            edit->removeAction(items[i]);
            items[i]->deleteLater();
        }
    }
    M_AppLifecycle::Startup();
    // Set only once Startup has returned. Until then, and for good if it throws, Event_NewDocument
    // does nothing, no reactivation timer starts and HandOverAnswer says Wait.
    M_AppState::gAppOpened = true;
}

void App::Event_Activate()
{
    zIsActive = true;
    pStartReactivateTimer();
}

void App::pStartReactivateTimer()
{
    if (!M_AppState::gAppOpened)
        return;
    // The old timer may be the one whose tick led here.
    if (mReactivateTimer) {
        mReactivateTimer->stop();
        // release() gives up ownership first. Without it the assignment below would delete the
        // timer on the spot, possibly while its own tick is still on the call stack.
        mReactivateTimer.release()->deleteLater();
    }
    mReactivateTimer = std::make_unique<Tmr_Reactivate_App>(this);
}

// Takes what a later start of the program passed on. With files it just opens them; without any it
// raises the first visible window in the list and starts the reactivation timer, which also covers
// the case of no window being open.
void App::TakeHandedOver(const QStringList &files)
{
    for (const QString &file : files)
        OpenDocument(file);
    if (!files.isEmpty())
        return;
    for (QWidget *window : WindowRegistry::Windows()) {
        if (window->isVisible()) {
            WindowRegistry::BringToFront(window);
            break;
        }
    }
    pStartReactivateTimer();
}

SingleInstance::Answer App::HandOverAnswer() const
{
    // Has to come before the zQuitting test: while Event_Close runs inside Quit both flags are
    // set, and a program that is ending must refuse, not ask for patience.
    if (zClosed)
        return SingleInstance::Answer::Refuse;
    // Wait, because a quit under way can still be called off by a window, after which the files
    // can be taken.
    if (zQuitting || !M_AppState::gAppOpened)
        return SingleInstance::Answer::Wait;
    return SingleInstance::Answer::Take;
}

void App::Event_Deactivate()
{
    zIsActive = false;
}

bool App::Event_CancelClose()
{
    // True means the quit must not go ahead. A modal window that is hidden does not count.
    QWidget *front = WindowRegistry::FrontWindow();
    return front && front->isVisible() && isModal(front);
}

void App::Event_Close()
{
    if (zClosed)
        return;
    // Set before Shutdown runs, so a call that comes back in from there returns at once and the
    // shutdown is not started twice.
    zClosed = true;
    M_AppLifecycle::Shutdown();
}

void App::Event_EnableMenuItems()
{
    pDoEnableMenuItems();
}

void App::Event_NewDocument()
{
    if (!M_AppState::gAppOpened)
        return;
    // A count and not a flag, as one opening may start within another. The guard lowers it even if
    // building the window throws; otherwise IsOpeningDocuments would stay true and the automatic
    // quit would no longer happen.
    ++zWindowsOpening;
    const auto opened = qScopeGuard([this] { --zWindowsOpening; });
    Wnd_Main::NewDocumentWindow();
}

void App::Event_OpenDocument(const QString &file)
{
    // Files waiting in the queue count in pDocumentsTaken and so stop a quit.
    mOpenQueue.QueueDocumentForOpening(file);
}

QString App::UnhandledExceptionReport(const RuntimeException &error)
{
    const QString lineEnd = QStringLiteral("\n");
    QString report;
    // The message and the stack are parted by an empty line: a message and two stack entries make
    // four lines. Without a message the report starts with the stack.
    if (!error.Message().isEmpty())
        report = error.Message() + lineEnd + lineEnd;
    return report + error.Stack().join(lineEnd);
}

bool App::Event_UnhandledException(const RuntimeException &error)
{
    M_AppState::gLastExceptionMessage = error.Message();
    // A bad search pattern shows no box while a window exists; the flag and the message kept above
    // are left for others to pick up. With no window it is shown like any other failure.
    if (dynamic_cast<const RegExSearchPatternException *>(&error) && WindowRegistry::WindowCount() > 0) {
        M_AppState::gSearchPatternExceptionCaught = true;
        return true;
    }
    // Timers go on firing while a box is up: what fails meanwhile waits for its turn, so boxes come
    // one at a time and none is lost. A failure that repeats the waiting one adds nothing to it.
    const QString report = UnhandledExceptionReport(error);
    // takeFirst below removes a report before its box appears. A failure that repeats five times
    // while its own box is up therefore queues one more box, not five and not none.
    if (!mWaitingExceptionReports.contains(report))
        mWaitingExceptionReports.append(report);
    // The call that is already showing boxes picks the new report up in its loop.
    if (zShowingUnhandledException)
        return true;
    zShowingUnhandledException = true;
    const auto done = qScopeGuard([this] { zShowingUnhandledException = false; });
    while (!mWaitingExceptionReports.isEmpty())
        pShowUnhandledExceptionBox(mWaitingExceptionReports.takeFirst());
    return true;
}

void App::pShowUnhandledExceptionBox(const QString &report)
{
    QMessageBox box;
    box.setText(kUnexpectedError);
    // The box shows the first 15 lines at most, while the clipboard gets the whole report.
    box.setInformativeText(M_TextUtils::FirstLines(report, 15, QString()));
    box.setIcon(QMessageBox::Warning);
    QPushButton *copy = box.addButton(QStringLiteral("&Copy To Clipboard"), QMessageBox::ActionRole);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    // Escape or closing the box counts as OK, so nothing is copied by accident.
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    if (DialogSeams::ExecMessageBox(box) == copy)
        QGuiApplication::clipboard()->setText(report);
}

void App::NewDocument()
{
    Event_NewDocument();
}

void App::OpenDocument(const QString &file)
{
    Event_OpenDocument(file);
}

// ---------------------------------------------------------------------------------------------
// Quitting

bool App::Quit()
{
    // A second quit while one is running is refused as well, for instance one set off by a window
    // that is just being asked.
    if (zQuitting || zClosed || Event_CancelClose())
        return false;
    zQuitting = true;
    const auto done = qScopeGuard([this] { zQuitting = false; });

    // Every window is asked before anything is torn down; none of them starts a close-all.
    {
        // The old value is put back, not false, because a close-all may already be running when
        // the quit arrives.
        const bool wasClosingAll = WindowRegistry::gClosingAllWindows;
        WindowRegistry::gClosingAllWindows = true;
        const auto restore = qScopeGuard([wasClosingAll] { WindowRegistry::gClosingAllWindows = wasClosingAll; });
        // Closing a window changes the registry's list and may destroy other windows, so the walk
        // goes over a copy whose pointers turn null when their window is deleted.
        QList<QPointer<QWidget>> windows;
        for (QWidget *window : WindowRegistry::Windows())
            windows.append(window);
        // Stops at the first refusal. With three windows of which the second refuses, the first is
        // already closed, the third is not asked, and the program stays.
        for (const QPointer<QWidget> &window : std::as_const(windows)) {
            if (window && !window->close())
                return false;
        }
    }
    // Taken before the quit began (a later start was told so): they open, and the program stays.
    if (pDocumentsTaken())
        return false;
    Event_Close();
    // Only asks the event loop to end: the caller still gets its true and runs on.
    ExitEventLoop(0);
    return true;
}

bool App::IsOpeningDocuments() const
{
    // Three stages of an opening: a window being built right now, files that wait, and M_Documents
    // at work on one. The automatic quit must hold off during each of them.
    if (zWindowsOpening > 0 || pDocumentsTaken() || M_Documents::IsOpening())
        return true;
    // An activation with no document window open brings a new one shortly.
    return mReactivateTimer && mReactivateTimer->isActive() && M_WindowList::OpenMainWindows().isEmpty();
}

bool App::pDocumentsTaken() const
{
    // Entries in the queue count only while it has a timer; what is left in a queue without one
    // does not hold up a quit.
    return (mOpenQueue.Timer() && !mOpenQueue.Queue().isEmpty()) || M_Documents::IsWaiting();
}

void App::ExitEventLoop(int code)
{
    if (exitHandler())
        exitHandler()(code);
    else
        QCoreApplication::exit(code);
}

void App::SetExitHandler(std::function<void(int)> handler)
{
    // Passing an empty function brings back Qt's own exit.
    exitHandler() = std::move(handler);
}

// ---------------------------------------------------------------------------------------------
// Wiring

void App::ConnectSubsystems()
{
    if (zSubsystemsConnected)
        return;
    // Set before the hooks go in, so they are installed once however often this is called.
    zSubsystemsConnected = true;
    Wnd_Main::SetWindowListHooks({
        [](Wnd_Main *window) { M_WindowList::RegisterMainWindow(window); },
        [](Wnd_Main *window) { M_WindowList::UnregisterMainWindow(window); },
        [](Wnd_Main *window) { M_WindowList::SetLastActiveMainWindow(window); },
    });
    Wnd_Basic::SetBasicWindowClosing([](QWidget *closing) { M_WindowList::BasicWindowClosing(closing); });
    M_Documents::Init([this]() -> DocumentWindow * {
        // Counted as in Event_NewDocument but without its gAppOpened test, so a document can get
        // its window while Startup is still running.
        ++zWindowsOpening;
        const auto opened = qScopeGuard([this] { --zWindowsOpening; });
        return Wnd_Main::NewDocumentWindow();
    });
    // Requests from M_Documents take the same queue as files from the menu or the desktop.
    M_Documents::SetOpenRequestHandler([this](const QString &file) { OpenDocument(file); });
    M_WebServices::SetPreferencesShower([this] { pShowPreferences(); });
    EF_Searchable::SetFindLimitsSource([] {
        EF_Searchable::FindLimits limits;
        // Read afresh whenever the limits are asked for, so changed settings count from then on.
        // Without settings the defaults of FindLimits stand.
        if (Pref_Pattwick *settings = Pref_Pattwick::Current()) {
            limits.recursion = settings->RecursionLimit();
            limits.backtracking = settings->BacktrackingLimit();
        }
        return limits;
    });
    // Outside the menu's own handling: the quit closes the windows that show the menu.
    QuitMenuItem::SetQuitter([this] {
        QMetaObject::invokeMethod(
            this, [this] { Quit(); }, Qt::QueuedConnection);
    });
}

void App::RegisterAppMenuHandlers()
{
    const struct {
        const char *name;
        bool (App::*handler)();
    } handlers[] = {
        {"FileClose", &App::_FileClose_Action},
        {"FileNew", &App::_FileNew_Action},
        {"FileOpen", &App::_FileOpen_Action},
        {"FileOpenAsTemplate", &App::_FileOpenAsTemplate_Action},
        {"HelpDisableHelpTags", &App::_HelpDisableHelpTags_Action},
        {"HelpDownloadSamples", &App::_HelpDownloadSamples_Action},
        {"HelpSendEmail", &App::_HelpSendEmail_Action},
        {"HelpVisitQuorvaneWebSite", &App::_HelpVisitQuorvaneWebSite_Action},
        {"MenuAbout", &App::_MenuAbout_Action},
        {"MenuCheckForUpdates", &App::_MenuCheckForUpdates_Action},
        {"MenuPreferences", &App::_MenuPreferences_Action},
        {"TemplatesShowFolder", &App::_TemplatesShowFolder_Action},
        {"WindowCharacterChart", &App::_WindowCharacterChart_Action},
        {"WindowTileWindows", &App::_WindowTileWindows_Action},
    };
    for (const auto &h : handlers) {
        // Copied out of the table, which is gone when this method returns; a lambda that referred
        // to h would be left dangling.
        const auto handler = h.handler;
        MenuDispatch::AddMenuHandler(this, QString::fromLatin1(h.name),
                                     [this, handler] { return (this->*handler)(); });
    }
    // Removing first keeps a repeated registration from leaving two enablers for this object.
    MenuDispatch::RemoveEnablers(this);
    MenuDispatch::AddEnabler(this, [this] { Event_EnableMenuItems(); });
    // The check mark follows the setting.
    menuItem("HelpDisableHelpTags")->setCheckable(true);
}

// ---------------------------------------------------------------------------------------------
// Menu enabling

void App::pDoEnableMenuItems()
{
    // Read once, so that both labels and the shortcut below agree even if the key is released
    // meanwhile.
    const bool alt = Tmr_UpdateMenu::AsyncAltKey();
    const QWidget *front = WindowRegistry::FrontWindow();
    const bool frontVisible = front && front->isVisible();

    if (frontVisible && isModal(front)) {
        M_WindowList::RebuildWindowMenu(false);
        for (const char *name : {"FileNew", "FileOpen", "FileOpenAsTemplate"})
            menuItem(name)->setEnabled(false);
        // The entry's submenu has to be an MNU_Templates, as it switches off its own items. A menu
        // of another kind or none at all is an error, not something to skip.
        auto *templates = qobject_cast<MNU_Templates *>(menuItem("TemplatesMenu")->menu());
        if (!templates)
            throw TypeMismatchException(QStringLiteral("The menu entry TemplatesMenu is of another kind"));
        templates->DisableItems();
        for (const char *name : kAppItems)
            menuItem(name)->setEnabled(false);
        menuItem("WindowTileWindows")->setEnabled(true);
    } else {
        M_WindowList::RebuildWindowMenu(true);
        for (const char *name : {"FileNew", "FileOpen", "FileOpenAsTemplate"})
            menuItem(name)->setEnabled(true);
        // With a window in front, Close is that window's.
        if (!frontVisible)
            menuItem("FileClose")->setEnabled(false);
        for (const char *name : kAppItems)
            menuItem(name)->setEnabled(true);
        // There is nothing to tile without a visible window in front.
        menuItem("WindowTileWindows")->setEnabled(frontVisible);
        if (!frontVisible) {
            menuItem("EditCopyPatternAs")
                ->setText(alt ? QStringLiteral("Cop&y Pattern Without Comments As")
                              : QStringLiteral("Cop&y Pattern As"));
            // The item was just disabled above; this keeps its label and shortcut in step with the
            // Alt key all the same.
            QAction *close = menuItem("FileClose");
            close->setText(alt ? QStringLiteral("&Close All") : QStringLiteral("&Close"));
            MainMenuBar::SetKeyboardShortcut(close, alt ? QStringLiteral("control-alt-W")
                                                        : QStringLiteral("command-W"));
        }
    }

    // The setting says disabled but the check mark means shown, hence the negation.
    if (Pref_Pattwick::Current())
        menuItem("HelpDisableHelpTags")->setChecked(!Pref_Pattwick::Current()->DisableHelpTags());

    const struct {
        const char *name;
        QChar quote;
    } quoted[] = {
        {"CopyAsSearchPatternEscapedDoubleQuote", QLatin1Char('"')},
        {"CopyAsSearchPatternEscapedSingleQuote", QLatin1Char('\'')},
        {"CopyAsReplacePatternEscapedDoubleQuote", QLatin1Char('"')},
        {"CopyAsReplacePatternEscapedSingleQuote", QLatin1Char('\'')},
    };
    // Works on each label as it stands at this moment, and one that is already collapsed is left
    // alone.
    for (const auto &q : quoted) {
        QAction *item = menuItem(q.name);
        const QString collapsed = M_RegExUtils::CollapseRepeats(item->text(), QString(q.quote));
        if (collapsed != item->text())
            item->setText(collapsed);
    }
}

// ---------------------------------------------------------------------------------------------
// Menu commands

QString App::pGetOpenFolderItem(const QString &prompt)
{
    DialogSeams::FileDialogRequest request;
    request.kind = DialogSeams::FileDialogRequest::Open;
    request.caption = prompt.isEmpty() ? QStringLiteral("Open a Pattwick document:") : prompt;
    request.filter = FT_Documents::PattwickDocument().Filter();
    // The callers take an empty result as a cancelled dialog.
    return DialogSeams::ExecFileDialog(request);
}

void App::pShowPreferences()
{
    Wnd_Preferences::ShowModal();
}

bool App::_FileClose_Action()
{
    // File > Close belongs to the window in front.
    return false;
}

bool App::_FileNew_Action()
{
    NewDocument();
    return true;
}

bool App::_FileOpen_Action()
{
    const QString file = pGetOpenFolderItem(QString());
    if (!file.isEmpty())
        OpenDocument(file);
    // True after a cancelled dialog too: the command was dealt with, and nothing else should try
    // it.
    return true;
}

bool App::_FileOpenAsTemplate_Action()
{
    const QString file = pGetOpenFolderItem(QStringLiteral("Open a Pattwick document as a template:"));
    if (!file.isEmpty())
        M_Documents::OpenDocumentAsTemplate(file);
    return true;
}

bool App::_HelpDisableHelpTags_Action()
{
    Pref_Pattwick &settings = prefs();
    // The old disabled state is also the new enabled state. If help tags were disabled (true), the
    // setting becomes false and the open windows are told to enable them (true).
    const bool wereDisabled = settings.DisableHelpTags();
    settings.SetDisableHelpTags(!wereDisabled);
    for (QWidget *window : WindowRegistry::Windows()) {
        if (auto *tagged = qobject_cast<Wnd_HelpTagDisabler *>(window))
            tagged->SetHelpTagsEnabled(wereDisabled);
    }
    return true;
}

bool App::_HelpDownloadSamples_Action()
{
    // Passes on the command's own answer, where the neighbouring handlers return true.
    return M_SamplesCommand::Run();
}

bool App::_HelpSendEmail_Action()
{
    M_WebServices::SendSupportEmail();
    return true;
}

bool App::_HelpVisitQuorvaneWebSite_Action()
{
    M_WebServices::VisitWebSite();
    return true;
}

bool App::_MenuAbout_Action()
{
    Wnd_About::ShowAbout();
    return true;
}

bool App::_MenuCheckForUpdates_Action()
{
    M_WebServices::CheckForUpdates(true);
    return true;
}

bool App::_MenuPreferences_Action()
{
    pShowPreferences();
    return true;
}

bool App::_TemplatesShowFolder_Action()
{
    const QString folder = M_AppFolders::TemplatesFolder();
    // An empty path means that the folder is not there and could not be made.
    if (folder.isEmpty()) {
        M_Dialogs::ShowMessage(QStringLiteral("There was problem creating the Templates folder. Please check "
                                              "permissions or other disk-related issues."),
                               QStringLiteral("OK"));
        return true;
    }
    M_Links::Open(QUrl::fromLocalFile(folder));
    return true;
}

bool App::_WindowCharacterChart_Action()
{
    Wnd_Character_Chart::ShowChart();
    return true;
}

bool App::_WindowTileWindows_Action()
{
    // A chart the user closed is not brought back: only an open one sits out the cascade.
    const bool showing = Wnd_Character_Chart::Showing();
    // A guarded pointer, because the callback below may run after the chart has been destroyed; it
    // is then null and left out.
    QPointer<Wnd_Character_Chart> chart = Wnd_Character_Chart::Existing();
    if (showing && chart)
        chart->hide();
    M_WindowList::CascadeWindows([showing, chart] {
        if (showing && chart)
            WindowRegistry::BringToFront(chart);
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Settings

void App::OpenSettings()
{
    // A second call keeps the settings already open, with any changes not yet saved.
    if (zPrefs)
        return;
    zPrefs = std::make_unique<Pref_Pattwick>();
    Pref_Pattwick::SetCurrent(zPrefs.get());
    zPrefs->Set(QStringLiteral("AppVersion"), ShortVersion());
}

bool App::SaveSettings()
{
    // Nothing to save counts as success.
    if (!zPrefs)
        return true;
    try {
        zPrefs->SavePrefs();
        return true;
    } catch (const RuntimeException &error) {
        // The settings stay open after a failed save, so saving can be tried again. Only
        // RuntimeException is turned into a message here; other exceptions reach the caller.
        M_Dialogs::ShowMessage(QStringLiteral("Pattwick could not save its settings."), QString(),
                               error.Message());
    }
    return false;
}

void App::CloseSettings()
{
    if (!zPrefs)
        return;
    // The result is not looked at: the settings are closed even if saving failed, and the user has
    // been told by then.
    SaveSettings();
    // Withdrawn before the object is destroyed, so that Current() does not point at freed memory.
    // Settings that someone else has made current are left in place.
    if (Pref_Pattwick::Current() == zPrefs.get())
        Pref_Pattwick::SetCurrent(nullptr);
    zPrefs.reset();
}
