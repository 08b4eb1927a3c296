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

}  // namespace tenvik::evdev
