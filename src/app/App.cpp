#include "app/App.h"

#include "app/M_AppState.h"
#include "core/M_Dialogs.h"
#include "core/M_TextUtils.h"
#include "core/Pref_Pattwick.h"
#include "platform/DialogSeams.h"
#include "platform/RuntimeException.h"
#include "platform/UnhandledException.h"
#include "platform/WindowRegistry.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>

namespace
{

const QString kUnexpectedError =
    QStringLiteral("An unkown error has occured. Please report this to the author. You should probably save any "
                   "open documents and restart Pattwick to be on the safe side.");

} // namespace

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pattwick"));
    setApplicationVersion(QStringLiteral(PATTWICK_VERSION));
    UnhandledException::SetHandler([this](const RuntimeException &error) { Event_UnhandledException(error); });
}

App::~App()
{
    UnhandledException::SetHandler({});
    CloseSettings();
}

App *App::instance()
{
    return qobject_cast<App *>(QCoreApplication::instance());
}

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
    return false;
}

bool App::Event_UnhandledException(const RuntimeException &error)
{
    M_AppState::gLastExceptionMessage = error.Message();
    if (dynamic_cast<const RegExSearchPatternException *>(&error) && WindowRegistry::WindowCount() > 0) {
        M_AppState::gSearchPatternExceptionCaught = true;
        return true;
    }
    // Timers go on firing while the box is up; a second box over the first helps no one.
    if (zShowingUnhandledException)
        return true;
    zShowingUnhandledException = true;
    const auto done = qScopeGuard([this] { zShowingUnhandledException = false; });

    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(kUnexpectedError);
    box.setInformativeText(M_TextUtils::FirstLines(error.Message(), 15, QString()));
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    DialogSeams::ExecMessageBox(box);
    return true;
}

void App::OpenSettings()
{
    if (zPrefs)
        return;
    zPrefs = std::make_unique<Pref_Pattwick>();
    M_AppState::gPrefs = zPrefs.get();
    zPrefs->Set(QStringLiteral("AppVersion"), applicationVersion());
}

bool App::SaveSettings()
{
    if (!zPrefs)
        return true;
    try {
        zPrefs->SavePrefs();
        return true;
    } catch (const RuntimeException &error) {
        M_Dialogs::ShowMessage(QStringLiteral("Pattwick could not save its settings."), QString(), error.Message());
    }
    return false;
}

void App::CloseSettings()
{
    if (!zPrefs)
        return;
    SaveSettings();
    M_AppState::gPrefs = nullptr;
    zPrefs.reset();
}
