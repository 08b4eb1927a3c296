#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_automation.h"
#include "platform/linux/evdev_events.h"

namespace tenvik::evdev {

// The buttons, wheel and keys of a facility whose desktop takes the kernel's
// input events (a remote-desktop session, the virtual devices of a wlroots
// compositor), written once: each family says where its events go.
class EvdevDesktopAutomation : public DesktopAutomation {
public:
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
    // A key code names a place on the keyboard: every key has one, and only
    // a name that is no key fails.
    void check_keys(const std::vector<std::string>& keys) override;

protected:
    // Where the events of a new action go, once the family's checks before
    // acting (the fail-safe) have passed.
    virtual std::shared_ptr<EventSink> sink_to_act() = 0;
    // Where the events that let go of a button or key go: never refused, so
    // that nothing stays held.
    virtual std::shared_ptr<EventSink> sink_to_let_go() = 0;
};

}  // namespace tenvik::evdev
