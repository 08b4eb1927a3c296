#include "agent/run_desktop.h"

#include <algorithm>

#include "agent/run_safety.h"
#include "common/sleeper.h"
#include "common/stop_flag.h"
#include "platform/clipboard.h"
#include "platform/own_windows.h"

namespace tenvik {

namespace {

// Read and written on the run's own thread only. The hands-off reference is kept on the
// whole screen, so that a run whose area changes between steps still
// compares like with like.
std::optional<ScreenPoint> pointer_left;
std::optional<ScreenRect> run_area;

ScreenPoint in_area(ScreenPoint point) {
    ScreenPoint origin = run_area_origin();
    return {point.x - origin.x, point.y - origin.y};
}

bool dry() { return run_safety().dry_run; }

// How long a press waits for the program's own window to step out of the way
// of its point (the window moves on the GUI thread, the window manager after it).
constexpr int kClearancePolls = 250;
constexpr double kClearancePollSeconds = 0.02;

std::string point_text(ScreenPoint point) {
    return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

// A press at the point (whole-screen pixels) never lands on the program's own
// windows: it waits for them to step aside, and fails the step when they cannot.
void keep_off_own_windows(ScreenPoint point) {
    for (int poll = 0; own_windows().window_at(point); ++poll) {
        if (poll == kClearancePolls) {
            throw std::runtime_error("拒绝在 " + point_text(point) +
                                     " 操作：那里是Tenvik自己的窗口，窗口无法让开（屏幕太小），为免操作到Tenvik本身，本步失败");
        }
        sleep_seconds(kClearancePollSeconds);
        throw_if_stop_requested();
    }
}

// Keys go where the keyboard focus is: never into the program's own windows.
void keep_keys_out_of_own_windows() {
    if (own_windows().has_keyboard_focus()) {
        throw std::runtime_error("拒绝执行按键操作：键盘焦点在Tenvik自己的窗口上，按键会进入Tenvik而不是目标程序，本步失败");
    }
}

// Looks the system's facility up at every call, so that a stand-in installed
// by a test is the one used.
class RunDesktop final : public DesktopAutomation {
public:
    RgbImage screenshot() override { return desktop_automation().screenshot(); }
    std::vector<Monitor> monitors() override { return desktop_automation().monitors(); }
    ScreenPoint pointer_position() override { return in_area(desktop_automation().pointer_position()); }
    bool sees_user_pointer() override { return desktop_automation().sees_user_pointer(); }

    void move_to(double x, double y, double duration_seconds) override {
        if (dry()) return;
        auto [screen_x, screen_y] = on_whole_screen(x, y);
        desktop_automation().move_to(screen_x, screen_y, duration_seconds);
        note_pointer();
    }
    void click() override {
        if (dry()) return;
        keep_off_own_windows(desktop_automation().pointer_position());
        desktop_automation().click();
    }
    void double_click() override {
        if (dry()) return;
        keep_off_own_windows(desktop_automation().pointer_position());
        desktop_automation().double_click();
    }
    void right_click() override {
        if (dry()) return;
        keep_off_own_windows(desktop_automation().pointer_position());
        desktop_automation().right_click();
    }
    void mouse_down() override {
        if (dry()) return;
        keep_off_own_windows(desktop_automation().pointer_position());
        desktop_automation().mouse_down();
    }
    void mouse_up() override {
        if (!dry()) desktop_automation().mouse_up();
    }
    void scroll(int amount) override {
        if (dry()) return;
        keep_off_own_windows(desktop_automation().pointer_position());
        desktop_automation().scroll(amount);
    }
    void drag_to(double x, double y, double duration_seconds) override {
        if (dry()) return;
        auto [end_x, end_y] = on_whole_screen(x, y);
        keep_off_own_windows(desktop_automation().pointer_position());
        keep_off_own_windows({static_cast<int>(end_x), static_cast<int>(end_y)});
        desktop_automation().drag_to(end_x, end_y, duration_seconds);
        note_pointer();
    }
    void key_down(const std::string& key) override {
        if (dry()) return;
        keep_keys_out_of_own_windows();
        desktop_automation().key_down(key);
    }
    void key_up(const std::string& key) override {
        if (!dry()) desktop_automation().key_up(key);
    }
    void press(const std::string& key) override {
        if (dry()) return;
        keep_keys_out_of_own_windows();
        desktop_automation().press(key);
    }
    void hotkey(const std::vector<std::string>& keys) override {
        if (dry()) return;
        keep_keys_out_of_own_windows();
        desktop_automation().hotkey(keys);
    }
    // Asks only, so a dry run fails where the real one would.
    void check_keys(const std::vector<std::string>& keys) override { desktop_automation().check_keys(keys); }
    void set_failsafe(bool enabled) override { desktop_automation().set_failsafe(enabled); }
    void end_of_run() override { desktop_automation().end_of_run(); }

private:
    // Read back rather than taken from the target: the system keeps the
    // pointer on the screen.
    static void note_pointer() { pointer_left = desktop_automation().pointer_position(); }
};

}  // namespace

DesktopAutomation& run_desktop() {
    static RunDesktop facility;
    return facility;
}

void set_clipboard_text_for_run(const std::string& text) {
    if (!dry()) clipboard().set_text(text);
}

void set_run_area(std::optional<ScreenRect> area) { run_area = area; }

ScreenPoint run_area_origin() { return run_area ? ScreenPoint{run_area->left, run_area->top} : ScreenPoint{}; }

std::pair<double, double> on_whole_screen(double x, double y) {
    if (!run_area) return {x, y};
    // The last pixel of the area is its edge.
    double right = run_area->width - 1;
    double bottom = run_area->height - 1;
    return {run_area->left + std::clamp(x, 0.0, std::max(right, 0.0)),
            run_area->top + std::clamp(y, 0.0, std::max(bottom, 0.0))};
}

std::optional<ScreenPoint> hands_off_reference() {
    if (!pointer_left) return std::nullopt;
    return in_area(*pointer_left);
}

void note_pointer_at_screenshot() {
    if (!pointer_left) pointer_left = desktop_automation().pointer_position();
}

void forget_hands_off_reference() { pointer_left.reset(); }

std::string action_line(const std::string& message) { return dry() ? "（演练）" + message : message; }

}  // namespace tenvik
