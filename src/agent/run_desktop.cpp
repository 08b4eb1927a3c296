#include "agent/run_desktop.h"

#include "agent/run_safety.h"
#include "platform/clipboard.h"

namespace tenvik {

namespace {

// Read and written on the run's own thread only. The pointer is kept on the
// whole screen, so that a run whose area changes between steps still
// compares like with like.
std::optional<ScreenPoint> pointer_left;
ScreenPoint area_origin;

ScreenPoint in_area(ScreenPoint point) { return {point.x - area_origin.x, point.y - area_origin.y}; }

bool dry() { return run_safety().dry_run; }

// Looks the system's facility up at every call, so that a stand-in installed
// by a test is the one used.
class RunDesktop final : public DesktopAutomation {
public:
    RgbImage screenshot() override { return desktop_automation().screenshot(); }
    std::vector<Monitor> monitors() override { return desktop_automation().monitors(); }
    ScreenPoint pointer_position() override { return in_area(desktop_automation().pointer_position()); }

    void move_to(double x, double y, double duration_seconds) override {
        if (dry()) return;
        desktop_automation().move_to(x + area_origin.x, y + area_origin.y, duration_seconds);
        note_pointer();
    }
    void click() override {
        if (!dry()) desktop_automation().click();
    }
    void double_click() override {
        if (!dry()) desktop_automation().double_click();
    }
    void right_click() override {
        if (!dry()) desktop_automation().right_click();
    }
    void mouse_down() override {
        if (!dry()) desktop_automation().mouse_down();
    }
    void mouse_up() override {
        if (!dry()) desktop_automation().mouse_up();
    }
    void scroll(int amount) override {
        if (!dry()) desktop_automation().scroll(amount);
    }
    void drag_to(double x, double y, double duration_seconds) override {
        if (dry()) return;
        desktop_automation().drag_to(x + area_origin.x, y + area_origin.y, duration_seconds);
        note_pointer();
    }
    void key_down(const std::string& key) override {
        if (!dry()) desktop_automation().key_down(key);
    }
    void key_up(const std::string& key) override {
        if (!dry()) desktop_automation().key_up(key);
    }
    void press(const std::string& key) override {
        if (!dry()) desktop_automation().press(key);
    }
    void hotkey(const std::vector<std::string>& keys) override {
        if (!dry()) desktop_automation().hotkey(keys);
    }
    // Asks only, so a dry run fails where the real one would.
    void check_keys(const std::vector<std::string>& keys) override { desktop_automation().check_keys(keys); }
    void set_failsafe(bool enabled) override { desktop_automation().set_failsafe(enabled); }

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

void set_run_area_origin(ScreenPoint origin) { area_origin = origin; }

ScreenPoint run_area_origin() { return area_origin; }

std::optional<ScreenPoint> pointer_left_by_run() {
    if (!pointer_left) return std::nullopt;
    return in_area(*pointer_left);
}

void forget_pointer_left_by_run() { pointer_left.reset(); }

std::string action_line(const std::string& message) { return dry() ? "（演练）" + message : message; }

}  // namespace tenvik
