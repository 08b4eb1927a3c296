#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <memory>

#include "platform/desktop_automation.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen_capture.h"

namespace tenvik::x11 {

// The facility on X11: screenshots of the root window, input through XTest.
// The display connection is opened on first use, so that a program without a
// display can still start and report the failure when it captures or acts.
class X11DesktopAutomation : public DesktopAutomation {
public:
    X11DesktopAutomation();
    ~X11DesktopAutomation() override;

    RgbImage screenshot() override;
    std::vector<Monitor> monitors() override;
    ScreenPoint pointer_position() override;

    void move_to(double x, double y, double duration_seconds) override;
    void click() override;
    void double_click() override;
    void right_click() override;
    void mouse_down() override;
    void mouse_up() override;
    void scroll(int amount) override;
    void drag_to(double x, double y, double duration_seconds) override;

    void key_down(const std::string& key) override;
    void key_up(const std::string& key) override;
    void press(const std::string& key) override;
    void hotkey(const std::vector<std::string>& keys) override;
    void check_keys(const std::vector<std::string>& keys) override;

    void set_failsafe(bool enabled) override;

private:
    Display* display();
    X11Input& unchecked_input();
    // The input, after the fail-safe check when it is switched on.
    X11Input& input();

    Display* display_ = nullptr;
    std::unique_ptr<ScreenCapture> capture_;
    std::unique_ptr<X11Input> input_;
    std::atomic<bool> failsafe_{false};
};

}  // namespace tenvik::x11
