// ctest-labels: unit
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/desktop_sessions.h"
#include "support/environment_variable.h"
#include "support/output_capture.h"
#include "support/scoped_environment.h"
#include "ui/desktop_windows.h"

namespace tenvik {
namespace {

// The windows' system and what the log says about them, by desktop and by
// whether Xwayland is there (DISPLAY).
TEST(DesktopWindows, GnomeOnWaylandRunsTheWindowsThroughXwaylandWhereThereIsOne) {
    struct Case {
        const char* name;
        const DesktopSession& session;
        std::optional<std::string> display;
        std::optional<std::string> platform_set;  // QT_QPA_PLATFORM before
        std::optional<std::string> platform;      // after
        // Zero for the X11 and the other Wayland session, whatever DISPLAY holds. A GNOME Wayland
        // session gives one line, and a second when neither DISPLAY nor QT_QPA_PLATFORM is set.
        int lines;                                // logged
    };
    const Case cases[] = {
        {"X11", testing::kX11Session, ":0", std::nullopt, std::nullopt, 0},
        {"GNOME with Xwayland", testing::kGnomeWaylandSession, ":0", std::nullopt, "xcb", 1},
        {"GNOME without Xwayland", testing::kGnomeWaylandSession, std::nullopt, std::nullopt, "wayland", 2},
        {"GNOME, the user's own choice", testing::kGnomeWaylandSession, ":0", "wayland", "wayland", 1},
        {"another Wayland desktop, allowed", testing::kOtherWaylandSession, ":0", std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both overrides are made anew in each round and before the calls under test, so a
        // platform chosen for one row cannot decide the next.
        testing::EnvironmentOverride display("DISPLAY", c.display);
        testing::EnvironmentOverride platform("QT_QPA_PLATFORM", c.platform_set);
        // One capture spans both calls, so the count covers what they log together.
        testing::CoutCapture output;
        choose_window_system(c.session);
        announce_window_limits(c.session);
        // Compared as optionals: for the X11 row the variable has to stay unset, and an empty
        // value would not pass.
        EXPECT_EQ(testing::environment_variable("QT_QPA_PLATFORM"), c.platform);
        std::vector<std::string> lines = output.lines();
        // An assertion rather than an expectation, because lines[0] and lines[1] are read below
        // and a shorter log would be indexed past its end.
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << output.text();
        if (c.lines >= 1) {
            EXPECT_TRUE(lines[0].starts_with("这个桌面（GNOME（Wayland））不能让窗口不被截图")) << lines[0];
        }
        if (c.lines == 2) {
            EXPECT_NE(lines[1].find("不会躲开目标点"), std::string::npos) << lines[1];
        }
    }
}

}  // namespace
}  // namespace tenvik
