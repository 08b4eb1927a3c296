/*
 * Throws when the pointer sits exactly on a corner pixel, unless the program's own last move put
 * it there.
 */
#include "platform/failsafe.h"

#include <stdexcept>
#include <string>

namespace tenvik {

void check_failsafe(ScreenPoint pointer, int width, int height, std::optional<ScreenPoint> own) {
    // At 1920 x 1080 the corners combine x 0 or 1919 with y 0 or 1079; an empty `own` equals no
    // point.
    bool in_corner = (pointer.x == 0 || pointer.x == width - 1) && (pointer.y == 0 || pointer.y == height - 1);
    if (!in_corner || pointer == own) return;
    throw std::runtime_error("fail-safe: 鼠标位于屏幕角落 (" + std::to_string(pointer.x) + ", " +
                             std::to_string(pointer.y) + ")，操作已中止；将鼠标移离角落或关闭failsafe后再试");
}

}  // namespace tenvik
