// Process set-up the browser engine needs before QApplication exists.
#pragma once

namespace tarvex::ui {

// Turns the browser sandbox off when running as root (the engine refuses to start otherwise)
// and, when headless is true and no display is named, selects the offscreen platform.
// Variables the user already set are left alone.
void prepareWebEngineEnvironment(bool headless);

// True when a display server is named (DISPLAY or WAYLAND_DISPLAY) or a platform is forced.
[[nodiscard]] bool hasDisplay();

// Registers the report URL scheme; must run before QApplication is constructed.
void registerReportScheme();

}  // namespace tarvex::ui
