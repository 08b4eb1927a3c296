#pragma once

#include <string>
#include <vector>

#include "platform/linux/evdev_keys.h"

namespace tenvik::evdev {

// A pointer button or a key, by its evdev code, pressed or let go.
struct InputEvent {
    enum class Kind { button, key } kind;
    unsigned code;
    bool pressed;
    bool operator==(const InputEvent&) const = default;
};

// A button's click, `count` times over.
std::vector<InputEvent> clicks(unsigned button, int count);

// The named key going down or up; a shifted one ("!") holds Shift around it.
std::vector<InputEvent> key_events(const std::string& key, bool down);

// A chord: every name is resolved before the first key goes down, so that an
// unknown name leaves no key held (std::invalid_argument naming it); the keys
// go down in order and up in reverse.
std::vector<InputEvent> chord_events(const std::vector<std::string>& keys);

// Where a desktop takes the events: a remote-desktop session, the virtual
// devices of a wlroots compositor.
class EventSink {
public:
    virtual ~EventSink() = default;

    // Sends the events in a row, without waiting between them, and returns
    // once the desktop has taken them all: a press and its release arrive
    // together, since an application repeats a key held a moment too long.
    virtual void send(const std::vector<InputEvent>& events) = 0;
    // Wheel notches; positive scrolls down, as the kernel counts them.
    virtual void scroll(int notches) = 0;
};

}  // namespace tenvik::evdev
