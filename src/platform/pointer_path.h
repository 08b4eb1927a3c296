#pragma once

#include <functional>

#include "platform/screen_types.h"

namespace tenvik {

// The pixel of a width x height screen nearest to (x, y): a point beyond the
// screen goes to its edge. Throws std::invalid_argument for a coordinate that
// is not a finite number.
ScreenPoint nearest_screen_pixel(double x, double y, int width, int height);

// Moves from `from` to `to` over the duration in straight-line steps a few
// milliseconds apart, handing each intermediate point to `place`; the last
// point is always `to`. A duration <= 0 is one step. A stop request ends the
// move between two steps with StopRequested.
void move_along_line(ScreenPoint from, ScreenPoint to, double duration_seconds,
                     const std::function<void(ScreenPoint)>& place);

// A drag's button: `press`, then `move`, then `release`, which also comes
// when the move fails (the failure goes on), so that no button stays held.
void hold_button_over(const std::function<void()>& press, const std::function<void()>& move,
                      const std::function<void()>& release);

}  // namespace tenvik
