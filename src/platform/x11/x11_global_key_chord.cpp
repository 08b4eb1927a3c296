/*
 * Takes a key chord for the whole desktop and runs a callback when it is pressed. The constructor
 * resolves the key, grabs it and creates a pipe, and only then starts a thread that waits on the X
 * connection and the pipe together. The callback runs on that thread. The destructor wakes the
 * thread through the pipe and joins it before touching the connection again, so the two threads
 * never use it at the same time.
 */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/x11/x11_global_key_chord.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_key_names.h"

namespace tenvik {

namespace {

// The modifier bit (Mod1 ... Mod5) that a key such as Num_Lock is mapped to; 0 when none.
unsigned modifier_mask_of(Display* display, KeySym keysym) {
    KeyCode code = XKeysymToKeycode(display, keysym);
    // Unused slots of the modifier map hold 0 too, so searching for a missing key would match an
    // empty slot.
    if (code == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            // The map is eight rows of max_keypermod keycodes, one row for each modifier bit. With
            // 4 keys a row, a match at index 17 is in row 4 and gives the mask 1 << 4 = 16, which
            // is Mod2.
            if (map->modifiermap[modifier * map->max_keypermod + i] == code) {
                mask = 1u << modifier;
                break;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// Passive grabs on the root window of an own connection, one for every
// combination of the lock modifiers, since X matches a grab's modifiers exactly.
class X11GlobalKeyChord final : public GlobalKeyChord {
public:
    X11GlobalKeyChord(const KeyChord& chord, std::function<void()> pressed) : pressed_(std::move(pressed)) {
        display_ = x11::open_display_or_throw();
        try {
            grab(chord);
            if (pipe(wake_pipe_.data()) != 0)
                throw std::runtime_error(std::string("无法创建管道: ") + std::strerror(errno));
        } catch (...) {
            // The destructor does not run when the constructor throws, so the connection is closed
            // here, which also ends the grabs made on it.
            XCloseDisplay(display_);
            throw;
        }
        // Started last, since watch() reads the connection, the keycode and the pipe that the
        // steps above set.
        thread_ = std::thread([this] { watch(); });
    }

    ~X11GlobalKeyChord() override {
        char byte = 0;
        // Nothing to do if it fails: the pipe is ours and empty, so it cannot.
        [[maybe_unused]] ssize_t written = write(wake_pipe_[1], &byte, 1);
        // watch() uses the connection and the pipe until it returns, so both are released only
        // after the join. A running callback is waited for as well, so it must not destroy this
        // object itself.
        thread_.join();
        close(wake_pipe_[0]);
        close(wake_pipe_[1]);
        XUngrabKey(display_, code_, AnyModifier, DefaultRootWindow(display_));
        XCloseDisplay(display_);
    }

private:
    void grab(const KeyChord& chord) {
        // The key pressing the chord's key name presses, on any layout.
        code_ = x11::key_for_key_name(x11::KeyboardMap(display_), chord.key_name).code;
        // Control and Shift have fixed bits, while Alt and Super sit on whichever bit the server's
        // modifier map gives them.
        unsigned modifiers = (chord.ctrl ? ControlMask : 0) | (chord.shift ? ShiftMask : 0) |
                             (chord.alt ? modifier_mask_of(display_, XK_Alt_L) : 0) |
                             (chord.super ? modifier_mask_of(display_, XK_Super_L) : 0);
        std::vector<unsigned> locks{LockMask};
        for (KeySym lock : {XK_Num_Lock, XK_Scroll_Lock}) {
            // A lock key without a modifier bit is left out, as a mask of 0 would only repeat the
            // same grabs.
            if (unsigned mask = modifier_mask_of(display_, lock)) locks.push_back(mask);
        }
        Window root = DefaultRootWindow(display_);
        x11::ErrorTrap trap(display_);
        // Each bit of combination switches one entry of locks on. With Caps Lock (2) and Num Lock
        // on Mod2 (16), the four rounds grab with the lock masks 0, 2, 16 and 18.
        for (unsigned combination = 0; combination < (1u << locks.size()); ++combination) {
            unsigned lock_mask = 0;
            for (std::size_t i = 0; i < locks.size(); ++i) {
                if (combination & (1u << i)) lock_mask |= locks[i];
            }
            XGrabKey(display_, code_, modifiers | lock_mask, root, False, GrabModeAsync, GrabModeAsync);
        }
        // XGrabKey returns no verdict; a refusal arrives later as an X error, which the trap
        // collects. Some combinations may have been granted by then, so all are given back before
        // the throw.
        if (trap.failed()) {
            XUngrabKey(display_, code_, AnyModifier, root);
            throw std::runtime_error("快捷键 " + chord.text + " 已被其他程序占用 (X错误 " +
                                     std::to_string(trap.error_code()) + ")");
        }
    }

    void watch() {
        std::array<pollfd, 2> fds{{{ConnectionNumber(display_), POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}}};
        while (true) {
            // Events already read into Xlib's queue do not make the socket readable, so the queue
            // is emptied before each poll. Otherwise a press could lie there until the next event.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                // The grab also delivers the key's release, which is passed over here.
                if (event.type == KeyPress && event.xkey.keycode == code_) pressed_();
            }
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
        }
    }

    std::function<void()> pressed_;
    Display* display_ = nullptr;
    KeyCode code_ = 0;
    std::array<int, 2> wake_pipe_{-1, -1};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<GlobalKeyChord> x11::take_x11_global_key_chord(const KeyChord& chord, std::function<void()> pressed) {
    return std::make_unique<X11GlobalKeyChord>(chord, std::move(pressed));
}

}  // namespace tenvik
