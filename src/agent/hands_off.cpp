#include "agent/hands_off.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "agent/console_pause.h"
#include "agent/run_desktop.h"
#include "agent/run_safety.h"
#include "common/log_print.h"

namespace tenvik {

namespace {

std::mutex handler_mutex;
PauseHandler pause_handler;

PauseHandler current_handler() {
    std::lock_guard lock(handler_mutex);
    return pause_handler ? pause_handler : PauseHandler(continue_at_console);
}

std::string point_text(ScreenPoint point) {
    return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

}  // namespace

void set_pause_handler(PauseHandler handler) {
    std::lock_guard lock(handler_mutex);
    pause_handler = std::move(handler);
}

namespace {

// A dry run never acts, so there is nothing to keep the user's hands from;
// a desktop that hides the user's pointer gives nothing to watch (the run's
// start says so).
bool watching_pointer() {
    return run_safety().hands_off && !run_safety().dry_run && run_desktop().sees_user_pointer();
}

}  // namespace

void note_hands_off_reference() {
    if (watching_pointer()) note_pointer_at_screenshot();
}

bool pause_if_user_moved_pointer() {
    if (!watching_pointer()) return false;
    std::optional<ScreenPoint> left = hands_off_reference();
    if (!left) return false;
    ScreenPoint now = run_desktop().pointer_position();
    if (std::abs(now.x - left->x) <= kHandsOffTolerance && std::abs(now.y - left->y) <= kHandsOffTolerance)
        return false;
    log_print("检测到用户移动了鼠标（从 " + point_text(*left) + " 到 " + point_text(now) +
              "），运行已暂停，本步的操作不执行");
    current_handler()();
    // The pointer is the user's now; the next step's screenshot is the next reference.
    forget_hands_off_reference();
    log_print("继续运行，重新截图");
    return true;
}

}  // namespace tenvik
