// ctest-labels: gnome
//
// The GNOME backends against a headless Mutter of the test's own, with a
// Wayland-native window that records what it receives and paints every
// logical pixel in a colour telling its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/gnome/gnome_clipboard.h"
#include "platform/gnome/gnome_desktop_automation.h"
#include "platform/gnome/mutter_session.h"
#include "support/gnome_session.h"
#include "support/input_probe.h"
#include "support/position_colours.h"
#include "support/private_session_bus.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

using gnome::GnomeDesktopAutomation;

using testing::pixel;
using testing::Rgb;
using testing::text;
using testing::window_colour;

std::string press_line(int button, int x, int y) {
    return "press " + std::to_string(button) + " " + std::to_string(x) + " " + std::to_string(y);
}

class GnomeDesktop : public ::testing::Test {
protected:
    void start(double scale, std::optional<testing::GnomeSession::Size> monitor_on_the_left = std::nullopt) {
        session_ = std::make_unique<testing::GnomeSession>(1920, 1080, scale, monitor_on_the_left);
        probe_ = std::make_unique<testing::InputProbe>(session_->input_window());
    }

    void TearDown() override {
        // The process-wide Mutter session belongs to this desktop.
        facility_.end_of_run();
        probe_.reset();
        session_.reset();
    }

    // Clicks the physical pixel and tells where the window saw the press.
    std::string click_at(int x, int y) {
        probe_->clear();
        facility_.move_to(x, y, 0);
        facility_.click();
        if (!probe_->wait_for("press 1 ")) return "no press";
        for (const std::string& line : probe_->lines()) {
            if (line.starts_with("press 1 ")) return line;
        }
        return "no press";
    }

    std::unique_ptr<testing::GnomeSession> session_;
    std::unique_ptr<testing::InputProbe> probe_;
    GnomeDesktopAutomation facility_;
};

class GnomeDesktopAtScale : public GnomeDesktop, public ::testing::WithParamInterface<double> {};

// The screenshot is in physical pixels at every scale and shows the window's
// own pixels; a click lands on the very physical pixel it was sent to.
TEST_P(GnomeDesktopAtScale, TheScreenIsSeenAndClickedInPhysicalPixels) {
    const double scale = GetParam();
    start(scale);
    RgbImage shot = facility_.screenshot();
    ASSERT_EQ(shot.width, 1920);
    ASSERT_EQ(shot.height, 1080);
    const int logical_width = static_cast<int>(std::lround(1920 / scale));
    const int logical_height = static_cast<int>(std::lround(1080 / scale));
    const std::pair<int, int> logical_points[] = {
        {0, 0},   {logical_width - 1, 0}, {0, logical_height - 1}, {logical_width - 1, logical_height - 1},
        {logical_width / 2, logical_height / 2}, {300, 200}, {511, 257}, {257, 511},
    };
    for (auto [x, y] : logical_points) {
        // The first physical pixel wholly inside the logical one.
        int px = static_cast<int>(std::ceil(x * scale));
        int py = static_cast<int>(std::ceil(y * scale));
        EXPECT_EQ(text(pixel(shot, px, py)), text(window_colour(x, y))) << "logical " << x << "," << y;
    }
    const std::pair<int, int> targets[] = {{0, 0},       {1919, 1079}, {1919, 0},   {0, 1079},
                                           {960, 540},   {1235, 677},  {7, 1001},   {1001, 7}};
    for (auto [x, y] : targets) EXPECT_EQ(click_at(x, y), press_line(1, x, y));
}

INSTANTIATE_TEST_SUITE_P(Scales, GnomeDesktopAtScale, ::testing::Values(1.0, 2.0, 1.5),
                         [](const auto& info) { return "scale" + std::to_string(static_cast<int>(info.param * 10)); });

// Every operation the executor uses arrives as such in a Wayland window, and
// the clipboard hands over Chinese and emoji intact.
TEST_F(GnomeDesktop, EveryKindOfInputAndTheClipboardArrive) {
    start(1);
    facility_.move_to(400, 300, 0.05);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> received;
        // The window reads the clipboard while later keys arrive.
        bool any_order = false;
    };
    gnome::GnomeClipboard clipboard;
    const std::string pasted = "你好，Wayland！é€ 😀";
    const Case cases[] = {
        {"right click", [&] { facility_.right_click(); }, {"press 3 400 300", "release 3 400 300"}},
        {"double click", [&] { facility_.double_click(); },
         {"press 1 400 300", "release 1 400 300", "press 1 400 300", "double 1 400 300", "release 1 400 300"}},
        {"long press",
         [&] {
             facility_.mouse_down();
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             EXPECT_TRUE(probe_->wait_for_lines(1));
             facility_.mouse_up();
         },
         {"press 1 400 300", "release 1 400 300"}},
        {"drag",
         [&] {
             facility_.move_to(600, 300, 0);
             facility_.drag_to(800, 450, 0.2);
         },
         {"press 1 600 300", "release 1 800 450"}},
        {"scroll", [&] { facility_.scroll(500); facility_.scroll(-240); },
         {"wheel up", "wheel up", "wheel up", "wheel up", "wheel down", "wheel down"}},
        {"paste and enter",
         [&] {
             clipboard.set_text(pasted);
             facility_.hotkey({"ctrl", "v"});
             // As the executor waits before Enter: the paste is read meanwhile.
             EXPECT_TRUE(probe_->wait_for("pasted "));
             facility_.press("enter");
         },
         {"key Control_L 0", "key v 4", "pasted " + pasted, "keyup v", "keyup Control_L", "key Return 0",
          "enter " + pasted, "keyup Return"},
         true},
        {"chord", [&] { facility_.hotkey({"ctrl", "b"}); },
         {"key Control_L 0", "key b 4", "keyup b", "keyup Control_L"}},
        {"capital letter names its key", [&] { facility_.press("A"); }, {"key a 0", "keyup a"}},
        {"key held down", [&] {
             facility_.key_down("shift");
             facility_.press("1");
             facility_.key_up("shift");
         },
         {"key Shift_L 0", "key exclam 1", "keyup exclam", "keyup Shift_L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe_->clear();
        c.act();
        probe_->wait_for_lines(c.received.size());
        std::vector<std::string> lines = probe_->lines();
        std::vector<std::string> expected = c.received;
        if (c.any_order) {
            std::sort(lines.begin(), lines.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(lines, expected);
    }
}

// The pointer is where the metadata of the streams says: right after the
// facility's own move, and after someone else's.
TEST_F(GnomeDesktop, ThePointerPositionFollowsOwnMovesAndOthers) {
    start(1);
    facility_.move_to(300, 400, 0.05);
    EXPECT_EQ(facility_.pointer_position(), (ScreenPoint{300, 400}));
    facility_.move_to(1919.4, 1079.6, 0);
    EXPECT_EQ(facility_.pointer_position(), (ScreenPoint{1919, 1079}));

    gnome::MutterSession other_hand;
    other_hand.move_pointer(other_hand.monitors().front(), {1000, 700});

    EXPECT_TRUE(testing::wait_until([&] { return facility_.pointer_position() == ScreenPoint{1000, 700}; }, 5))
        << facility_.pointer_position().x << "," << facility_.pointer_position().y;
}

// The text stays on the clipboard after the run's end has closed the
// session that offered it (GNOME keeps a copy of a clipboard whose owner goes).
TEST_F(GnomeDesktop, TheClipboardKeepsItsTextAfterTheRunsEnd) {
    start(1);
    gnome::GnomeClipboard clipboard;
    // Even at once: the end waits until GNOME has its copy.
    clipboard.set_text("留下来的文字");
    facility_.end_of_run();
    facility_.hotkey({"ctrl", "v"});
    EXPECT_TRUE(probe_->wait_for("pasted 留下来的文字")) << ::testing::PrintToString(probe_->lines());
}

// A stream that stops (PipeWire went) fails the run's operations, and a new
// session without PipeWire cannot start; both say what to do.
TEST_F(GnomeDesktop, AStreamThatStopsAndAMissingPipeWireSayWhatToDo) {
    start(1);
    facility_.screenshot();
    session_->stop_pipewire();
    std::string failure;
    EXPECT_TRUE(testing::wait_until(
        [&] {
            try {
                facility_.screenshot();
                return false;
            } catch (const std::runtime_error& e) {
                failure = e.what();
                return true;
            }
        },
        10));
    EXPECT_NE(failure.find("重新开始运行"), std::string::npos) << failure;

    facility_.end_of_run();
    try {
        facility_.screenshot();
        ADD_FAILURE() << "a screen cast started without PipeWire";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("PipeWire"), std::string::npos) << e.what();
    }
}

// Outside GNOME (no Mutter on the bus) the facility says where it must run.
// Keys are checked without a desktop: every printable character and named
// key has its place, and a name that is no key is refused by its name, as on
// X11, so a step fails before it acts.
TEST(GnomeKeyCheck, OnlyANameThatIsNoKeyIsRefused) {
    GnomeDesktopAutomation facility;
    std::vector<std::string> every_character;
    for (char c = ' '; c <= '~'; ++c) every_character.push_back(std::string(1, c));
    EXPECT_NO_THROW(facility.check_keys(every_character));
    EXPECT_NO_THROW(facility.check_keys({"ctrl", "alt", "shift", "win", "enter", "f24", "num9", "pagedown"}));
    try {
        facility.check_keys({"ctrl", "nosuchkey"});
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "未知的按键名称: nosuchkey");
    }
}

TEST(GnomeDesktopWithoutMutter, TheMissingInterfaceIsNamedWithWhatToDo) {
    testing::PrivateSessionBus bus;
    GnomeDesktopAutomation facility;
    try {
        facility.screenshot();
        ADD_FAILURE() << "a screenshot without Mutter";
    } catch (const std::runtime_error& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("GNOME的远程桌面接口不可用"), std::string::npos) << text;
        EXPECT_NE(text.find("GNOME桌面会话"), std::string::npos) << text;
    }
}

// A second monitor left of the primary one: both are on one grid whose
// top left corner is (0, 0), as on X11, and the screenshot, the clicks and
// the pointer position all agree on it.
TEST_F(GnomeDesktop, TwoMonitorsShareOneGrid) {
    start(1, testing::GnomeSession::Size{1280, 1024});
    std::vector<Monitor> monitors = facility_.monitors();
    std::sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) { return a.area.left < b.area.left; });
    EXPECT_EQ(monitors, (std::vector<Monitor>{{{0, 0, 1280, 1024}, false}, {{1280, 0, 1920, 1080}, true}}));

    // The window was placed a moment ago: the streams' newest frames follow it.
    RgbImage shot;
    testing::wait_until(
        [&] {
            shot = facility_.screenshot();
            return shot.width == 3200 && pixel(shot, 1280, 0) == window_colour(0, 0);
        },
        5);
    ASSERT_EQ(shot.width, 3200);
    ASSERT_EQ(shot.height, 1080);
    EXPECT_EQ(text(pixel(shot, 1280 + 511, 257)), text(window_colour(511, 257)));
    EXPECT_EQ(text(pixel(shot, 1280, 0)), text(window_colour(0, 0)));
    // Below the shorter monitor lies no monitor at all.
    EXPECT_EQ(text(pixel(shot, 100, 1050)), text({0, 0, 0}));

    EXPECT_EQ(click_at(1280 + 960, 540), press_line(1, 960, 540));
    for (ScreenPoint point : {ScreenPoint{100, 100}, ScreenPoint{2000, 300}, ScreenPoint{1279, 1023}}) {
        facility_.move_to(point.x, point.y, 0.05);
        EXPECT_EQ(facility_.pointer_position(), point) << point.x << "," << point.y;
    }
    // A point beside the shorter monitor goes to its nearest pixel.
    facility_.move_to(100, 1070, 0);
    EXPECT_EQ(facility_.pointer_position(), (ScreenPoint{100, 1023}));
}

}  // namespace
}  // namespace tenvik
