/*
 * Works out the points and timing of pointer moves and keeps a drag's press and release paired.
 * Sending the input is left to the caller's callbacks, so the code here depends on no window
 * system.
 */
#include "platform/pointer_path.h"

#include "common/stop_flag.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tenvik {

namespace {

constexpr double kStepSeconds = 0.01;

int to_pixel(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

ScreenPoint nearest_screen_pixel(double x, double y, int width, int height) {
    if (!std::isfinite(x) || !std::isfinite(y)) throw std::invalid_argument("鼠标目标坐标不是有限的数字");
    // On a 1920 pixel wide screen, x = 2500 becomes 1919. The inner max keeps the upper bound at 0
    // or more for an empty screen, as std::clamp needs.
    return {to_pixel(std::clamp(x, 0.0, std::max(0, width - 1) * 1.0)),
            to_pixel(std::clamp(y, 0.0, std::max(0, height - 1) * 1.0))};
}

void move_along_line(ScreenPoint from, ScreenPoint to, double duration_seconds,
                     const std::function<void(ScreenPoint)>& place) {
    // 0.025 seconds gives ceil(2.5) = 3 steps, each pause lasting about 8.3 milliseconds.
    int steps = duration_seconds > 0 ? std::max(1, static_cast<int>(std::ceil(duration_seconds / kStepSeconds))) : 1;
    double step_pause = duration_seconds / steps;
    for (int step = 1; step <= steps; ++step) {
        double fraction = static_cast<double>(step) / steps;
        place({to_pixel(from.x + (to.x - from.x) * fraction), to_pixel(from.y + (to.y - from.y) * fraction)});
        // A slow move gives way to a stop request between its steps.
        if (step < steps && should_exit.wait_for(step_pause)) throw StopRequested();
    }
}

void hold_button_over(const std::function<void()>& press, const std::function<void()>& move,
                      const std::function<void()>& release) {
    press();
    try {
        move();
    } catch (...) {
        release();
        throw;
    }
    release();
}

}  // namespace tenvik
