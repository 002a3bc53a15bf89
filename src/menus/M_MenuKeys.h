#pragma once

// The modifier keys that change what menu items say and do: Shift turns Reload Source into
// Detach Source, Alt makes Copy Pattern As copy the pattern without its comments.
namespace M_MenuKeys
{

// Whether the key is held down now, as the application's key and mouse events last showed it
// (the platform is asked again whenever the application becomes active).
bool ShiftKey();
bool AltKey();

// From now on, the menus are brought up to date whenever Shift or Alt goes down or up (seen in
// any key event of the application), so a caption never shows, and a command never reads, a
// state of those keys that has passed. Idempotent.
void WatchModifierKeys();

} // namespace M_MenuKeys
