#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/json.h"
#include "screen/pixel_size.h"

namespace tenvik {

// The one listener told each mapped target point (pixels of the whole
// screen, whatever part of it the run captures), on the
// run's thread, before the pointer moves there.
using CoordinateCallback = std::function<void(double x, double y)>;

// Replaces the listener; an empty function removes it.
void set_coordinate_callback(CoordinateCallback callback);

// A number limited to -100000 ... 100000; anything else unchanged. Throws for
// NaN and the infinities.
Json validate_coordinate(const Json& coord);

// A new point [x, y] or point pair [[x1, y1], [x2, y2]] cut to two values per
// point, each validated. Throws when there are too few points or values, or a
// value is not finite.
Json fix_coordinates(const Json& coords);

struct ActionResult {
    std::string action_str;  // description lines, each ending in "\n"
    Json mapped_coordinates;  // [x, y], [[x1, y1], [x2, y2]], or null
};

// Carries out one step reply's action. duration defaults to the pointer
// duration fixed at start-up. The point is read in the coordinate convention
// of the active settings; screen_size, the size of the screen the screenshot
// was shrunk from, makes each axis map by its own ratio. Failures other than the listener's are
// exceptions. Once should_exit is set no new pointer, keyboard or clipboard
// operation begins, and a wait or move under way ends early: the step then
// throws StopRequested.
// In a dry run (run_desktop.h) nothing reaches the desktop and the logged
// action lines are marked "（演练）"; a hotkey that would press the run's
// stop key is refused (stop_key.h). Keys the step would press (the hotkey's,
// typing's ctrl+v and Enter) that are no keys or that the keyboard cannot
// press fail it before it acts.
ActionResult move_mouse_to_coordinates(const Json& coordinates, const Json& action, const Json& type_information,
                                       std::optional<double> duration = std::nullopt, double scale = 1.0,
                                       std::optional<PixelSize> screen_size = std::nullopt);

}  // namespace tenvik
