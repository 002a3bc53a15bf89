#pragma once

// The thread that runs the application's event loop. Caches that are not locked are only ever
// used from it; they assert so with Q_ASSERT(GuiThread::IsCurrent()).
namespace GuiThread
{

// True on the application's thread, and always while no application object exists (fuzz
// targets and tools that never make one run everything on one thread).
bool IsCurrent();

} // namespace GuiThread
