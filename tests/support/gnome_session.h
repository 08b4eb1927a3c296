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

// A headless GNOME desktop of its own while it lives: a private session bus,
// PipeWire and WirePlumber, and Mutter (`mutter --headless`) with a virtual
// primary monitor at the given scale, optionally a second one (scale 1) left
// of it, and its Xwayland. The test process's
// environment points at it: WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland,
// XDG_CURRENT_DESKTOP=GNOME, DISPLAY (the Xwayland) and what
// PrivateSessionBus sets; the previous values come back at the end.
// As `Shell::with_portal`, the compositor is the whole gnome-shell (no
// Xwayland, the overview left, no hot corner) with xdg-desktop-portal and its
// GNOME backend, whose dialogs the shell shows.
class GnomeSession {
public:
    using Size = MonitorSize;
    enum class Shell { mutter_only, with_portal };
    // Scales other than whole numbers turn on Mutter's fractional scaling.
    explicit GnomeSession(int width = 1920, int height = 1080, double scale = 1,
                          std::optional<Size> monitor_on_the_left = std::nullopt, Shell shell = Shell::mutter_only);
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    double scale() const { return scale_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The Xwayland's display, e.g. ":3" (none with the portal).
    const std::string& x_display() const { return x_display_; }
    // Mutter's own output so far, for failure messages.
    std::string log() const;
    // Ends PipeWire and WirePlumber, as when they crash: running screen casts
    // stop and new ones cannot start.
    void stop_pipewire();
    // The command line of a Wayland-native input window covering the primary
    // monitor (for InputProbe): it reports positions in that monitor's
    // physical pixels.
    std::vector<std::string> input_window() const;

private:
    void start_mutter();
    void start_shell();
    void start_portal();
    void apply_layout();
    void stop_all();

    int width_;
    int height_;
    double scale_;
    std::optional<Size> left_;
    Shell shell_;
    PrivateSessionBus bus_;
    std::vector<std::unique_ptr<EnvironmentOverride>> environment_;
    std::vector<pid_t> processes_;  // in the order started
    std::vector<pid_t> pipewire_;   // PipeWire and WirePlumber among them
    std::string x_display_;
};

}  // namespace tenvik::testing
