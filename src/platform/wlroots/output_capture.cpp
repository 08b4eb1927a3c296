/*
 * Builds the two capture errors and leaves the throw to the caller; the display number in the text
 * is the index plus one.
 */
#include "platform/wlroots/output_capture.h"

namespace tenvik::wlroots {

std::runtime_error capture_unanswered() {
    return std::runtime_error("Wayland合成器在5秒内没有送来截屏画面：请确认桌面仍在运行，然后重新开始运行");
}

std::runtime_error no_picture(std::size_t output, const std::string& why) {
    return std::runtime_error("Wayland合成器没有给出第" + std::to_string(output + 1) + "个显示器的画面（" + why +
                              "）：请确认显示器仍然开着，然后重新开始运行");
}

}  // namespace tenvik::wlroots
