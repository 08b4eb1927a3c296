/*
 * Presses the named keys together as one chord through the XTest extension. The names are resolved
 * to key codes before the first press, so a lookup that throws leaves no key held down.
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

#include "platform/x11/x11_key_names.h"
#include "support/user_hands.h"

namespace tenvik::testing {

void press_keys_as_user(const std::vector<std::string>& key_names) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("cannot open the display");
    std::vector<KeyCode> codes;
    try {
        x11::KeyboardMap map(display);
        for (const std::string& name : key_names) codes.push_back(x11::key_for_key_name(map, name).code);
    } catch (...) {
        XCloseDisplay(display);
        throw;
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Released in reverse, as a hand does: Control, C go down and C, Control come up.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace tenvik::testing
