/*
 * Builds the argument list that runs the input window's Python script, with scale and left edge as
 * text.
 */
#include "support/wayland_input_window.h"

#include <sstream>

#include "support/tree_paths.h"

namespace tenvik::testing {

std::vector<std::string> wayland_input_window(double scale, int left) {
    // A stream writes 1.5 as "1.5", where std::to_string would give "1.500000".
    std::ostringstream scale_text;
    scale_text << scale;
    return {"/usr/bin/python3", source_tree_file("tests/support/programs/wayland_input_window.py"), scale_text.str(),
            std::to_string(left), "0"};
}

}  // namespace tenvik::testing
