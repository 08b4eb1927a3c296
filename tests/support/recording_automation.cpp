/*
 * Turns desktop operations into text lines in a shared record, and throws where a test asked for a
 * failure. Operations go through one private helper, which writes the line first and then decides
 * on the failure. Moves and drags also update a remembered pointer position, while questions about
 * monitors, pointer or keys are answered from what the test set and leave no line.
 */
#include "support/recording_automation.h"

#include <cmath>
#include <stdexcept>

#include "common/number_format.h"

namespace tenvik::testing {

// The failing operation is matched by bare name, whatever its arguments, and goes on failing at
// each later call. As the line is added first, a failed attempt still shows in the record.
void RecordingAutomation::record(const std::string& operation, const std::string& arguments) {
    record_->add(operation + "(" + arguments + ")");
    if (operation == failing_operation_) throw std::runtime_error(operation + " failed");
}

RgbImage uniform_screenshot(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    // Three bytes per pixel: 1920 by 1080 gives 6220800. Widening the first factor makes the whole
    // product std::size_t.
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 90);
    return image;
}

RgbImage RecordingAutomation::screenshot() {
    record("screenshot", "");
    if (!image_) throw std::runtime_error("no screenshot image");
    return *image_;
}

std::vector<Monitor> RecordingAutomation::monitors() {
    if (monitors_) return *monitors_;
    int width = image_ ? image_->width : 1920;
    int height = image_ ? image_->height : 1080;
    return {{{0, 0, width, height}, true}};
}

ScreenPoint RecordingAutomation::pointer_position() { return pointer_; }

void RecordingAutomation::move_to(double x, double y, double duration_seconds) {
    record("move_to", format_real(x) + ", " + format_real(y) + ", " + format_real(duration_seconds));
    // Reached only when the record did not throw, so a failed move leaves the pointer where it
    // was. The line keeps the exact numbers while the position is rounded, halves away from zero:
    // 960.5 becomes 961.
    pointer_ = {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}
void RecordingAutomation::click() { record("click", ""); }
void RecordingAutomation::double_click() { record("double_click", ""); }
void RecordingAutomation::right_click() { record("right_click", ""); }
void RecordingAutomation::mouse_down() { record("mouse_down", ""); }
void RecordingAutomation::mouse_up() { record("mouse_up", ""); }
void RecordingAutomation::scroll(int amount) { record("scroll", std::to_string(amount)); }
void RecordingAutomation::drag_to(double x, double y, double duration_seconds) {
    record("drag_to", format_real(x) + ", " + format_real(y) + ", " + format_real(duration_seconds));
    pointer_ = {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}
void RecordingAutomation::key_down(const std::string& key) { record("key_down", key); }
void RecordingAutomation::key_up(const std::string& key) { record("key_up", key); }
void RecordingAutomation::press(const std::string& key) { record("press", key); }
void RecordingAutomation::hotkey(const std::vector<std::string>& keys) {
    std::string joined;
    for (const auto& key : keys) joined += (joined.empty() ? "" : ", ") + key;
    record("hotkey", joined);
}
// Only this check knows the unpressable key; press, key_down and hotkey record it like another.
void RecordingAutomation::check_keys(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        if (key == unpressable_key_) throw std::runtime_error("按键不在当前键盘映射中: " + key);
    }
}
void RecordingAutomation::set_failsafe(bool enabled) { record("set_failsafe", enabled ? "true" : "false"); }

}  // namespace tenvik::testing
