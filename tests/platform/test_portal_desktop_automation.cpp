// ctest-labels: portal
//
// The portal backends against xdg-desktop-portal with its GNOME backend on a
// headless gnome-shell of the test's own, with a Wayland-native window that
// records what it receives and paints every logical pixel in a colour telling
// its place. The consent dialog is answered as a user would, with clicks sent
// through a second remote-desktop session of Mutter's own.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/portal/portal_clipboard.h"
#include "platform/portal/portal_desktop_automation.h"
#include "support/gnome_session.h"
#include "support/input_probe.h"
#include "support/input_window_picture.h"
#include "support/output_capture.h"
#include "support/portal_dialog.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

using testing::pixel;
using testing::Rgb;
using testing::text;
using testing::window_colour;

class PortalDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<testing::GnomeSession>(1920, 1080, 1, std::nullopt,
                                                           testing::GnomeSession::Shell::with_portal);
        probe_ = std::make_unique<testing::InputProbe>(session_->input_window());
    }

    void TearDown() override {
        // The process-wide portal session belongs to this desktop.
        facility_.end_of_run();
        probe_.reset();
        session_.reset();
    }

    std::unique_ptr<testing::GnomeSession> session_;
    std::unique_ptr<testing::InputProbe> probe_;
    portal::PortalDesktopAutomation facility_;
};

// Consent is asked once, after the log has said what for; the screenshot
// then shows the window's own pixels and a click lands on the very pixel it
// was sent to.
TEST_F(PortalDesktop, AfterConsentTheScreenIsSeenAndClickedPixelExactly) {
    RgbImage shot;
    std::string log_at_dialog;
    {
        testing::CoutCapture log;
        testing::PortalDialogAnswerer answerer([&] { return log.text(); });
        try {
            shot = facility_.screenshot();
        } catch (const std::exception& e) {
            answerer.finish();
            FAIL() << e.what() << "\n" << session_->log();
        }
        ASSERT_TRUE(answerer.finish()) << "no consent dialog showed";
        log_at_dialog = answerer.log_at_dialog();
    }
    EXPECT_NE(log_at_dialog.find("录制全部显示器的画面，并模拟键盘和鼠标"), std::string::npos) << log_at_dialog;
    EXPECT_NE(log_at_dialog.find("授权对话框"), std::string::npos) << log_at_dialog;

    ASSERT_EQ(shot.width, 1920);
    ASSERT_EQ(shot.height, 1080);
    // The dialog has gone by the next frames.
    testing::wait_until([&] { return pixel(shot = facility_.screenshot(), 960, 540) == window_colour(960, 540); }, 5);
    for (auto [x, y] : {std::pair{0, 0}, {1919, 1079}, {1919, 0}, {0, 1079}, {960, 540}, {511, 257}, {257, 511}}) {
        EXPECT_EQ(text(pixel(shot, x, y)), text(window_colour(x, y))) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{1235, 677}, {0, 0}, {1919, 1079}}) {
        probe_->clear();
        facility_.move_to(x, y, 0);
        facility_.click();
        EXPECT_EQ(probe_->first_left_press(), (std::pair{x, y})) << ::testing::PrintToString(probe_->lines());
    }
    // GNOME's portal reports the pointer in the streams' metadata.
    EXPECT_TRUE(facility_.sees_user_pointer());
    facility_.move_to(300, 400, 0.05);
    EXPECT_EQ(facility_.pointer_position(), (ScreenPoint{300, 400}));
}

// Debian 12's portal has no clipboard: both ways to the clipboard say that
// pasting text does not work here, and why.
TEST_F(PortalDesktop, WithoutThePortalsClipboardPastingSaysItCannotWork) {
    {
        testing::CoutCapture log;
        testing::PortalDialogAnswerer answerer([&] { return log.text(); });
        portal::PortalClipboard session_clipboard;
        try {
            session_clipboard.set_text("你好");
            ADD_FAILURE() << "the text was set";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("粘贴文字（输入文字的步骤）不能用"), std::string::npos) << e.what();
        }
        answerer.finish();
    }
    try {
        portal::make_portal_clipboard()->set_text("你好");
        ADD_FAILURE() << "the text was set";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("org.freedesktop.portal.Clipboard"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tenvik
