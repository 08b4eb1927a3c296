#include "agent/action_executor.h"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "agent/hotkey_keys.h"
#include "agent/run_desktop.h"
#include "agent/stop_key.h"
#include "common/log_print.h"
#include "common/paths.h"
#include "common/sleeper.h"
#include "common/stop_flag.h"
#include "common/text_form.h"
#include "platform/held_inputs.h"
#include "platform/os_name.h"
#include "screen/coordinate_mapping.h"
#include "screen/frame_cache.h"
#include "settings/config.h"

namespace tenvik {

namespace {

constexpr long long kCoordinateLimit = 100000;
constexpr double kPageLoadingWait = 3;
constexpr double kDragDurationFactor = 10;
constexpr int kScrollAmount = 500;

CoordinateCallback coordinate_callback;

// The size of the screenshot the model was sent; none when it cannot be read.
std::optional<PixelSize> screenshot_size() {
    std::string path = setting_text("screenshot_config", "input_path");
    // Checked first so that a missing file does not make OpenCV warn on the console.
    if (!path_exists(path)) return std::nullopt;
    std::optional<cv::Size> size = image_size(path);
    if (!size) return std::nullopt;
    return PixelSize{size->width, size->height};
}

// The text to type: a text as it is, a value that counts as empty (null,
// false, 0, an empty list or object) as nothing, any other value in its
// message rendering.
std::string text_to_type(const Json& type_information) {
    if (type_information.is_string()) return type_information.get<std::string>();
    bool empty = type_information.is_null() || (type_information.is_boolean() && !type_information.get<bool>()) ||
                 (type_information.is_number() && type_information.get<double>() == 0) ||
                 (type_information.is_structured() && type_information.empty());
    return empty ? "" : format_value(type_information);
}

std::string point_text(const Json& x, const Json& y) { return "(" + format_value(x) + ", " + format_value(y) + ")"; }

// Tells the listener a point; true when it returned normally.
bool notify_listener(const Json& x, const Json& y) {
    try {
        // The listener measures on the whole screen, also when the run sees one
        // monitor, and is told where the pointer will be.
        auto [screen_x, screen_y] = on_whole_screen(x.get<double>(), y.get<double>());
        coordinate_callback(screen_x, screen_y);
        return true;
    } catch (const std::exception& error) {
        log_print("调用坐标回调函数时出错: " + std::string(error.what()));
    } catch (...) {
        log_print("调用坐标回调函数时出错: 未知错误");
    }
    return false;
}

// Logs a message and appends it to the description.
void report(std::string& action_str, const std::string& message) {
    log_print(action_line(message));
    action_str += message + "\n";
}

// The facility for an operation that begins something new: none begins once a
// stop is requested. Releases of what a step pressed do not come through here.
DesktopAutomation& act() {
    throw_if_stop_requested();
    return run_desktop();
}

// A fixed wait; it ends early on a stop, and the step then goes no further.
void step_wait(double seconds) {
    sleep_seconds(seconds);
    throw_if_stop_requested();
}

// The modifier of the paste chord on the running system.
std::string paste_modifier() { return os_name() == "Darwin" ? "command" : "ctrl"; }

// Every key typing presses.
std::vector<std::string> typing_keys() { return {paste_modifier(), "v", "enter"}; }

void paste_and_send(const std::string& text, HeldInputs& held, std::string& action_str) {
    throw_if_stop_requested();
    set_clipboard_text_for_run(text);
    step_wait(0.1);
    if (os_name() == "Darwin") {
        step_wait(0.2);
        throw_if_stop_requested();
        held.key_down(paste_modifier());
        step_wait(0.1);
        act().press("v");
        step_wait(0.1);
        held.key_up(paste_modifier());
    } else {
        act().hotkey({paste_modifier(), "v"});
    }
    log_print(action_line("已粘贴: " + text));
    step_wait(0.5);
    act().press("enter");
    step_wait(0.5);
    log_print(action_line("已发送"));
    action_str += "已发送: " + text + "\n";
}

// Returns true when the action was one the vocabulary knows.
bool perform_point_action(const std::string& action, const std::string& at, HeldInputs& held,
                          std::string& action_str) {
    if (action == "click") {
        act().click();
        report(action_str, "已点击 " + at);
    } else if (action == "double_click") {
        act().double_click();
        report(action_str, "已双击 " + at);
    } else if (action == "long_press") {
        throw_if_stop_requested();
        held.mouse_down();
        report(action_str, "已长按 " + at);
    } else if (action == "right_click") {
        act().right_click();
        report(action_str, "已右键点击 " + at);
    } else if (action == "scroll_up") {
        act().scroll(kScrollAmount);
        report(action_str, "已向上滚动 " + at);
    } else if (action == "scroll_down") {
        act().scroll(-kScrollAmount);
        report(action_str, "已向下滚动 " + at);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void set_coordinate_callback(CoordinateCallback callback) { coordinate_callback = std::move(callback); }

Json validate_coordinate(const Json& coord) {
    if (!coord.is_number()) return coord;
    // NaN and the infinities name no point; limiting them would act at an edge.
    if (!std::isfinite(coord.get<double>()))
        throw std::invalid_argument("坐标格式无效: 坐标值不是有限的数字, 收到 " + to_text_form(coord));
    // The bounds come out as integers.
    if (coord.get<double>() >= static_cast<double>(kCoordinateLimit)) return kCoordinateLimit;
    if (coord.get<double>() <= static_cast<double>(-kCoordinateLimit)) return -kCoordinateLimit;
    return coord;
}

Json fix_coordinates(const Json& coords) {
    auto two_values = [](const Json& point, const char* what) {
        if (!point.is_array() || point.size() < 2)
            throw std::invalid_argument(std::string("坐标格式无效: ") + what + "需要至少两个值, 收到 " +
                                        to_text_form(point));
        return Json::array({validate_coordinate(point[0]), validate_coordinate(point[1])});
    };
    if (!coords.is_array() || coords.empty())
        throw std::invalid_argument("坐标格式无效: 需要坐标列表, 收到 " + to_text_form(coords));
    if (coords[0].is_array()) {
        if (coords.size() < 2)
            throw std::invalid_argument("坐标格式无效: 点对需要两个点, 收到 " + to_text_form(coords));
        return Json::array({two_values(coords[0], "起点"), two_values(coords[1], "终点")});
    }
    return two_values(coords, "");
}

ActionResult move_mouse_to_coordinates(const Json& coordinates, const Json& action, const Json& type_information,
                                       std::optional<double> duration, double scale,
                                       std::optional<PixelSize> screen_size) {
    throw_if_stop_requested();
    Json cleaned = fix_coordinates(coordinates);
    std::string action_name = action.is_string() ? action.get<std::string>() : "";
    double move_duration = duration.value_or(startup_values().move_duration);

    if (action_name == "page_loading") {
        std::string action_str;
        report(action_str, "检测到页面正在加载，暂停3秒...");
        step_wait(kPageLoadingWait);
        report(action_str, "暂停结束，继续操作");
        return {action_str, nullptr};
    }

    ScreenshotGeometry geometry{scale, screenshot_size(), screen_size};
    std::string text = text_to_type(type_information);

    if (action_name == "hotkey") {
        if (text.empty()) {
            log_print("热键操作但未提供快捷键信息");
            return {"", nullptr};
        }
        std::vector<std::string> names = hotkey_keys(text, os_name());
        std::string joined;
        for (const auto& name : names) joined += (joined.empty() ? "" : "+") + name;
        // Checked before the chord is logged as carried out.
        std::vector<std::string> keys = hotkey_chord(names, os_name());
        refuse_stop_key(keys);
        act().check_keys(keys);
        std::string message = "执行热键操作: " + joined;
        log_print(action_line(message));
        act().hotkey(keys);
        return {message + "\n", nullptr};
    }

    // Keys that cannot be pressed fail the step now, while the pointer, the
    // control window and the user's clipboard are as they were.
    if (!text.empty()) act().check_keys(typing_keys());

    std::string action_str;
    Json mapped_coordinates;
    // What the step holds down is let go however the step ends.
    HeldInputs held(run_desktop());
    CoordinateConvention convention = active_coordinate_convention();
    auto map_point = [&](const Json& point_x, const Json& point_y) {
        return map_model_point(point_x, point_y, convention, geometry);
    };
    if (action_name == "drag" && cleaned[0].is_array()) {
        auto [start_x, start_y] = map_point(cleaned[0][0], cleaned[0][1]);
        if (coordinate_callback) notify_listener(start_x, start_y);
        auto [end_x, end_y] = map_point(cleaned[1][0], cleaned[1][1]);
        if (coordinate_callback) notify_listener(end_x, end_y);
        act().move_to(start_x.get<double>(), start_y.get<double>(), move_duration);
        std::string start = point_text(start_x, start_y);
        report(action_str, "鼠标已移动到拖拽起点: " + start);
        act().drag_to(end_x.get<double>(), end_y.get<double>(), move_duration * kDragDurationFactor);
        report(action_str, "已完成拖拽操作: " + start + " -> " + point_text(end_x, end_y));
        mapped_coordinates = Json::array({Json::array({start_x, start_y}), Json::array({end_x, end_y})});
    } else {
        auto [x, y] = map_point(cleaned[0], cleaned[1]);
        std::string at = point_text(x, y);
        if (coordinate_callback && notify_listener(x, y)) log_print("已通知主窗口AI输出的坐标: " + at);
        act().move_to(x.get<double>(), y.get<double>(), move_duration);
        report(action_str, "鼠标已移动到坐标: " + at);
        mapped_coordinates = Json::array({x, y});
        if (!perform_point_action(action_name, at, held, action_str)) log_print("未知操作: " + format_value(action));
    }

    step_wait(0.2);
    if (!text.empty()) paste_and_send(text, held, action_str);
    // A long press holds the button through the wait and the typing; it is
    // let go here so that the return to the corner is no drag.
    if (action_name == "long_press") held.mouse_up();
    act().move_to(0, 0, move_duration);
    // Everything of the step has been done: a stop here only shortens the
    // settle, and the run loop ends the run at its next step.
    sleep_seconds(1.5);
    return {action_str, mapped_coordinates};
}

}  // namespace tenvik
