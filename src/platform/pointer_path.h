#pragma once

#include <functional>

#include "platform/failsafe.h"

namespace tenvik {

// Moves from `from` to `to` over the duration in straight-line steps a few
// milliseconds apart, handing each intermediate point to `place`; the last
// point is always `to`. A duration <= 0 is one step.
void move_along_line(ScreenPoint from, ScreenPoint to, double duration_seconds,
                     const std::function<void(ScreenPoint)>& place);

}  // namespace tenvik
