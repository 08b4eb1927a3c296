#pragma once

#include <string>
#include <vector>

#include "platform/desktop_automation.h"

namespace tenvik {

// Presses keys and the left button through the facility and remembers what is
// held. Whatever is still held when the guard goes out of scope is released,
// newest first, however the scope is left: a failure, a fail-safe or a stop in
// the middle of a step must not leave the user's mouse or keyboard held down.
class HeldInputs {
public:
    explicit HeldInputs(DesktopAutomation& facility) : facility_(facility) {}
    ~HeldInputs();
    HeldInputs(const HeldInputs&) = delete;
    HeldInputs& operator=(const HeldInputs&) = delete;

    void mouse_down();
    void mouse_up();
    void key_down(const std::string& key);
    void key_up(const std::string& key);

private:
    // A key name, or the left button.
    struct Input {
        bool is_button;
        std::string key;
        bool operator==(const Input&) const = default;
    };

    void release(const Input& input);
    void forget(const Input& input);

    DesktopAutomation& facility_;
    std::vector<Input> held_;
};

}  // namespace tenvik
