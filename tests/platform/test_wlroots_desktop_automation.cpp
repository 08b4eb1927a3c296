// ctest-labels: wlroots
//
// The wlroots backends against a headless sway of the test's own, with a
// Wayland-native window that records what it receives and paints every
// logical pixel in a colour telling its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/portal/portal_clipboard.h"
#include "platform/wlroots/wlroots_clipboard.h"
#include "platform/wlroots/wlroots_desktop_automation.h"
#include "support/child_process.h"
#include "support/environment_variable.h"
#include "support/input_probe.h"
#include "support/input_window_picture.h"
#include "support/scoped_environment.h"
#include "support/sway_session.h"
#include "support/wayland_desktop_checks.h"
#include "support/wayland_desktop_fixture.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

using testing::pixel;
using testing::press_line;
using testing::text;
using testing::window_colour;
using wlroots::WlrootsDesktopAutomation;

class SwayDesktop : public testing::WaylandDesktopFixture<testing::SwaySession, WlrootsDesktopAutomation> {};

class SwayDesktopAtScale : public SwayDesktop, public ::testing::WithParamInterface<double> {};

// The screenshot is in physical pixels at every scale, fractional ones too,
// and shows the window's own pixels; a click lands on the very physical
// pixel it was sent to, though the pointer takes logical places.
TEST_P(SwayDesktopAtScale, TheScreenIsSeenAndClickedInPhysicalPixels) {
    const double scale = GetParam();
    start(scale);
    EXPECT_EQ(facility_.monitors(), (std::vector<Monitor>{{{0, 0, 1920, 1080}, false}}));
    testing::expect_screen_seen_and_clicked_in_physical_pixels(facility_, *probe_, scale);
    // Where the facility itself last put it: no client is told more on wlroots.
    EXPECT_EQ(facility_.pointer_position(), (ScreenPoint{1001, 7}));
}

INSTANTIATE_TEST_SUITE_P(Scales, SwayDesktopAtScale, ::testing::Values(1.0, 2.0, 1.5),
                         [](const auto& info) { return "scale" + std::to_string(static_cast<int>(info.param * 10)); });

// Every operation the executor uses arrives as such in a Wayland window, and
// the clipboard hands over Chinese and emoji intact.
TEST_F(SwayDesktop, EveryKindOfInputAndTheClipboardArrive) {
    start(1);
    wlroots::WlrootsClipboard clipboard;
    testing::expect_every_kind_of_input_to_arrive(facility_, clipboard, *probe_);
}

// A portal without a clipboard of its own (as before xdg-desktop-portal 1.18)
// on a compositor that hands out data control, as KDE does: the portal
// desktop's clipboard is the compositor's, and pasting works.
TEST_F(SwayDesktop, APortalDesktopWithoutAPortalClipboardPastesThroughDataControl) {
    start(1);
    std::shared_ptr<Clipboard> clipboard = portal::make_portal_clipboard();
    clipboard->set_text("门户桌面的文字😀");
    facility_.hotkey({"ctrl", "v"});
    EXPECT_TRUE(probe_->wait_for("pasted 门户桌面的文字😀")) << ::testing::PrintToString(probe_->lines());
}

// The text is served until another program sets the clipboard: after the
// run's end, and no longer once replaced.
TEST_F(SwayDesktop, TheClipboardServesItsTextUntilAnotherTakesItsPlace) {
    start(1);
    wlroots::WlrootsClipboard clipboard;
    clipboard.set_text("留下来的文字");
    facility_.end_of_run();
    facility_.hotkey({"ctrl", "v"});
    EXPECT_TRUE(probe_->wait_for("pasted 留下来的文字")) << ::testing::PrintToString(probe_->lines());

    testing::CommandResult copied = testing::run_command({"/usr/bin/wl-copy", "--", "别的程序"});
    ASSERT_EQ(copied.exit_code, 0);
    probe_->clear();
    facility_.hotkey({"ctrl", "v"});
    EXPECT_TRUE(probe_->wait_for("pasted 别的程序")) << ::testing::PrintToString(probe_->lines());
    // And ours again, over the same connection.
    clipboard.set_text("再一次");
    probe_->clear();
    facility_.hotkey({"ctrl", "v"});
    EXPECT_TRUE(probe_->wait_for("pasted 再一次")) << ::testing::PrintToString(probe_->lines());
}

// A second output left of the main one: both on one grid whose top left
// corner is (0, 0), as on X11 and GNOME, and the screenshot and the clicks
// agree on it.
TEST_F(SwayDesktop, TwoOutputsShareOneGrid) {
    start(1, testing::MonitorSize{1280, 1024});
    std::vector<Monitor> monitors = facility_.monitors();
    std::sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) { return a.area.left < b.area.left; });
    EXPECT_EQ(monitors, (std::vector<Monitor>{{{0, 0, 1280, 1024}, false}, {{1280, 0, 1920, 1080}, false}}));
    RgbImage shot = facility_.screenshot();
    ASSERT_EQ(shot.width, 3200);
    ASSERT_EQ(shot.height, 1080);
    EXPECT_EQ(text(pixel(shot, 1280 + 511, 257)), text(window_colour(511, 257)));
    EXPECT_EQ(text(pixel(shot, 1280, 0)), text(window_colour(0, 0)));
    // Below the shorter output lies no output at all.
    EXPECT_EQ(text(pixel(shot, 100, 1050)), text({0, 0, 0}));

    EXPECT_EQ(click_at(1280 + 960, 540), press_line(1, 960, 540));
    EXPECT_EQ(click_at(1280, 1079), press_line(1, 0, 1079));
    // A point beside the shorter output goes to its nearest pixel.
    facility_.move_to(100, 1070, 0);
    EXPECT_EQ(facility_.pointer_position(), (ScreenPoint{100, 1023}));
}

// An output turned by a quarter: the picture is turned as the layout shows
// it, and clicks land where they were meant.
TEST_F(SwayDesktop, ATurnedOutputIsSeenAndClickedUpright) {
    start(1);
    session_->swaymsg({"output HEADLESS-1 transform 90"});
    RgbImage shot;
    // The window follows the new size a moment later.
    testing::wait_until(
        [&] {
            facility_.end_of_run();
            shot = facility_.screenshot();
            return shot.width == 1080 && pixel(shot, 1079, 1919) == window_colour(1079, 1919);
        },
        5);
    ASSERT_EQ(shot.width, 1080);
    ASSERT_EQ(shot.height, 1920);
    for (auto [x, y] : {std::pair{0, 0}, {1079, 0}, {0, 1919}, {511, 1300}, {1000, 257}}) {
        EXPECT_EQ(text(pixel(shot, x, y)), text(window_colour(x, y))) << x << "," << y;
    }
    EXPECT_EQ(click_at(1000, 1800), press_line(1, 1000, 1800));
}

// Without a compositor to reach, the facility says what to do.
TEST(WlrootsDesktopWithoutCompositor, TheMissingConnectionIsNamedWithWhatToDo) {
    testing::EnvironmentOverride display("WAYLAND_DISPLAY", "tenvik-no-such-compositor");
    WlrootsDesktopAutomation facility;
    try {
        facility.screenshot();
        ADD_FAILURE() << "a screenshot without a compositor";
    } catch (const std::runtime_error& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("无法连接Wayland合成器"), std::string::npos) << text;
        EXPECT_NE(text.find("tenvik-no-such-compositor"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tenvik
