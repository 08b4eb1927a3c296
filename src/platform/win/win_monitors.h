#pragma once

#include <vector>

#include "platform/screen_types.h"

namespace tenvik::win {

// Every display monitor, placed on the virtual screen's grid (a monitor left
// of or above the primary one starts at 0, not at a negative coordinate).
std::vector<Monitor> list_monitors();

}  // namespace tenvik::win
