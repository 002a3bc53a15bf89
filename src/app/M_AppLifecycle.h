#pragma once

// The work done once when the application opens and once when it closes.
namespace M_AppLifecycle
{

// Run by the application's Open, before it counts as opened: the settings (with the running
// version stored), the two insert menus, the post-start-up timer, quitting after the last window
// (at once when it closes, and every second when none is visible), the templates folder, the
// menus enabled once, then the menu-update timer. An exception skips the steps after it.
void Startup();
// Run by the application's Close: the settings saved and released, the temporary items deleted,
// the open queue stopped (documents still queued are not opened).
void Shutdown();

} // namespace M_AppLifecycle
