#pragma once

#include <optional>
#include <string>

#include "platform/screen_types.h"

namespace tenvik {

// A process that owns a window, as far as the system lets us see it.
struct WindowOwner {
    unsigned long process_id = 0;
    std::string program;  // the executable's file name, "" when unknown
    bool elevated = false;
};

// What Windows tells about privileges. It drops input into windows of more
// privileged (elevated) processes when the sender is not elevated, and
// SendInput still reports success, so the agent must ask before it acts.
class PrivilegeQueries {
public:
    virtual ~PrivilegeQueries() = default;
    virtual bool agent_elevated() = 0;
    // nullopt: no window there, or its process cannot be asked.
    virtual std::optional<WindowOwner> owner_of_window_at(ScreenPoint point) = 0;
    virtual std::optional<WindowOwner> owner_of_foreground_window() = 0;
};

// Throws std::runtime_error saying why and what to do when input meant for
// the window at `point` (nullopt: keys, for the foreground window) would be
// dropped; returns otherwise.
void refuse_input_the_system_would_drop(PrivilegeQueries& queries, std::optional<ScreenPoint> point);

}  // namespace tenvik
