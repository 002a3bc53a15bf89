#pragma once

class QPalette;

namespace Appearance {

// True when the application shows a dark appearance: the palette's window colour is dark.
bool isDarkMode();
bool isDarkPalette(const QPalette &palette);

} // namespace Appearance
