// The X server's keyboard indicator of a name ("Caps Lock"), asked through Xlib. Kept apart
// from Qt code: Xlib's headers define macros (None, KeyRelease, True) that clash with Qt's.
#pragma once

#include <optional>

namespace tarvex::ui {

// display is the Xlib Display Qt opened; nullopt when the server does not know the name.
[[nodiscard]] std::optional<bool> xkbIndicatorOn(void* display, const char* name);

}  // namespace tarvex::ui
