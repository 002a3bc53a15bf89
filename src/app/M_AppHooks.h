#pragma once

// The hooks through which lower layers reach the application and the layers above them,
// installed in one place. The application installs them at start-up, once its settings exist,
// and removes them when it closes; the test main installs them too, so tests run with the
// program's dialogs.
//
// Installed here: the dialogs the editors open (find, paste special) and the limits a regular-
// expression Find takes from the settings. The shell adds its own here as it comes: the window
// list's close-all (Wnd_Basic::SetBasicWindowClosing), the preferences window
// (M_WebServices::SetPreferencesShower), the window-list hooks of Wnd_Main.
namespace M_AppHooks
{

void Install();
void Remove();

} // namespace M_AppHooks
