#pragma once

#include <functional>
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

// The same marking in two parts: the screenshot is read now, before the next
// capture can replace it, and the work returned draws and writes the copy and
// gives the result above, on whichever thread runs it. Only resolving the
// paths may throw, here.
std::function<bool()> prepare_marking(const Json& coordinates, const std::optional<std::string>& input_path,
                                      const std::optional<std::string>& output_path, int point_radius = 10,
                                      BgrColor point_color = {}, int thickness = -1);

}  // namespace tenvik
