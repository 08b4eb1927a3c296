#pragma once

#include <optional>
#include <string>

namespace tenvik {

// A Wayland session (XDG_SESSION_TYPE=wayland, or WAYLAND_DISPLAY set): X11
// capture and input reach only X11 programs there, so the model would be
// shown a wrong or black screen and the clicks would miss.
bool is_wayland_session();

// Why this program must not run in this session, with what to do instead;
// nullopt outside Wayland, or when the start-up settings allow it
// (execution_config.allow_wayland true), which logs a warning instead.
std::optional<std::string> wayland_refusal();

}  // namespace tenvik
