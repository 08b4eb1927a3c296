#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/desktop_automation.h"

namespace tenvik {

// What a step captures and acts on, from the screenshot section's `monitor`
// setting: absent, null or "all" for the whole desktop (nullopt), "primary"
// for the primary monitor, or a monitor's number from 1 (a number or its
// digits as text). The facility is asked for its monitors only when one is
// chosen. Any other value, or a number no monitor has, throws a
// std::runtime_error whose Chinese text lists the monitors.
std::optional<ScreenRect> capture_area(const Json& monitor, DesktopAutomation& desktop);

// The screenshot section's `monitor` setting as it stands; null when absent.
Json monitor_setting();

// The monitors in the order of their numbers: from left to right, and at the
// same left edge from top to bottom, so that the leftmost is number 1.
std::vector<Monitor> numbered_monitors(std::vector<Monitor> monitors);

// "1: 1280x1024，位于 (0, 56)；2: 1920x1080，位于 (1280, 0)，主显示器" for
// numbered monitors.
std::string monitors_description(const std::vector<Monitor>& numbered);

// "1920x1080，位于 (1280, 0)".
std::string area_text(const ScreenRect& area);

// The part of the screenshot the area covers. Throws when the area does not
// lie within it.
RgbImage crop_to_area(const RgbImage& screenshot, const ScreenRect& area);

}  // namespace tenvik
