#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/input_probe.h"
#include "support/monitor_size.h"
#include "support/wayland_desktop_checks.h"

namespace tenvik::testing {

// A headless Wayland desktop of the test's own (GnomeSession, SwaySession)
// with the input window on its 1920 x 1080 main monitor, and the facility
// under test driving it.
template <typename Session, typename Facility>
class WaylandDesktopFixture : public ::testing::Test {
protected:
    // Optionally a second monitor (scale 1) left of the main one.
    void start(double scale, std::optional<MonitorSize> monitor_on_the_left = std::nullopt) {
        session_ = std::make_unique<Session>(1920, 1080, scale, monitor_on_the_left);
        probe_ = std::make_unique<InputProbe>(session_->input_window());
    }

    void TearDown() override {
        // What the facility keeps open for a run belongs to this desktop.
        facility_.end_of_run();
        probe_.reset();
        session_.reset();
    }

    std::string click_at(int x, int y) { return testing::click_at(facility_, *probe_, x, y); }

    std::unique_ptr<Session> session_;
    std::unique_ptr<InputProbe> probe_;
    Facility facility_;
};

}  // namespace tenvik::testing
