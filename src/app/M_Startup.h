#pragma once

#include <QStringList>
#include <memory>

class App;

// The way from the process's start to the event loop and back out.
namespace M_Startup
{

// The whole run: the file types, the application object with its menu bar, its menu handlers and
// its connections to the layers below, then the event loop, which begins with Launch. A failure
// before the loop is reported and ends the program with code 1. When the program already runs
// for this user and display, the documents go to it instead and this start ends with code 0
// (SingleInstance; the application says whether it takes them now, HandOverAnswer). Starts still
// waiting for an answer when the loop has ended go on on their own.
int Main(int &argc, char **argv);

// A file-size limit (ulimit -f) kills a process by default when a write passes it, and every
// window's unsaved work with it. Ignored, the write fails with EFBIG and the writer reports it.
void IgnoreFileSizeSignal();
// The document and export file types, before anything offers them.
void RegisterFileTypes();
// The application object, its menu bar, and the layers below connected to it.
std::unique_ptr<App> CreateApp(int &argc, char **argv);
void RegisterAppMenuHandlers(App &app);

// What runs once the event loop has started: the application's Open, then, once it has returned
// (any message it showed answered), a new window when no documents were given, or each document
// queued for opening (relative paths against the working folder). An Open that failed leaves the
// application unopened: the error has been shown, and the event loop ends with code 1 rather than
// leave a program without windows running.
void Launch(App &app, const QStringList &documents);

} // namespace M_Startup
