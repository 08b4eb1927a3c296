#pragma once

#include <optional>

namespace tenvik {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The fail-safe: throws when the pointer rests in a corner of a width x height
// screen that the program's own last move (`own`) did not put it in, which is
// how a user stops a run by hand.
void check_failsafe(ScreenPoint pointer, int width, int height, std::optional<ScreenPoint> own);

}  // namespace tenvik
