#pragma once

#include <optional>
#include <utility>

#include "common/json.h"
#include "screen/coordinate_convention.h"

namespace tenvik {

// What a step's capture made: the factor it shrank by and, when known, the
// size of the screenshot file and of the screen it was taken from.
struct ScreenshotGeometry {
    double scale = 1.0;  // screenshot pixels per screen pixel
    std::optional<PixelSize> screenshot;
    std::optional<PixelSize> screen;
};

// A model's point in screen pixels. The convention takes it to screenshot
// pixels (without a screenshot size the values are taken as screenshot
// pixels); each axis then goes to the screen by its own ratio of screen to
// screenshot size where the two ratios differ (a shrunk side rounded to whole
// pixels), and by the scale where they agree or the screen size is unknown.
// Inputs are limited to -100000 ... 100000; each result is a real, or the
// integer 0 or 100000 when it reaches a bound. Throws for a non-number (NaN
// included) or a scale of 0.
std::pair<Json, Json> map_model_point(const Json& x, const Json& y, const CoordinateConvention& convention,
                                      const ScreenshotGeometry& geometry);

// A normalised point (thousandths of the screenshot) in screen pixels by the scale.
std::pair<Json, Json> map_coordinates(const Json& x, const Json& y, double scale = 1.0,
                                      std::optional<int> img_width = std::nullopt,
                                      std::optional<int> img_height = std::nullopt);

// A screen point back in screenshot pixels, truncated: the inverse of the
// second half of map_model_point, where the marked copy shows it.
std::pair<long long, long long> screen_to_screenshot_pixels(double x, double y, const ScreenshotGeometry& geometry);

}  // namespace tenvik
