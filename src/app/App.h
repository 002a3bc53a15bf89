#pragma once

#include <QApplication>
#include <memory>

class Pref_Pattwick;
class RuntimeException;

// The application object. Every event, timer and queued call passes through notify(), which
// catches what escapes a handler and hands it to Event_UnhandledException, so an exception never
// ends the program. It also owns the one settings object from start-up to quit.
class App : public QApplication
{
    Q_OBJECT

public:
    App(int &argc, char **argv);
    ~App() override;

    // The one application object; nullptr before it exists.
    static App *instance();

    bool notify(QObject *receiver, QEvent *event) override;

    // The handler of every exception no code caught. Records the message; a pattern exception
    // while a window is open only sets the flag Find Again reads; anything else is shown in the
    // unexpected-error box (once: one that arrives while the box is up is only recorded).
    // True: handled, the application goes on.
    virtual bool Event_UnhandledException(const RuntimeException &error);

    // Creates the settings object (M_AppState::gPrefs) and stores the running version in it.
    void OpenSettings();
    // Saves the settings; a failure is shown with the system's reason. True when saved (or when
    // there is nothing to save).
    bool SaveSettings();
    // Saves, then releases the settings object.
    void CloseSettings();

private:
    bool zShowingUnhandledException = false;
    std::unique_ptr<Pref_Pattwick> zPrefs;
};
