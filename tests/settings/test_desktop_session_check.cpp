// ctest-labels: unit
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/config.h"
#include "settings/desktop_session_check.h"
#include "support/desktop_sessions.h"
#include "support/output_capture.h"

namespace tenvik {
namespace {

// Only a desktop without backends of its own is refused, naming it and the
// supported ones, unless the setting allows it.
TEST(DesktopSessionCheck, AWaylandDesktopWithoutBackendsIsRefusedUnlessTheSettingAllowsIt) {
    struct Case {
        const char* name;
        // A reference is enough, since the sessions are named constants that outlive the table.
        const DesktopSession& session;
        Json allow_wayland;  // null: the key is absent
        bool refused;
    };
    // Only the JSON value true lifts the refusal: false, an absent key and the text "true" all
    // leave it in place. The two GNOME rows show that this desktop passes without the setting.
    const Case cases[] = {
        {"X11", testing::kX11Session, nullptr, false},
        {"GNOME on Wayland", testing::kGnomeWaylandSession, nullptr, false},
        {"GNOME on Wayland, setting false", testing::kGnomeWaylandSession, false, false},
        {"another Wayland desktop", testing::kOtherWaylandSession, nullptr, true},
        {"another Wayland desktop, setting false", testing::kOtherWaylandSession, false, true},
        {"allowed", testing::kOtherWaylandSession, true, false},
        {"allowed only by true", testing::kOtherWaylandSession, "true", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXECUTION_CONFIG = DEFAULT_CONFIG["execution_config"];
        // Removed first, so that the null rows test an absent key whatever the defaults contain.
        EXECUTION_CONFIG.erase("allow_wayland");
        if (!c.allow_wayland.is_null()) EXECUTION_CONFIG["allow_wayland"] = c.allow_wayland;
        testing::CoutCapture output;
        std::optional<std::string> refusal = wayland_refusal(c.session);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_TRUE(refusal->starts_with("当前是Wayland桌面会话（KDE（Wayland））")) << *refusal;
            EXPECT_NE(refusal->find("只支持GNOME"), std::string::npos);
            EXPECT_NE(refusal->find("X11/Xorg"), std::string::npos);
            EXPECT_NE(refusal->find("\"allow_wayland\": true"), std::string::npos);
        }
        // An allowed session still gets a warning. Comparing with Json(true) leaves out the text
        // "true", which is refused without one.
        bool warned = output.text().starts_with("警告：当前是Wayland会话（KDE（Wayland））");
        EXPECT_EQ(warned, c.allow_wayland == Json(true));
    }
    // The section is shared by the whole process and still holds the last row's value here.
    EXECUTION_CONFIG = DEFAULT_CONFIG["execution_config"];
}

}  // namespace
}  // namespace tenvik
