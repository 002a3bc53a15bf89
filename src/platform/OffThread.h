#pragma once

#include <functional>

// Work in proportion to the size of a file (parsing, decoding) runs on a thread of its own while
// the calling thread's event loop goes on, so the window stays usable; the call returns when the
// work is done, as a synchronous call does (a local event loop, as the network calls wait).
namespace OffThread
{

// Runs work on a new thread and waits for it in a local event loop. An exception the work
// throws is raised again here. Anything may happen meanwhile, the caller's window may close:
// callers check what they hold (a QPointer) after the call.
void Run(const std::function<void()> &work);

} // namespace OffThread
