#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace tenvik {

struct BgrColor {
    int blue = 0;
    int green = 0;
    int red = 255;
};

// Draws each target point (screenshot pixels) with its label on a copy of the
// screenshot and writes it. False, silently, when nothing could be marked or written.
bool mark_coordinate_on_image(const Json& coordinates, const std::optional<std::string>& input_path = std::nullopt,
                              const std::optional<std::string>& output_path = std::nullopt, int point_radius = 10,
                              BgrColor point_color = {}, int thickness = -1);

}  // namespace tenvik
