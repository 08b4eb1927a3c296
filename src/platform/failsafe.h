#pragma once

#include <optional>

#include "platform/screen_types.h"

namespace tenvik {

// The fail-safe: throws when the pointer rests in a corner of a width x height
// screen that the program's own last move (`own`) did not put it in, which is
// how a user stops a run by hand.
void check_failsafe(ScreenPoint pointer, int width, int height, std::optional<ScreenPoint> own);

}  // namespace tenvik
