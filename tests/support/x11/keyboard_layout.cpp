/*
 * Switches the X keyboard layout by running setxkbmap, which env finds through PATH, and turns a
 * non-zero exit status into an exception.
 */
#include "support/keyboard_layout.h"

#include <stdexcept>

#include "support/child_process.h"

namespace tenvik::testing {

void set_keyboard_layout(const std::string& layout) {
    CommandResult result = run_command({"/usr/bin/env", "setxkbmap", "-layout", layout});
    if (result.exit_code != 0)
        throw std::runtime_error("setxkbmap -layout " + layout + " failed with status " +
                                 std::to_string(result.exit_code));
}

}  // namespace tenvik::testing
