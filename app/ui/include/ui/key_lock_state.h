// Caps, Num and Scroll Lock as the keyboard LEDs show them (Linux /sys/class/leds); Qt has no
// portable query. A lock whose LED is not found reads as off.
#pragma once

namespace tarvex::ui {

enum class LockKey { Caps, Num, Scroll };

[[nodiscard]] bool lockKeyOn(LockKey key);

}  // namespace tarvex::ui
