#pragma once

#include <optional>
#include <string>
#include <utility>

#include "common/json.h"
#include "screen/pixel_size.h"

namespace tenvik {

// Captures the whole screen, or the one monitor `monitor` chooses (see
// capture_area), shrinks it (when optimising) so that its longer
// edge is at most max_png, and writes it. Returns (written, scale) where scale
// is screenshot pixels per screen pixel. Throws only when the directory cannot
// be created; other failures print their message, which also goes to
// `failure` when given, and return false. `sizes`, when given, receives the
// size of the screen and of the screenshot written.
std::pair<bool, double> capture_screen_and_save(const std::optional<std::string>& save_path = std::nullopt,
                                                bool optimize_for_speed = true, int max_png = 1280,
                                                std::string* failure = nullptr, CaptureSizes* sizes = nullptr,
                                                const Json& monitor = nullptr);

}  // namespace tenvik
