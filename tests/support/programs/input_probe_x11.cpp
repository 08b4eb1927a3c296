// A test window covering the whole screen that prints what it receives, one
// line each, on standard output: "press <button> <x> <y>", "release <button>
// <x> <y>" (screen pixels, also where a window manager framed the window), "wheel up" / "wheel down", "key <keysym> <modifier mask>",
// "keyup <keysym>", "pasted <text>", "enter <text field>". Like a real
// application it asks the CLIPBOARD owner for UTF8_STRING on ctrl+v and types
// printable keys into its one-line text field. Like browsers and other
// applications that match shortcuts by the key's place, it takes ctrl with
// the key where US keyboards have v for ctrl+v on layouts without Latin letters.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Whole lines, whatever bytes a pasted text holds.
void emit(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The key at the place of the US v (XKB name AB04); 0 when the keymap names none.
KeyCode key_at_us_v(Display* display) {
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (!keyboard) return 0;
    KeyCode found = 0;
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && found == 0; ++code) {
            if (std::strncmp(keyboard->names->keys[code].name, "AB04", XkbKeyNameLength) == 0)
                found = static_cast<KeyCode>(code);
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

// Waits up to two seconds for the owner's answer, leaving other events queued.
bool wait_for_selection(Display* display, Window window, XEvent& notify) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &notify)) return true;
        pollfd source{ConnectionNumber(display), POLLIN, 0};
        poll(&source, 1, 20);
    }
    return false;
}

std::string paste(Display* display, Window window, Time time) {
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom property = XInternAtom(display, "INPUT_PROBE_PASTE", False);
    XConvertSelection(display, clipboard, utf8, property, window, time);
    XEvent notify;
    if (!wait_for_selection(display, window, notify) || notify.xselection.property == None) return "";
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                       &remaining, &data);
    std::string text = data ? std::string(reinterpret_cast<char*>(data), count) : "";
    if (data) XFree(data);
    return text;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        emit("error no display");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                                        DisplayHeight(display, screen), 0, BlackPixel(display, screen),
                                        WhitePixel(display, screen));
    XSelectInput(display, window,
                 ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    KeyCode v_place = key_at_us_v(display);
    emit("ready");

    std::string field;
    while (true) {
        XNextEvent(display, &event);
        if (event.type == ButtonPress) {
            unsigned button = event.xbutton.button;
            if (button == 4 || button == 5) {
                emit(button == 4 ? "wheel up" : "wheel down");
            } else {
                emit("press " + std::to_string(button) + " " + std::to_string(event.xbutton.x_root) + " " +
                     std::to_string(event.xbutton.y_root));
            }
        } else if (event.type == ButtonRelease && event.xbutton.button < 4) {
            emit("release " + std::to_string(event.xbutton.button) + " " + std::to_string(event.xbutton.x_root) + " " +
                 std::to_string(event.xbutton.y_root));
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            char typed[32] = {};
            KeySym keysym;
            int length = XLookupString(&event.xkey, typed, sizeof typed - 1, &keysym, nullptr);
            const char* name = XKeysymToString(keysym);
            std::string key_name = name ? name : "unknown";
            if (event.type == KeyRelease) {
                emit("keyup " + key_name);
                continue;
            }
            emit("key " + key_name + " " + std::to_string(event.xkey.state));
            bool control = event.xkey.state & ControlMask;
            if (control && (keysym == XK_v || keysym == XK_V || (event.xkey.keycode == v_place && keysym > 0xff))) {
                std::string text = paste(display, window, event.xkey.time);
                field += text;
                emit("pasted " + text);
            } else if (keysym == XK_Return) {
                emit("enter " + field);
            } else if (!control && length == 1 && typed[0] >= 0x20) {
                field += typed[0];
            }
        }
    }
}
