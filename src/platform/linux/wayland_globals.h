#pragma once

#include <string>
#include <vector>

namespace tenvik {

// The interfaces the compositor of WAYLAND_DISPLAY announces to its clients
// ("zwlr_screencopy_manager_v1", ...). Throws with a clear text when there is
// no compositor to reach.
std::vector<std::string> wayland_global_interfaces();

}  // namespace tenvik
