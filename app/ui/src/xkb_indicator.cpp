/*
 * Reads one named keyboard indicator's state from the X server, or gives nullopt when the name or
 * the query fails.
 */
#include "xkb_indicator.h"

#include <X11/XKBlib.h>

namespace tarvex::ui {

std::optional<bool> xkbIndicatorOn(void* display, const char* name) {
    auto* x = static_cast<Display*>(display);
    // True asks for an existing atom only; an unknown name gives None.
    const Atom atom = XInternAtom(x, name, True);
    Bool on = False;
    if (atom == None || XkbGetNamedIndicator(x, atom, nullptr, &on, nullptr, nullptr) != True) {
        return std::nullopt;
    }
    return on == True;
}

}  // namespace tarvex::ui
