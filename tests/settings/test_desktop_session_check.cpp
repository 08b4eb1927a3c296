// ctest-labels: unit
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/config.h"
#include "settings/desktop_session_check.h"
#include "support/output_capture.h"
#include "support/scoped_environment.h"

namespace tenvik {
namespace {

TEST(DesktopSessionCheck, AWaylandSessionIsRefusedUnlessTheSettingAllowsIt) {
    struct Case {
        const char* name;
        std::optional<std::string> session_type;
        std::optional<std::string> wayland_display;
        Json allow_wayland;  // null: the key is absent
        bool refused;
    };
    const Case cases[] = {
        {"X11 session", "x11", std::nullopt, nullptr, false},
        {"no session variables", std::nullopt, std::nullopt, nullptr, false},
        {"session type wayland", "wayland", std::nullopt, nullptr, true},
        {"a Wayland display", "tty", "wayland-0", false, true},
        {"an empty Wayland display", "x11", "", nullptr, false},
        {"allowed", "wayland", "wayland-0", true, false},
        {"allowed only by true", "wayland", std::nullopt, "true", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::EnvironmentOverride session_type("XDG_SESSION_TYPE", c.session_type);
        testing::EnvironmentOverride wayland_display("WAYLAND_DISPLAY", c.wayland_display);
        EXECUTION_CONFIG = DEFAULT_CONFIG["execution_config"];
        EXECUTION_CONFIG.erase("allow_wayland");
        if (!c.allow_wayland.is_null()) EXECUTION_CONFIG["allow_wayland"] = c.allow_wayland;
        testing::CoutCapture output;
        std::optional<std::string> refusal = wayland_refusal();
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_NE(refusal->find("Wayland"), std::string::npos);
            EXPECT_NE(refusal->find("X11/Xorg"), std::string::npos);
            EXPECT_NE(refusal->find("\"allow_wayland\": true"), std::string::npos);
        }
        bool warned = output.text().starts_with("警告：当前是Wayland会话");
        EXPECT_EQ(warned, c.allow_wayland == Json(true));
    }
    EXECUTION_CONFIG = DEFAULT_CONFIG["execution_config"];
}

}  // namespace
}  // namespace tenvik
