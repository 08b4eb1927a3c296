#pragma once

#include <optional>
#include <utility>

#include "common/json.h"

namespace tenvik {

// A normalised point (thousandths of the screenshot) in screen pixels. x and y
// must be numbers; each result is a real, or the integer 0 or 100000 when it
// reaches a bound. Throws for a non-number (NaN included) or a scale of 0.
std::pair<Json, Json> map_coordinates(const Json& x, const Json& y, double scale = 1.0,
                                      std::optional<int> img_width = std::nullopt,
                                      std::optional<int> img_height = std::nullopt);

}  // namespace tenvik
