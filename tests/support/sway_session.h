#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/monitor_size.h"
#include "support/private_session_bus.h"
#include "support/scoped_environment.h"

namespace tenvik::testing {

// A headless sway (wlroots) desktop of its own while it lives, started as an
// unprivileged user (sway refuses root), with a CPU renderer and no input
// devices, beside a private session bus without any desktop services. Its
// main output has the given mode and scale; optionally a second output
// (scale 1) lies left of it. The test process's environment points at it:
// WAYLAND_DISPLAY, SWAYSOCK, XDG_SESSION_TYPE=wayland,
// XDG_CURRENT_DESKTOP=sway, no DISPLAY, and what PrivateSessionBus sets; the
// previous values come back at the end.
class SwaySession {
public:
    using Size = MonitorSize;
    explicit SwaySession(int width = 1920, int height = 1080, double scale = 1,
                         std::optional<Size> output_on_the_left = std::nullopt);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    double scale() const { return scale_; }
    // Sway's own output so far, for failure messages.
    std::string log() const;
    // Runs swaymsg with the arguments; its output, or throws when it fails.
    std::string swaymsg(const std::vector<std::string>& arguments) const;
    // The command line of a Wayland-native input window covering the main
    // output (for InputProbe): it reports positions in its physical pixels.
    std::vector<std::string> input_window() const;

private:
    void start_sway();

    int width_;
    int height_;
    double scale_;
    std::optional<Size> left_;
    PrivateSessionBus bus_;
    std::vector<std::unique_ptr<EnvironmentOverride>> environment_;
    pid_t sway_ = -1;
};

}  // namespace tenvik::testing
