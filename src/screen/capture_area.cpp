/*
 * Turns the monitor setting into a rectangle of the desktop and cuts that rectangle out of a
 * screenshot. capture_area takes the setting's value, asks the desktop for its monitors when one
 * has to be chosen, and numbers them through numbered_monitors; the same numbering feeds the list
 * in its error texts. crop_to_area is independent of the setting and checks its rectangle against
 * the image before copying.
 */
#include "screen/capture_area.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "settings/config.h"

namespace tenvik {

namespace {

// The monitor's number from the setting; nullopt when the value is no number from 1.
std::optional<long long> monitor_number(const Json& monitor) {
    std::optional<long long> number;
    if (monitor.is_number_integer()) {
        number = monitor.get<long long>();
    } else if (monitor.is_string()) {
        const std::string& text = monitor.get_ref<const std::string&>();
        // Nine digits at most keep std::stoll from overflowing. A sign, a space or a decimal point
        // makes the text no number, while "02" reads as 2.
        bool digits = !text.empty() && text.size() <= 9 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) number = std::stoll(text);
    }
    // Zero and negative integers end up here and are refused like any other unusable value.
    if (number && *number >= 1) return number;
    return std::nullopt;
}

}  // namespace

std::string area_text(const ScreenRect& area) {
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "，位于 (" + std::to_string(area.left) +
           ", " + std::to_string(area.top) + ")";
}

// A missing member becomes null, which capture_area reads as the whole desktop.
Json monitor_setting() {
    auto member = SCREENSHOT_CONFIG.find("monitor");
    return member == SCREENSHOT_CONFIG.end() ? Json() : *member;
}

std::vector<Monitor> numbered_monitors(std::vector<Monitor> monitors) {
    // Stable, so monitors with the same left and top edges, such as mirrored ones, keep the order
    // in which the system reported them.
    std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) {
        return a.area.left != b.area.left ? a.area.left < b.area.left : a.area.top < b.area.top;
    });
    return monitors;
}

// Numbers come from the position in the vector, so the caller must pass monitors already ordered
// by numbered_monitors, or the text names numbers that capture_area would resolve differently.
std::string monitors_description(const std::vector<Monitor>& numbered) {
    std::string text;
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        if (i > 0) text += "；";
        text += std::to_string(i + 1) + ": " + area_text(numbered[i].area);
        if (numbered[i].primary) text += "，主显示器";
    }
    return text;
}

std::optional<ScreenRect> capture_area(const Json& monitor, DesktopAutomation& desktop) {
    // Returns before the desktop is asked, so the whole-desktop setting works even where no
    // monitors are reported.
    if (monitor.is_null() || monitor == "all") return std::nullopt;
    std::vector<Monitor> reported = desktop.monitors();
    if (reported.empty()) throw std::runtime_error("系统没有报告任何显示器");
    // The sorted list is a copy: "primary" still needs the reported order for its fallback to the
    // first monitor.
    std::vector<Monitor> monitors = numbered_monitors(reported);
    std::string listed = "。本机的显示器: " + monitors_description(monitors);
    if (monitor == "primary") {
        // A system that marks none primary: the first it reported stands in.
        auto marked = std::find_if(reported.begin(), reported.end(), [](const Monitor& m) { return m.primary; });
        return marked != reported.end() ? marked->area : reported.front().area;
    }
    std::optional<long long> number = monitor_number(monitor);
    if (!number) {
        throw std::runtime_error("screenshot_config 的 monitor 设置无效: " + monitor.dump() +
                                 "（可用 \"all\"、\"primary\" 或显示器编号 1 到 " +
                                 std::to_string(monitors.size()) + "）" + listed);
    }
    if (*number > static_cast<long long>(monitors.size())) {
        throw std::runtime_error("没有编号为 " + std::to_string(*number) + " 的显示器" + listed);
    }
    // Numbers start at 1, so number 2 is index 1; the checks above keep the index inside the
    // vector.
    return monitors[static_cast<std::size_t>(*number - 1)].area;
}

RgbImage crop_to_area(const RgbImage& screenshot, const ScreenRect& area) {
    // The area is measured from the screenshot's top left corner. Comparing with width minus width
    // avoids overflowing an int sum: in a 3200 pixel wide screenshot, an area 1920 wide may start
    // at 1280 at most. The buffer may be longer than needed, but not shorter.
    if (area.left < 0 || area.top < 0 || area.width <= 0 || area.height <= 0 ||
        area.left > screenshot.width - area.width || area.top > screenshot.height - area.height ||
        screenshot.pixels.size() < static_cast<std::size_t>(screenshot.width) * screenshot.height * 3) {
        throw std::runtime_error("显示器区域 " + area_text(area) + " 不在屏幕截图 " + std::to_string(screenshot.width) +
                                 "x" + std::to_string(screenshot.height) + " 之内");
    }
    RgbImage part;
    part.width = area.width;
    part.height = area.height;
    part.pixels.resize(static_cast<std::size_t>(area.width) * area.height * 3);
    std::size_t row_bytes = static_cast<std::size_t>(area.width) * 3;
    for (int row = 0; row < area.height; ++row) {
        // Rows are packed at 3 bytes per pixel. With left 1280 and top 0 in a screenshot 3200
        // wide, row 1 starts at (3200 + 1280) * 3 = 13440.
        std::size_t from = (static_cast<std::size_t>(area.top + row) * screenshot.width + area.left) * 3;
        std::memcpy(part.pixels.data() + row * row_bytes, screenshot.pixels.data() + from, row_bytes);
    }
    return part;
}

}  // namespace tenvik
