// A private X server for the tests that need a real one (Xvfb, on the first free display),
// and the X calls those tests make. Xlib stays in x_server.cpp: its macros clash with Qt's.
#pragma once

#include <string>

namespace tarvex::ui::testing {

// Starts Xvfb and points DISPLAY at it; false (with why) when it cannot be started.
[[nodiscard]] bool startXServer(std::string& why);
void stopXServer();

// Locks or unlocks Caps Lock (caps) or Num Lock on the server's core keyboard, as pressing
// the key would, and waits until the server has done it.
void setLock(void* display, bool caps, bool on);

}  // namespace tarvex::ui::testing
