#pragma once

#include <functional>

class QObject;

// Work in proportion to the size of a file (parsing, decoding) runs on a thread of its own while
// the calling thread's event loop goes on, so the window stays usable; the call returns when the
// work is done, as a synchronous call does (a local event loop, as the network calls wait).
namespace OffThread
{

// Runs work on a new thread and waits for it in a local event loop, which serves the user's input
// as well: the windows answer while a file of any size is read. An exception the work throws is
// raised again here. When the owner (a widget; may be null) is closed or destroyed meanwhile, the
// work's thread is asked to stop (QThread::isInterruptionRequested), and the call returns once the
// work has ended. Anything may happen meanwhile: callers check what they hold (a QPointer) after
// the call.
void Run(const std::function<void()> &work, QObject *owner = nullptr);
// Whether a Run for the owner is under way.
bool IsRunningFor(const QObject *owner);

// For tests: runs on the work's thread before each work (empty: nothing).
void SetBeforeWorkForTests(std::function<void()> hook);

} // namespace OffThread
