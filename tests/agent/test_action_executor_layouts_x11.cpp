// ctest-labels: x11
//
// Chords and pasting under the keyboard layouts users have (Russian and Greek
// without Latin letters, German QWERTZ, French AZERTY), with the real X11
// facility and clipboard on an Xvfb of our own, driving the probe window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <opencv2/imgcodecs.hpp>

#include "agent/action_executor.h"
#include "common/sleeper.h"
#include "platform/clipboard.h"
#include "platform/desktop_automation.h"
#include "platform/os_name.h"
#include "settings/config.h"
#include "support/input_probe.h"
#include "support/keyboard_layout.h"
#include "support/operation_record.h"
#include "support/output_capture.h"
#include "support/recording_clipboard.h"
#include "support/recording_sleeper.h"
#include "support/scoped_directory.h"
#include "support/virtual_display.h"
#include "support/x11_pointer.h"

namespace tenvik {
namespace {

using testing::InputProbe;
using Lines = std::vector<std::string>;

const Json kTarget = Json::array({250, 750});

class KeyboardLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Started with -noreset, so the layout stays when the last client goes.
        display_ = new testing::VirtualDisplay(1280, 720);
        set_desktop_automation(make_native_desktop_automation());
        set_clipboard(make_native_clipboard());
    }
    static void TearDownTestSuite() {
        set_clipboard(nullptr);
        set_desktop_automation(nullptr);
        delete display_;
    }

    void SetUp() override {
        cv::imwrite(directory_.file("screen.png"), cv::Mat(360, 640, CV_8UC3, cv::Scalar(0, 0, 0)));
        saved_screenshot_config_ = SCREENSHOT_CONFIG;
        SCREENSHOT_CONFIG = Json{{"input_path", directory_.file("screen.png")}};
        set_sleeper(std::make_shared<testing::RecordingSleeper>(std::make_shared<testing::OperationRecord>()));
        set_os_name("Linux");
    }

    void TearDown() override {
        probe_.reset();
        testing::set_keyboard_layout("us");
        set_sleeper(nullptr);
        SCREENSHOT_CONFIG = saved_screenshot_config_;
    }

    // The layout, and a fresh probe that reads its keymap.
    void use_layout(const std::string& layout) {
        probe_.reset();
        testing::set_keyboard_layout(layout);
        probe_ = std::make_unique<InputProbe>();
    }

    ActionResult act(const Json& coordinates, const std::string& action, const std::string& text) {
        return move_mouse_to_coordinates(coordinates, action, text, 0.02, 0.5);
    }

    long count(const std::string& line) { return std::count(probe_->lines().begin(), probe_->lines().end(), line); }

    static testing::VirtualDisplay* display_;
    testing::CoutCapture output_;
    testing::TemporaryDirectory directory_;
    Json saved_screenshot_config_;
    std::unique_ptr<InputProbe> probe_;
};

testing::VirtualDisplay* KeyboardLayoutTest::display_ = nullptr;

// The probe names each key by what it types under the layout, so the line
// tells which key was pressed; 4 is Control alone, 5 Control and Shift.
TEST_F(KeyboardLayoutTest, LettersAndDigitsInChordsPressTheKeyTheModelMeans) {
    struct Case {
        const char* layout;
        const char* keys;
        Lines pressed;  // after Control, before the releases
    };
    const Case cases[] = {
        // Digits are the digit row's keys, not the shifted characters there.
        {"fr", "ctrl 1", {"key ampersand 4"}},
        {"fr", "ctrl+shift+2", {"key Shift_L 4", "key 2 5"}},
        // Latin letters: the key that has the letter, as Windows' letter keys do.
        {"fr", "ctrl a", {"key a 4"}},
        {"fr", "ctrl Q", {"key q 4"}},
        {"de", "ctrl z", {"key z 4"}},
        {"de", "Ctrl Y", {"key y 4"}},
        {"de", "ctrl 1", {"key 1 4"}},
        // No Latin letters: the key where US keyboards have the letter.
        {"ru", "ctrl a", {"key Cyrillic_ef 4"}},
        {"ru", "Ctrl C", {"key Cyrillic_es 4"}},
        {"ru", "ctrl+z", {"key Cyrillic_ya 4"}},
        {"ru", "ctrl 1", {"key 1 4"}},
        {"gr", "ctrl a", {"key Greek_alpha 4"}},
        {"gr", "CTRL-X", {"key Greek_chi 4"}},
        {"gr", "ctrl 2", {"key 2 4"}},
    };
    std::string layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + ": " + c.keys);
        if (layout != c.layout) use_layout(layout = c.layout);
        probe_->clear();
        try {
            act(kTarget, "hotkey", c.keys);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        ASSERT_TRUE(probe_->wait_for("keyup Control_L"));
        // Each key comes up, in reverse order, under the name it went down with.
        Lines expected = {"key Control_L 0"};
        expected.insert(expected.end(), c.pressed.begin(), c.pressed.end());
        for (auto line = c.pressed.rbegin(); line != c.pressed.rend(); ++line)
            expected.push_back("keyup " + line->substr(4, line->rfind(' ') - 4));
        expected.push_back("keyup Control_L");
        EXPECT_EQ(probe_->lines(), expected);
    }
}

TEST_F(KeyboardLayoutTest, PastingWorksOnEveryLayout) {
    const std::string text = "Привет, Γειά, hello";
    for (const char* layout : {"ru", "gr", "de", "fr"}) {
        SCOPED_TRACE(layout);
        use_layout(layout);
        try {
            act(kTarget, "click", text);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        ASSERT_TRUE(probe_->wait_for("enter"));
        EXPECT_EQ(count("pasted " + text), 1);
        EXPECT_EQ(count("enter " + text), 1);
    }
}

// Takes every Control keysym out of the keymap.
void remove_control_keys() {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int min_code = 0;
    int max_code = 0;
    int per_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    int count = max_code - min_code + 1;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code), count, &per_code);
    for (int i = 0; i < count * per_code; ++i) {
        if (map[i] == XK_Control_L || map[i] == XK_Control_R) map[i] = NoSymbol;
    }
    XChangeKeyboardMapping(display, min_code, per_code, map, count);
    XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
}

// A chord the keymap cannot press is found out before the step changes
// anything: no click, no pointer move, the clipboard left as it was.
TEST_F(KeyboardLayoutTest, AChordTheKeymapCannotPressFailsBeforeTheStepActs) {
    use_layout("us");
    remove_control_keys();
    auto record = std::make_shared<testing::OperationRecord>();
    set_clipboard(std::make_shared<testing::RecordingClipboard>(record));
    testing::move_pointer_as_user(600, 300);
    struct Case {
        const char* action;
        const char* text;
    };
    for (const Case& c : {Case{"click", "hello"}, Case{"hotkey", "ctrl a"}}) {
        SCOPED_TRACE(c.action);
        try {
            act(kTarget, c.action, c.text);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("ctrl"), std::string::npos) << error.what();
        }
    }
    set_clipboard(make_native_clipboard());
    EXPECT_EQ(record->lines(), Lines());
    EXPECT_EQ(testing::pointer_position(), std::make_pair(600, 300));
    EXPECT_EQ(output_.text().find("执行热键操作"), std::string::npos) << output_.text();
    // Nothing reached the window: the first thing it gets is this x.
    desktop_automation().press("x");
    ASSERT_TRUE(probe_->wait_for("keyup x"));
    EXPECT_EQ(probe_->lines(), Lines({"key x 0", "keyup x"}));
}

}  // namespace
}  // namespace tenvik
