#pragma once

#include <memory>
#include <optional>

#include "platform/linux/evdev_desktop_automation.h"
#include "platform/wlroots/wlroots_session.h"

namespace tenvik::wlroots {

// The facility on the desktop of a wlroots compositor (sway, Hyprland,
// river, labwc ...): screenshots through the compositor's capture protocol,
// one picture per output placed on the whole-desktop grid of physical
// pixels; the pointer and keys through a virtual pointer and keyboard of the
// program's own (the keyboard with a US keymap, so that every key has its
// place). One Wayland connection serves a run: opened on first use,
// closed by end_of_run.
//
// wlroots tells no client where the pointer is: the position is where this
// facility last put it, and the fail-safe, which needs the user's own
// pointer, cannot work here.
class WlrootsDesktopAutomation : public evdev::EvdevDesktopAutomation {
public:
    RgbImage screenshot() override;
    std::vector<Monitor> monitors() override;
    // Where this facility last put the pointer; (0, 0) before its first move.
    ScreenPoint pointer_position() override;
    bool sees_user_pointer() override { return false; }

    void move_to(double x, double y, double duration_seconds) override;

    // Nothing to switch: the corner a user pushes the pointer into is never
    // seen here.
    void set_failsafe(bool enabled) override;
    void end_of_run() override;

protected:
    // The program's own virtual devices, with no fail-safe before them.
    std::shared_ptr<evdev::EventSink> sink_to_act() override { return session(); }
    std::shared_ptr<evdev::EventSink> sink_to_let_go() override { return session(); }

private:
    std::shared_ptr<WlrootsSession> session();

    std::shared_ptr<WlrootsSession> session_;
    // Kept across runs: the compositor leaves the pointer where it was.
    std::optional<ScreenPoint> pointer_;
};

}  // namespace tenvik::wlroots
