// ctest-labels: x11
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <opencv2/imgcodecs.hpp>

#include "agent/action_executor.h"
#include "common/sleeper.h"
#include "common/stop_flag.h"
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

// Point [250, 750] of a 640 x 360 screenshot taken at scale 0.5 is screen pixel (320, 540).
constexpr double kScale = 0.5;
constexpr double kDuration = 0.02;
const Json kTarget = Json::array({250, 750});
// The modifier bits of the core protocol, as the probe prints them.
constexpr unsigned kShiftMask = 1;
constexpr unsigned kControlMask = 4;

// The real X11 facility and clipboard on an Xvfb of our own, driving the probe
// window that covers the screen; the executor's fixed waits are only recorded.
class RealInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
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
        probe_ = std::make_unique<InputProbe>();
    }

    void TearDown() override {
        desktop_automation().set_failsafe(false);
        probe_.reset();
        set_sleeper(nullptr);
        SCREENSHOT_CONFIG = saved_screenshot_config_;
    }

    ActionResult act(const Json& coordinates, const std::string& action, const std::string& text = "") {
        return move_mouse_to_coordinates(coordinates, action, text, kDuration, kScale);
    }

    std::pair<int, int> pointer() { return testing::pointer_position(); }
    void user_moves_pointer_to(int x, int y) { testing::move_pointer_as_user(x, y); }

    long count(const std::string& line) {
        return std::count(probe_->lines().begin(), probe_->lines().end(), line);
    }

    static testing::VirtualDisplay* display_;
    testing::CoutCapture output_;
    testing::TemporaryDirectory directory_;
    Json saved_screenshot_config_;
    std::unique_ptr<InputProbe> probe_;
};

testing::VirtualDisplay* RealInputTest::display_ = nullptr;

TEST_F(RealInputTest, ClickLandsOnTheMappedPixelAndThePointerEndsInTheCorner) {
    act(kTarget, "click");
    ASSERT_TRUE(probe_->wait_for("release 1"));
    EXPECT_EQ(probe_->lines(), Lines({"press 1 320 540", "release 1 320 540"}));
    EXPECT_EQ(pointer(), std::make_pair(0, 0));
}

TEST_F(RealInputTest, FarPointsPressAtTheNearestPixelOfTheScreenAndAreLoggedAsMapped) {
    struct Case {
        Json target;
        const char* logged;
        const char* pressed;
    };
    // XTest's coordinates are 16 bit: 38400, 100000 and 43200 would wrap to the
    // left or top edge, 76800 to 11264 (which the server keeps on the right edge).
    const Case cases[] = {
        {Json::array({30000, 750}), "已点击 (38400.0, 540.0)", "press 1 1279 540"},
        {Json::array({100000000, 750}), "已点击 (100000, 540.0)", "press 1 1279 540"},
        {Json::array({60000, 750}), "已点击 (76800.0, 540.0)", "press 1 1279 540"},
        {Json::array({250, 60000}), "已点击 (320.0, 43200.0)", "press 1 320 719"},
        {Json::array({100000000, 60000}), "已点击 (100000, 43200.0)", "press 1 1279 719"},
    };
    for (const Case& c : cases) {
        probe_->clear();
        ActionResult result = act(c.target, "click");
        ASSERT_TRUE(probe_->wait_for("release 1")) << c.logged;
        EXPECT_EQ(probe_->lines().front(), c.pressed) << c.logged;
        EXPECT_NE(result.action_str.find(std::string(c.logged) + "\n"), std::string::npos) << result.action_str;
        EXPECT_NE(output_.text().find(std::string(c.logged) + "\n"), std::string::npos) << c.logged;
    }
}

TEST_F(RealInputTest, DoubleAndRightClick) {
    act(kTarget, "double_click");
    act(kTarget, "right_click");
    ASSERT_TRUE(probe_->wait_for("release 3"));
    EXPECT_EQ(probe_->lines(), Lines({"press 1 320 540", "release 1 320 540", "press 1 320 540", "release 1 320 540",
                                      "press 3 320 540", "release 3 320 540"}));
}

TEST_F(RealInputTest, ScrollGoesFourNotchesInItsDirection) {
    act(kTarget, "scroll_up");
    act(kTarget, "scroll_down");
    act(kTarget, "click");
    ASSERT_TRUE(probe_->wait_for("release 1"));
    EXPECT_EQ(probe_->lines(), Lines({"wheel up", "wheel up", "wheel up", "wheel up", "wheel down", "wheel down",
                                      "wheel down", "wheel down", "press 1 320 540", "release 1 320 540"}));
}

TEST_F(RealInputTest, DragPressesAtTheStartAndReleasesAtTheEnd) {
    ActionResult result = act(Json::parse("[[100, 100], [500, 500]]"), "drag");
    ASSERT_TRUE(probe_->wait_for("release 1"));
    EXPECT_EQ(probe_->lines(), Lines({"press 1 128 72", "release 1 640 360"}));
    EXPECT_EQ(result.mapped_coordinates.dump(), "[[128.0,72.0],[640.0,360.0]]");
    EXPECT_EQ(pointer(), std::make_pair(0, 0));
}

TEST_F(RealInputTest, ChordPressesInOrderAndReleasesInReverse) {
    act(kTarget, "hotkey", "ctrl shift a");
    ASSERT_TRUE(probe_->wait_for("keyup Control_L"));
    Lines lines = probe_->lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "key Control_L 0");
    EXPECT_EQ(lines[1], "key Shift_L " + std::to_string(kControlMask));
    EXPECT_EQ(lines[2], "key A " + std::to_string(kControlMask | kShiftMask));
    EXPECT_EQ(Lines(lines.begin() + 3, lines.end()), Lines({"keyup A", "keyup Shift_L", "keyup Control_L"}));
}

// "Ctrl C" from a model that capitalises is Ctrl+C, not the browsers'
// Ctrl+Shift+C; a character that is shifted on its key keeps its Shift.
TEST_F(RealInputTest, ALetterNamesItsKeyAndShiftComesOnlyWhereNamedOrTyped) {
    act(kTarget, "hotkey", "Ctrl C");
    act(kTarget, "hotkey", "CTRL SHIFT A");
    desktop_automation().press("A");
    desktop_automation().press("7");
    desktop_automation().press("!");
    const std::string ctrl = std::to_string(kControlMask);
    const std::string ctrl_shift = std::to_string(kControlMask | kShiftMask);
    const Lines expected({"key Control_L 0", "key c " + ctrl, "keyup c", "keyup Control_L",
                          "key Control_L 0", "key Shift_L " + ctrl, "key A " + ctrl_shift, "keyup A", "keyup Shift_L",
                          "keyup Control_L",
                          "key a 0", "keyup a",
                          "key 7 0", "keyup 7",
                          "key Shift_L 0", "key exclam " + std::to_string(kShiftMask), "keyup exclam", "keyup Shift_L"});
    // "keyup Shift_L" comes twice: wait for every line, not for a name.
    probe_->wait_for_lines(expected.size());
    EXPECT_EQ(probe_->lines(), expected);
}

TEST_F(RealInputTest, KeyNamesJoinedWithPlusOrMinusArePressedAsThoseKeys) {
    const std::string ctrl = std::to_string(kControlMask);
    const std::string ctrl_shift = std::to_string(kControlMask | kShiftMask);
    struct Case {
        const char* keys;
        const char* logged;
        Lines pressed;  // after Control, before its release
    };
    const Case cases[] = {
        {"ctrl+a", "ctrl+a", {"key a " + ctrl, "keyup a"}},
        {"ctrl-a", "ctrl-a", {"key a " + ctrl, "keyup a"}},
        {"Ctrl+Shift+T", "Ctrl+Shift+T", {"key Shift_L " + ctrl, "key T " + ctrl_shift, "keyup T", "keyup Shift_L"}},
        {"ctrl shift+t", "ctrl+shift+t", {"key Shift_L " + ctrl, "key T " + ctrl_shift, "keyup T", "keyup Shift_L"}},
        // A key whose name is "+" or "-" stays that key, joined or on its own.
        {"ctrl++", "ctrl++", {"key Shift_L " + ctrl, "key plus " + ctrl_shift, "keyup plus", "keyup Shift_L"}},
        {"ctrl+-", "ctrl+-", {"key minus " + ctrl, "keyup minus"}},
        {"ctrl -", "ctrl+-", {"key minus " + ctrl, "keyup minus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        probe_->clear();
        ActionResult result = act(kTarget, "hotkey", c.keys);
        ASSERT_TRUE(probe_->wait_for("keyup Control_L"));
        Lines expected = {"key Control_L 0"};
        expected.insert(expected.end(), c.pressed.begin(), c.pressed.end());
        expected.push_back("keyup Control_L");
        EXPECT_EQ(probe_->lines(), expected);
        EXPECT_EQ(result.action_str, std::string("执行热键操作: ") + c.logged + "\n");
    }
}

// The step fails naming the key, before the chord is logged as carried out.
TEST_F(RealInputTest, AChordNamingAnUnknownKeyFailsNamingItAndIsNeitherLoggedNorPressed) {
    struct Case {
        const char* keys;
        const char* named;
    };
    for (const Case& c : {Case{"ctrl foo", "foo"}, Case{"ctrl+foo", "foo"}, Case{"ctrl+a+", "ctrl+a+"}}) {
        SCOPED_TRACE(c.keys);
        try {
            act(kTarget, "hotkey", c.keys);
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), std::string("未知的按键名称: ") + c.named);
        }
    }
    EXPECT_EQ(output_.text().find("执行热键操作"), std::string::npos) << output_.text();
    desktop_automation().press("x");
    ASSERT_TRUE(probe_->wait_for("keyup x"));
    EXPECT_EQ(probe_->lines(), Lines({"key x 0", "keyup x"}));
}

TEST_F(RealInputTest, UnknownKeyNameFailsWithItsNameAndPressesNothing) {
    try {
        desktop_automation().hotkey({"ctrl", "no_such_key"});
        FAIL() << "no failure";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("no_such_key"), std::string::npos);
    }
    desktop_automation().press("x");
    ASSERT_TRUE(probe_->wait_for("keyup x"));
    EXPECT_EQ(probe_->lines(), Lines({"key x 0", "keyup x"}));
}

TEST_F(RealInputTest, PastedChineseAndEmojiArriveInTheTextField) {
    const std::string text = "你好, world 🙂";
    act(kTarget, "click", text);
    ASSERT_TRUE(probe_->wait_for("enter"));
    EXPECT_EQ(count("pasted " + text), 1);
    EXPECT_EQ(count("enter " + text), 1);
    EXPECT_EQ(pointer(), std::make_pair(0, 0));

    // A new text replaces the old one for the next paste.
    act(kTarget, "click", "second");
    ASSERT_TRUE(probe_->wait_for("pasted second"));
}

// The log shows a terminal's control characters as escapes; the window gets
// exactly the model's text.
TEST_F(RealInputTest, ControlCharactersArePastedAsTheyAreAndLoggedEscaped) {
    const std::string text = std::string("a\0b\x01" "c\x1b[31md\x7f\xc2\x9b", 14);
    ActionResult result = act(kTarget, "click", text);
    ASSERT_TRUE(probe_->wait_for("enter"));
    EXPECT_EQ(count("pasted " + text), 1);
    EXPECT_NE(output_.text().find("已粘贴: a\\x00b\\x01c\\x1b[31md\\x7f\\x9b\n"), std::string::npos)
        << output_.text();
    EXPECT_EQ(output_.text().find('\x1b'), std::string::npos);
    EXPECT_NE(result.action_str.find("已发送: " + text + "\n"), std::string::npos);
}

TEST_F(RealInputTest, FailsafeStopsAtAUserCornerButNotAtOurOwnReturn) {
    desktop_automation().set_failsafe(true);
    act(kTarget, "click");
    EXPECT_EQ(pointer(), std::make_pair(0, 0));
    EXPECT_NO_THROW(act(kTarget, "click"));

    user_moves_pointer_to(1279, 0);
    try {
        act(kTarget, "click");
        FAIL() << "no fail-safe";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("fail-safe"), std::string::npos) << error.what();
    }
    EXPECT_EQ(pointer(), std::make_pair(1279, 0));

    user_moves_pointer_to(600, 300);
    EXPECT_NO_THROW(act(kTarget, "click"));
}

// Does not wait; at the first wait the user throws the pointer into a corner.
class UserAbortsAtTheFirstWait : public Sleeper {
public:
    void sleep_seconds(double) override {
        if (!done_) testing::move_pointer_as_user(1279, 0);
        done_ = true;
    }

private:
    bool done_ = false;
};

TEST_F(RealInputTest, AFailSafeDuringALongPressLeavesTheButtonUp) {
    desktop_automation().set_failsafe(true);
    for (const char* text : {"hello", ""}) {
        SCOPED_TRACE(text);
        probe_->clear();
        set_sleeper(std::make_shared<UserAbortsAtTheFirstWait>());
        try {
            act(kTarget, "long_press", text);
            FAIL() << "no fail-safe";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("fail-safe"), std::string::npos) << error.what();
        }
        ASSERT_TRUE(probe_->wait_for("release 1"));
        EXPECT_EQ(probe_->lines(), Lines({"press 1 320 540", "release 1 1279 0"}));
        EXPECT_FALSE(testing::left_button_held());
        user_moves_pointer_to(600, 300);
    }
}

// A move or drag over a long duration ends early once a stop is requested, and
// a drag lets go of the button where it stopped.
TEST_F(RealInputTest, ASlowMoveOrDragGivesWayToAStop) {
    struct Case {
        const char* name;
        Json coordinates;
        const char* action;
        double duration;
        const char* stop_after_probe_line;  // "" to stop while the first move is under way
    };
    const Case cases[] = {
        {"move", kTarget, "click", 10, ""},
        {"drag", Json::parse("[[100, 100], [500, 500]]"), "drag", 1, "press 1 128 72"},
    };
    for (const Case& c : cases) {
        should_exit = false;
        probe_->clear();
        user_moves_pointer_to(600, 300);
        std::jthread stopper([&] {
            if (*c.stop_after_probe_line) {
                probe_->wait_for(c.stop_after_probe_line, 30);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            should_exit = true;
        });
        EXPECT_THROW(move_mouse_to_coordinates(c.coordinates, c.action, "", c.duration, kScale), StopRequested)
            << c.name;
        stopper.join();
        should_exit = false;
        // Nothing was clicked, and a drag's button is up again, short of the end.
        desktop_automation().press("x");
        ASSERT_TRUE(probe_->wait_for("keyup x")) << c.name;
        Lines lines = probe_->lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("press"); }),
                  std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("release"); }))
            << c.name;
        EXPECT_EQ(count("release 1 640 360"), 0) << c.name;
        EXPECT_EQ(count("press 1 320 540"), 0) << c.name;
    }
}

// Chords and pasting under the keyboard layouts users have: Russian and
// Greek without Latin letters, German QWERTZ, French AZERTY. The suite's
// Xvfb runs with -noreset, so a layout stays when the last client goes.
class KeyboardLayoutTest : public RealInputTest {
protected:
    void TearDown() override {
        probe_.reset();
        testing::set_keyboard_layout("us");
        RealInputTest::TearDown();
    }

    // The layout, and a fresh probe that reads its keymap.
    void use_layout(const std::string& layout) {
        probe_.reset();
        testing::set_keyboard_layout(layout);
        probe_ = std::make_unique<InputProbe>();
    }
};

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
