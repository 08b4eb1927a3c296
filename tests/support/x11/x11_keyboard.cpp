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
    for (const std::string& name : key_names) {
        KeyCode code = XKeysymToKeycode(display, x11::keysym_for_key_name(name));
        if (code == 0) {
            XCloseDisplay(display);
            throw std::runtime_error("no key for " + name);
        }
        codes.push_back(code);
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace tenvik::testing
