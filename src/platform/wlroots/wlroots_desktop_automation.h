#pragma once

#include <memory>
#include <optional>

#include "platform/desktop_automation.h"
#include "platform/wlroots/wlroots_session.h"

namespace tenvik::wlroots {

// The facility on the desktop of a wlroots compositor (sway, Hyprland,
// river, labwc ...): screenshots through the compositor's capture protocol,
// one picture per output placed on the whole-desktop grid of physical
// pixels; the pointer and keys through a virtual pointer and keyboard of the
// program's own. One Wayland connection serves a run: opened on first use,
// closed by end_of_run.
//
// wlroots tells no client where the pointer is: the position is where this
// facility last put it, and the fail-safe, which needs the user's own
// pointer, cannot work here.
class WlrootsDesktopAutomation : public DesktopAutomation {
public:
    RgbImage screenshot() override;
    std::vector<Monitor> monitors() override;
    // Where this facility last put the pointer; (0, 0) before its first move.
    ScreenPoint pointer_position() override;
    bool sees_user_pointer() override { return false; }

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
    // The keyboard is the program's own, with a US keymap: every key has its
    // place, and only a name that is no key fails.
    void check_keys(const std::vector<std::string>& keys) override;

    // Nothing to switch: the corner a user pushes the pointer into is never
    // seen here.
    void set_failsafe(bool enabled) override;
    void end_of_run() override;

private:
    WlrootsSession& session();

    std::unique_ptr<WlrootsSession> session_;
    // Kept across runs: the compositor leaves the pointer where it was.
    std::optional<ScreenPoint> pointer_;
};

}  // namespace tenvik::wlroots
