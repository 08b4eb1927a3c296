#include <atomic>
#include <optional>

#include "platform/desktop_automation.h"
#include "platform/failsafe.h"
#include "platform/pointer_path.h"
#include "platform/win/win_input.h"
#include "platform/win/win_monitors.h"
#include "platform/win/win_privilege_queries.h"
#include "platform/win/win_screen_capture.h"
#include "platform/win/win_virtual_screen.h"

namespace tenvik {

namespace {

// The facility on Windows: GDI screenshots of the virtual screen, input
// through SendInput.
class WinDesktopAutomation final : public DesktopAutomation {
public:
    RgbImage screenshot() override { return win::capture_virtual_screen(); }
    std::vector<Monitor> monitors() override { return win::list_monitors(); }
    ScreenPoint pointer_position() override { return win::pointer_position(); }

    void move_to(double x, double y, double duration_seconds) override {
        guard();
        move(x, y, duration_seconds);
    }
    void click() override { clicks(win::MouseButton::Left, 1); }
    void double_click() override { clicks(win::MouseButton::Left, 2); }
    void right_click() override { clicks(win::MouseButton::Right, 1); }
    void mouse_down() override {
        guard();
        refuse_input_the_system_would_drop(*privileges_, button_point());
        win::send_button(win::MouseButton::Left, true, button_point());
    }
    // Releases are never refused: a held button or key must always come up.
    void mouse_up() override { win::send_button(win::MouseButton::Left, false, button_point()); }
    void scroll(int amount) override {
        guard();
        refuse_input_the_system_would_drop(*privileges_, win::pointer_position());
        win::send_wheel(amount);
    }
    // The move skips move_to's check: mouse_down has just made it.
    void drag_to(double x, double y, double duration_seconds) override {
        hold_button_over([&] { mouse_down(); }, [&] { move(x, y, duration_seconds); }, [&] { mouse_up(); });
    }

    void key_down(const std::string& key) override {
        guard();
        refuse_input_the_system_would_drop(*privileges_, std::nullopt);
        win::send_keys(win::key_codes_for_name(key), true);
    }
    void key_up(const std::string& key) override {
        std::vector<win::KeyCode> codes = win::key_codes_for_name(key);
        win::send_keys({codes.rbegin(), codes.rend()}, false);
    }
    void press(const std::string& key) override { hotkey({key}); }
    void hotkey(const std::vector<std::string>& keys) override {
        guard();
        refuse_input_the_system_would_drop(*privileges_, std::nullopt);
        // Every name is resolved before the first key goes down, so that an
        // unknown name leaves no key held.
        std::vector<win::KeyCode> codes = codes_of(keys);
        win::send_keys(codes, true);
        win::send_keys({codes.rbegin(), codes.rend()}, false);
    }
    void check_keys(const std::vector<std::string>& keys) override { codes_of(keys); }

    void set_failsafe(bool enabled) override { failsafe_ = enabled; }

private:
    static std::vector<win::KeyCode> codes_of(const std::vector<std::string>& keys) {
        std::vector<win::KeyCode> codes;
        for (const auto& key : keys) {
            std::vector<win::KeyCode> key_codes = win::key_codes_for_name(key);
            codes.insert(codes.end(), key_codes.begin(), key_codes.end());
        }
        return codes;
    }

    void guard() {
        if (!failsafe_) return;
        win::VirtualScreen screen = win::virtual_screen();
        check_failsafe(win::pointer_position(), screen.width, screen.height, own_pointer_position_);
    }

    void move(double x, double y, double duration_seconds) {
        win::VirtualScreen screen = win::virtual_screen();
        ScreenPoint target = nearest_screen_pixel(x, y, screen.width, screen.height);
        move_along_line(win::pointer_position(), target, duration_seconds, [this](ScreenPoint point) {
            win::place_pointer(point);
            last_placed_ = point;
        });
        // The system keeps the pointer on the screen; remember where it really is.
        own_pointer_position_ = win::pointer_position();
    }

    // Buttons act where our last move put the pointer (a stopped move: where it
    // got to); before any move of ours, where the pointer is.
    ScreenPoint button_point() const { return last_placed_ ? *last_placed_ : win::pointer_position(); }

    void clicks(win::MouseButton button, int count) {
        guard();
        refuse_input_the_system_would_drop(*privileges_, button_point());
        win::send_clicks(button, count, button_point());
    }

    std::atomic<bool> failsafe_{false};
    std::optional<ScreenPoint> own_pointer_position_;
    std::optional<ScreenPoint> last_placed_;
    std::shared_ptr<PrivilegeQueries> privileges_ = win::make_native_privilege_queries();
};

}  // namespace

std::shared_ptr<DesktopAutomation> make_native_desktop_automation() {
    return std::make_shared<WinDesktopAutomation>();
}

}  // namespace tenvik
