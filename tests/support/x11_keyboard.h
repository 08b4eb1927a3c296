#pragma once

#include <string>
#include <vector>

namespace tenvik::testing {

// Presses the keys (X keysym names such as "Control_L" or "F12") one after
// the other on the current DISPLAY, from a connection of the test's own as
// the user would, then lets them go in reverse order.
void press_keys_as_user(const std::vector<std::string>& keysym_names);

}  // namespace tenvik::testing
