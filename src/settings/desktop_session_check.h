#pragma once

#include <optional>
#include <string>

#include "platform/desktop_session.h"

namespace tenvik {

// Why this program must not run on this desktop, with what to do instead:
// on a Wayland desktop it has no backends for, X11 capture and input reach
// only X11 programs, so the model would be shown a wrong or black screen and
// the clicks would miss. nullopt elsewhere, or when the start-up settings
// allow it (execution_config.allow_wayland true), which logs a warning
// instead.
std::optional<std::string> wayland_refusal(const DesktopSession& session = desktop_session());

}  // namespace tenvik
