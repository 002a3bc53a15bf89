#pragma once

// What the window manager does that the windows ask about.
namespace M_Windows
{

// Whether the desktop is composed. Qt always composes its windows here, so this is a constant:
// the main window hides its background canvas.
bool CompositionEnabled();

} // namespace M_Windows
