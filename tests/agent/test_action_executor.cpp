// ctest-labels: unit
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>

#include "agent/action_executor.h"
#include "common/number_format.h"
#include "common/sleeper.h"
#include "common/stop_flag.h"
#include "platform/clipboard.h"
#include "platform/desktop_automation.h"
#include "platform/os_name.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/recording_automation.h"
#include "support/recording_clipboard.h"
#include "support/recording_sleeper.h"
#include "support/scripted_own_windows.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

using testing::CoutCapture;
using Lines = std::vector<std::string>;

// Two thirds. The points in these tests are thousandths of the 1280 x 720 screenshot, and the
// resulting pixel is divided by this scale: 500 gives 640 / 0.667 = 960 across and 360 / 0.667 =
// 540 down.
constexpr double kScale = 0.6666666666666666;

// Every operation, wait, listener call and logged line of one executor call, in order.
class ActionExecutorTest : public ::testing::Test {
protected:
    // Puts recording facilities in place of the process-wide ones the executor uses, so that a
    // test can compare the whole sequence of a step, waits included.
    void SetUp() override {
        screenshot_path_ = directory_.file("screen.png");
        // cv::Mat takes rows before columns, so this image is 1280 wide and 720 high, the size the
        // mapped coordinates are computed from.
        cv::imwrite(screenshot_path_, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0)));
        saved_screenshot_config_ = SCREENSHOT_CONFIG;
        SCREENSHOT_CONFIG = Json{{"input_path", screenshot_path_}};
        // The system decides the paste chord and the key names, so each test starts from a fixed
        // one; tests about other systems set their own.
        set_os_name("Linux");
        should_exit = false;
        start_new_record();
        // The lambda reads record_ at the time of the call, so it keeps writing to the current
        // record after start_new_record has replaced it.
        set_coordinate_callback([this](double x, double y) {
            record_->add("listener(" + format_real(x) + ", " + format_real(y) + ")");
        });
    }

    // A fresh sequence for the next call, leaving out what earlier calls logged.
    void start_new_record() {
        // The recording automation, clipboard and sleeper hold the record they were built with, so
        // all are rebuilt together with it. Whatever a test scripts on automation_ or sleeper_ has
        // to be set after this call, since the objects are new.
        record_ = std::make_shared<testing::OperationRecord>(&output_);
        automation_ = std::make_shared<testing::RecordingAutomation>(record_);
        set_desktop_automation(automation_);
        set_clipboard(std::make_shared<testing::RecordingClipboard>(record_));
        sleeper_ = std::make_shared<testing::RecordingSleeper>(record_);
        set_sleeper(sleeper_);
    }

    // These settings outlive the fixture. The listener captures this, so it has to be gone before
    // the fixture is destroyed, and a stop flag left set would end the steps of the next test.
    void TearDown() override {
        set_coordinate_callback({});
        set_desktop_automation(nullptr);
        set_clipboard(nullptr);
        set_sleeper(nullptr);
        SCREENSHOT_CONFIG = saved_screenshot_config_;
        should_exit = false;
    }

    Lines recorded() { return record_->lines(); }

    testing::TemporaryDirectory directory_;
    std::string screenshot_path_;
    Json saved_screenshot_config_;
    CoutCapture output_;
    // Takes the address of output_, which therefore has to stay declared above it: members are
    // constructed in declaration order.
    std::shared_ptr<testing::OperationRecord> record_ = std::make_shared<testing::OperationRecord>(&output_);
    std::shared_ptr<testing::RecordingAutomation> automation_;
    std::shared_ptr<testing::RecordingSleeper> sleeper_;
};

const Lines kReturnToCorner = {"sleep(0.2)", "move_to(0.0, 0.0, 0.1)", "sleep(1.5)"};

// Takes the first list by value, so the shared constants stay unchanged and a braced list can be
// passed directly.
Lines joined(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The full sequence of a plain click: the listener hears of the point before the pointer moves,
// and each log line follows the operation it reports. The action text collects the move and the
// click, but not the note about the listener.
TEST_F(ActionExecutorTest, ClickNotifiesMovesClicksAndReturnsToTheCorner) {
    ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.1, kScale);

    EXPECT_EQ(recorded(), joined({"listener(960.0, 540.0)", "log: 已通知主窗口AI输出的坐标: (960.0, 540.0)",
                                  "move_to(960.0, 540.0, 0.1)", "log: 鼠标已移动到坐标: (960.0, 540.0)", "click()",
                                  "log: 已点击 (960.0, 540.0)"},
                                 kReturnToCorner));
    EXPECT_EQ(result.action_str, "鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n");
    EXPECT_EQ(result.mapped_coordinates.dump(), "[960.0,540.0]");
}

TEST_F(ActionExecutorTest, ClickWithTextPastesAndSendsOnLinuxAndWindows) {
    for (const char* system : {"Linux", "Windows"}) {
        set_os_name(system);
        start_new_record();
        ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "click", "hello", 0.1, kScale);

        Lines lines = recorded();
        // Skips the six lines of the click itself: listener, its log line, move, its log line,
        // click, its log line. What remains is the paste, the Enter key and the return to the
        // corner.
        Lines tail(lines.begin() + 6, lines.end());
        EXPECT_EQ(tail, Lines({"sleep(0.2)", "clipboard(hello)", "sleep(0.1)", "hotkey(ctrl, v)", "log: 已粘贴: hello",
                               "sleep(0.5)", "press(enter)", "sleep(0.5)", "log: 已发送", "move_to(0.0, 0.0, 0.1)",
                               "sleep(1.5)"}))
            << system;
        // The action text names the sent text once, while the log has separate lines for pasting
        // and sending.
        EXPECT_EQ(result.action_str,
                  "鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n已发送: hello\n");
    }
}

// On macOS the chord is not one hotkey call: Command goes down, V is pressed and Command comes up,
// with waits of 0.1 seconds between them and 0.2 before. The non-ASCII text has to reach the
// clipboard unchanged.
TEST_F(ActionExecutorTest, ClickWithTextPastesWithCommandOnMacOS) {
    set_os_name("Darwin");
    move_mouse_to_coordinates(Json::array({500, 500}), "click", "你好 🙂", 0.1, kScale);

    Lines lines = recorded();
    Lines tail(lines.begin() + 6, lines.end());
    EXPECT_EQ(tail, Lines({"sleep(0.2)", "clipboard(你好 🙂)", "sleep(0.1)", "sleep(0.2)", "key_down(command)",
                           "sleep(0.1)", "press(v)", "sleep(0.1)", "key_up(command)", "log: 已粘贴: 你好 🙂",
                           "sleep(0.5)", "press(enter)", "sleep(0.5)", "log: 已发送", "move_to(0.0, 0.0, 0.1)",
                           "sleep(1.5)"}));
}

// Runs each known single-point action without text and checks the operation, the log line and the
// action text that belong to it.
TEST_F(ActionExecutorTest, EachPointActionPerformsItsOperationAndMessage) {
    struct Case {
        const char* action;
        Lines operations;
        const char* message;
    };
    // The two scroll directions differ only in sign, positive being up. A long press begins with
    // mouse_down alone; its release is expected further down, after the pause.
    const Case cases[] = {
        {"click", {"click()"}, "已点击 (960.0, 540.0)"},
        {"double_click", {"double_click()"}, "已双击 (960.0, 540.0)"},
        {"right_click", {"right_click()"}, "已右键点击 (960.0, 540.0)"},
        {"scroll_up", {"scroll(500)"}, "已向上滚动 (960.0, 540.0)"},
        {"scroll_down", {"scroll(-500)"}, "已向下滚动 (960.0, 540.0)"},
        {"long_press", {"mouse_down()"}, "已长按 (960.0, 540.0)"},
    };
    // Without a listener the record begins with the move, which keeps the expected list to what
    // differs between the actions.
    set_coordinate_callback({});
    for (const Case& c : cases) {
        start_new_record();

        ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), c.action, "", 0.1, kScale);

        Lines expected = {"move_to(960.0, 540.0, 0.1)", "log: 鼠标已移动到坐标: (960.0, 540.0)"};
        expected = joined(expected, c.operations);
        expected.push_back(std::string("log: ") + c.message);
        // This is the time a long press holds the button: mouse_down, 0.2 seconds, mouse_up.
        expected.push_back("sleep(0.2)");
        // The long press lets go before the return, which would otherwise be a drag.
        if (std::string(c.action) == "long_press") expected.push_back("mouse_up()");
        expected = joined(expected, {"move_to(0.0, 0.0, 0.1)", "sleep(1.5)"});
        Lines lines = recorded();
        // Compares the end of the record, as many lines as are expected, so a surplus line at the
        // front would not show here.
        EXPECT_EQ(Lines(lines.end() - expected.size(), lines.end()), expected) << c.action;
        EXPECT_EQ(result.action_str, std::string("鼠标已移动到坐标: (960.0, 540.0)\n") + c.message + "\n") << c.action;
    }
}

// A pair of points selects the drag. Without a given duration the move takes 0.1 seconds and the
// drag ten times that, 1.0. The start [100, 100] maps to 128 / 0.667 = 192 and 72 / 0.667 = 108;
// the end [900, 900] maps to 1728 and 972.
TEST_F(ActionExecutorTest, DragPairNotifiesBothPointsBeforeMovingAndDragsTenTimesTheDuration) {
    ActionResult result =
        move_mouse_to_coordinates(Json::parse("[[100, 100], [900, 900]]"), "drag", "", std::nullopt, kScale);

    // Unlike a single point, the pair adds no log line about the notified listener.
    EXPECT_EQ(recorded(),
              joined({"listener(192.0, 108.0)", "listener(1728.0, 972.0)", "move_to(192.0, 108.0, 0.1)",
                      "log: 鼠标已移动到拖拽起点: (192.0, 108.0)", "drag_to(1728.0, 972.0, 1.0)",
                      "log: 已完成拖拽操作: (192.0, 108.0) -> (1728.0, 972.0)"},
                     kReturnToCorner));
    EXPECT_EQ(result.action_str,
              "鼠标已移动到拖拽起点: (192.0, 108.0)\n已完成拖拽操作: (192.0, 108.0) -> (1728.0, 972.0)\n");
    // The mapped result keeps the shape of the input: a pair of points in, a pair of points out.
    EXPECT_EQ(result.mapped_coordinates.dump(), "[[192.0,108.0],[1728.0,972.0]]");
}

// The drag needs two points. With one, the step takes the single-point path: the pointer moves,
// the action is logged as unknown, no button is pressed, and the return to the corner still
// follows.
TEST_F(ActionExecutorTest, DragWithOnePointIsAnUnknownPointAction) {
    ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "drag", "", 0.1, kScale);

    EXPECT_EQ(recorded(), joined({"listener(960.0, 540.0)", "log: 已通知主窗口AI输出的坐标: (960.0, 540.0)",
                                  "move_to(960.0, 540.0, 0.1)", "log: 鼠标已移动到坐标: (960.0, 540.0)",
                                  "log: 未知操作: drag"},
                                 kReturnToCorner));
    // The unknown action leaves no trace in the action text, which mentions the move alone.
    EXPECT_EQ(result.action_str, "鼠标已移动到坐标: (960.0, 540.0)\n");
    EXPECT_EQ(result.mapped_coordinates.dump(), "[960.0,540.0]");
}

// An unknown action name does not end the step: the text is still pasted and sent at the place the
// pointer moved to. The action text reports the move and the sent text and leaves out the unknown
// action.
TEST_F(ActionExecutorTest, UnknownActionStillMovesAndTypes) {
    ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "swipe", "hi", 0.1, kScale);

    Lines lines = recorded();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4], "log: 未知操作: swipe");
    EXPECT_EQ(lines[5], "sleep(0.2)");
    EXPECT_EQ(lines[6], "clipboard(hi)");
    EXPECT_EQ(result.action_str, "鼠标已移动到坐标: (960.0, 540.0)\n已发送: hi\n");
}

// An action that is not a string is treated like an unknown name. The log shows it in Python's
// notation, so null reads None and a list of one string reads ['click'].
TEST_F(ActionExecutorTest, NonTextActionIsUnknownAndRenderedAsAValue) {
    for (auto [action, message] : {std::pair{Json(5), "log: 未知操作: 5"}, std::pair{Json(nullptr), "log: 未知操作: None"},
                                   std::pair{Json::array({"click"}), "log: 未知操作: ['click']"}}) {
        start_new_record();
        move_mouse_to_coordinates(Json::array({500, 500}), action, "", 0.1, kScale);
        Lines lines = recorded();
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[4], message);
        // The pointer has moved before the action is found to be unknown.
        EXPECT_EQ(lines[2], "move_to(960.0, 540.0, 0.1)");
    }
}

// The text argument may be any JSON value: null counts as no text, and the number 42 is sent as
// the characters 42. For a hotkey, null means that no keys were given, so the action text stays
// empty.
TEST_F(ActionExecutorTest, NonTextTypeInformation) {
    // A value that counts as empty types nothing; any other value is typed as it is rendered.
    ActionResult none = move_mouse_to_coordinates(Json::array({500, 500}), "click", nullptr, 0.1, kScale);
    EXPECT_EQ(none.action_str, "鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n");
    ActionResult number = move_mouse_to_coordinates(Json::array({500, 500}), "click", 42, 0.1, kScale);
    EXPECT_EQ(number.action_str, "鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n已发送: 42\n");
    ActionResult hotkey = move_mouse_to_coordinates(Json::array({0, 0}), "hotkey", nullptr, 0.1, kScale);
    EXPECT_EQ(hotkey.action_str, "");
}

// Checks how the text becomes keys. Whitespace separates names, which are renamed for the system
// and joined with "+" in the message; a word that itself joins names with "+" or "-" is split for
// the key press.
TEST_F(ActionExecutorTest, HotkeyRenamesKeysPerSystemAndTouchesNothingElse) {
    struct Case {
        const char* system;
        const char* text;
        // The keys as the message shows them; chord below is what is actually pressed. They differ
        // for joined words: "cmd+space" on macOS is reported as written but pressed as command and
        // space.
        const char* keys;
        const char* chord;
    };
    // Renaming is case-sensitive: "cmd" becomes "command" on macOS while "Cmd" stays. A sign
    // standing alone or after a joining sign is itself a key, as in "ctrl +" and "shift+-". The
    // ideographic and the no-break space separate names too. Blank text gives a chord without
    // keys, unlike the empty text in HotkeyWithoutKeysOnlySaysSo.
    const Case cases[] = {
        {"Windows", "ctrl c", "ctrl+c", "hotkey(ctrl, c)"},
        {"Darwin", "cmd space", "command+space", "hotkey(command, space)"},
        {"Darwin", "win d", "command+d", "hotkey(command, d)"},
        {"Darwin", "meta x", "command+x", "hotkey(command, x)"},
        {"Darwin", "Cmd space", "Cmd+space", "hotkey(Cmd, space)"},
        {"Windows", "meta l", "win+l", "hotkey(win, l)"},
        {"Windows", "win d", "win+d", "hotkey(win, d)"},
        {"Linux", "meta cmd", "win+cmd", "hotkey(win, cmd)"},
        // Names joined with "+" or "-" are those keys; the message keeps them as written.
        {"Linux", "ctrl+c", "ctrl+c", "hotkey(ctrl, c)"},
        {"Linux", "ctrl-a", "ctrl-a", "hotkey(ctrl, a)"},
        {"Windows", "Ctrl+Shift+T", "Ctrl+Shift+T", "hotkey(Ctrl, Shift, T)"},
        {"Darwin", "cmd+space", "cmd+space", "hotkey(command, space)"},
        {"Windows", "ctrl +", "ctrl++", "hotkey(ctrl, +)"},
        {"Linux", "shift+-", "shift+-", "hotkey(shift, -)"},
        {"Linux", "  ctrl\t shift\u3000t \n", "ctrl+shift+t", "hotkey(ctrl, shift, t)"},
        {"Linux", "   ", "", "hotkey()"},
        {"Linux", "alt\u00a0f4", "alt+f4", "hotkey(alt, f4)"},
    };
    for (const Case& c : cases) {
        start_new_record();
        set_os_name(c.system);

        ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "hotkey", c.text, 0.1, kScale);

        std::string message = std::string("执行热键操作: ") + c.keys;
        // Comparing the entire record shows that a hotkey neither notifies the listener nor moves
        // the pointer, waits or returns to the corner.
        EXPECT_EQ(recorded(), Lines({"log: " + message, c.chord})) << c.system << " " << c.text;
        EXPECT_EQ(result.action_str, message + "\n");
        // The given point is valid but unused, so no mapped coordinates are reported.
        EXPECT_TRUE(result.mapped_coordinates.is_null());
    }
}

// Names are checked before the chord begins, so a wrong name later in the text cannot leave
// earlier keys half done. The error names the faulty part, "foo" in "ctrl-shift-foo".
TEST_F(ActionExecutorTest, AHotkeyNamingAnUnknownKeyFailsNamingItBeforeAnythingIsLoggedOrPressed) {
    struct Case {
        const char* text;
        const char* named;
    };
    // Where splitting leaves an empty part, the whole word is named: "ctrl+a+" ends in a joining
    // sign with nothing after it, and "+a" starts with one.
    const Case cases[] = {{"ctrl foo", "foo"}, {"ctrl+foo", "foo"}, {"ctrl-shift-foo", "foo"}, {"ctrl+a+", "ctrl+a+"},
                          {"ctrl +a", "+a"}};
    for (const Case& c : cases) {
        start_new_record();
        try {
            move_mouse_to_coordinates(Json::array({500, 500}), "hotkey", c.text, 0.1, kScale);
            // Reached only when the call returned. The try block is used instead of EXPECT_THROW
            // because the message is compared too.
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), std::string("未知的按键名称: ") + c.named);
        }
        EXPECT_EQ(recorded(), Lines()) << c.text;
    }
}

// A step whose keys the keyboard cannot press fails before it notifies the
// listener, moves the pointer or replaces the user's clipboard.
TEST_F(ActionExecutorTest, KeysTheKeyboardCannotPressFailTheStepBeforeItActs) {
    struct Case {
        const char* system;
        const char* action;
        const char* text;
        const char* unpressable;
    };
    // Each row blocks one key the step would need: a letter or modifier of the paste chord
    // (Ctrl+V, or Command+V on macOS), the Enter key that sends the text, or a key of the hotkey
    // itself. The drag row has a single point, so its keys are checked even though the action
    // would turn out unknown.
    const Case cases[] = {
        {"Linux", "click", "hello", "v"},
        {"Windows", "drag", "hello", "ctrl"},
        {"Linux", "long_press", "hello", "enter"},
        {"Darwin", "click", "hello", "command"},
        {"Linux", "hotkey", "ctrl a", "a"},
    };
    for (const Case& c : cases) {
        set_os_name(c.system);
        start_new_record();
        // Set after start_new_record, which replaces automation_ and would lose the setting.
        automation_->make_unpressable(c.unpressable);
        try {
            move_mouse_to_coordinates(Json::array({500, 500}), c.action, c.text, 0.1, kScale);
            ADD_FAILURE() << "no failure for " << c.action;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), std::string("按键不在当前键盘映射中: ") + c.unpressable);
        }
        // An empty record means that neither the listener nor the pointer nor the clipboard was
        // reached.
        EXPECT_EQ(recorded(), Lines()) << c.system << " " << c.action;
    }
}

// Empty text is not an error: the step logs that no keys were given and ends normally, with no
// chord and an empty action text.
TEST_F(ActionExecutorTest, HotkeyWithoutKeysOnlySaysSo) {
    ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "hotkey", "", 0.1, kScale);

    EXPECT_EQ(recorded(), Lines({"log: 热键操作但未提供快捷键信息"}));
    EXPECT_EQ(result.action_str, "");
    EXPECT_TRUE(result.mapped_coordinates.is_null());
}

// This action consists of the 3 second wait between two log lines. The point and the text "hello"
// are both ignored, so nothing is moved, pasted or returned to the corner.
TEST_F(ActionExecutorTest, PageLoadingWaitsAndTypesNothing) {
    ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "page_loading", "hello", 0.1, kScale);

    EXPECT_EQ(recorded(), Lines({"log: 检测到页面正在加载，暂停3秒...", "sleep(3.0)", "log: 暂停结束，继续操作"}));
    EXPECT_EQ(result.action_str, "检测到页面正在加载，暂停3秒...\n暂停结束，继续操作\n");
    EXPECT_TRUE(result.mapped_coordinates.is_null());
}

// Two points are valid only for a drag. The mismatch is found before the listener is told, so the
// record stays empty.
TEST_F(ActionExecutorTest, PointPairWithClickFailsBeforeAnythingHappens) {
    EXPECT_THROW(move_mouse_to_coordinates(Json::parse("[[100, 100], [900, 900]]"), "click", "", 0.1, kScale),
                 std::exception);
    EXPECT_EQ(recorded(), Lines());
}

// The shape of the coordinates is checked ahead of the action, so a list that is too short, or a
// string, fails even where the point would not be used.
TEST_F(ActionExecutorTest, BadCoordinatesFailForEveryActionIncludingThoseThatIgnoreThem) {
    for (const char* action : {"click", "page_loading", "hotkey"}) {
        EXPECT_THROW(move_mouse_to_coordinates(Json::array({5}), action, "ctrl c", 0.1, kScale), std::exception)
            << action;
        EXPECT_THROW(move_mouse_to_coordinates(Json("5, 5"), action, "ctrl c", 0.1, kScale), std::exception) << action;
    }
    // fix_coordinates lets a non-numeric entry pass, as CoordinateCleanup shows, so it is the
    // later handling of the point that fails here, still before anything is recorded.
    EXPECT_THROW(move_mouse_to_coordinates(Json::array({"a", 5}), "click", "", 0.1, kScale), std::exception);
    EXPECT_EQ(recorded(), Lines());
}

// The scale is 1.0 here, so 5 maps to 5 * 720 / 1000 = 3.6.
TEST_F(ActionExecutorTest, OutOfRangeCoordinatesAreCleanedBeforeMapping) {
    ActionResult result = move_mouse_to_coordinates(Json::array({2000000, 5}), "click", "", 0.1, 1.0);

    Lines lines = recorded();
    ASSERT_GE(lines.size(), 4u);
    // The input 2000000 is limited to 100000, which mapping alone would turn into 128000; the
    // limit therefore holds for the mapped value as well.
    EXPECT_EQ(lines[0], "listener(100000.0, 3.6)");
    // The limited value is an integer and so appears without a decimal part in the log and the
    // result, while the listener takes doubles and shows 100000.0.
    EXPECT_EQ(lines[3], "log: 鼠标已移动到坐标: (100000, 3.6)");
    EXPECT_EQ(result.mapped_coordinates.dump(), "[100000,3.6]");

    // Surplus numbers after the first two are dropped: [500, 500, 7] is the point [500, 500].
    ActionResult extra = move_mouse_to_coordinates(Json::array({500, 500, 7}), "click", "", 0.1, kScale);
    EXPECT_EQ(extra.mapped_coordinates.dump(), "[960.0,540.0]");
}

// Tests the cleaning on its own, without the fixture. Results are compared as dumped text, because
// that tells the integer 100000 from the real 100000.0.
TEST(CoordinateCleanup, ValidateAndFix) {
    // Values are limited to -100000 to 100000, and a limited value takes the integer form of the
    // limit, which also holds for 100000.0 lying exactly on it. Other values keep their type. From
    // a list of points the first two are kept, each cut to two numbers.
    const std::pair<const char*, const char*> fixed[] = {
        {"[2000000, 5]", "[100000,5]"},
        {"[500, 500, 7]", "[500,500]"},
        {"[-2000000.5, 3.5]", "[-100000,3.5]"},
        {"[100000.0, -100000]", "[100000,-100000]"},
        {"[\"a\", null]", "[\"a\",null]"},
        {"[[1, 2, 3], [4, 5, 6], [7, 8]]", "[[1,2],[4,5]]"},
        {"[[1, 2000000], [-3e9, 4.5]]", "[[1,100000],[-100000,4.5]]"},
    };
    for (auto [input, expected] : fixed) EXPECT_EQ(fix_coordinates(Json::parse(input)).dump(), expected) << input;

    // The refused shapes: fewer than two entries, no list at all, one point in a list, a point
    // mixed with a number, and a pair in which either point is too short.
    for (const char* bad : {"[]", "[1]", "5", "null", "[[1, 2]]", "[[1, 2], 3]", "[[1], [2, 3]]", "[[1, 2], [3]]"})
        EXPECT_THROW(fix_coordinates(Json::parse(bad)), std::exception) << bad;

    // A value that is not a number comes back unchanged; validate_coordinate limits numbers and
    // does not check types.
    EXPECT_EQ(validate_coordinate(Json("text")), Json("text"));
    EXPECT_EQ(validate_coordinate(Json(12.5)).dump(), "12.5");
    // A value that is not finite names no point: it is no limited edge either.
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with both limits and infinity would be cut to 100000, a point nobody
    // asked for, so both need a check of their own. It has to work for a lone value, a point and a
    // pair of points.
    for (double value : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        EXPECT_THROW(validate_coordinate(Json(value)), std::invalid_argument) << value;
        EXPECT_THROW(fix_coordinates(Json::array({500, value})), std::invalid_argument) << value;
        EXPECT_THROW(fix_coordinates(Json::array({Json::array({1, 2}), Json::array({value, 4})})),
                     std::invalid_argument)
            << value;
    }
}

// The same refusal seen from the executor: it comes before the action is looked at, so page
// loading and hotkeys, which use no point, fail as well.
TEST_F(ActionExecutorTest, NonFiniteCoordinatesFailEveryActionBeforeAnythingHappens) {
    for (const char* action : {"click", "long_press", "drag", "page_loading", "hotkey"}) {
        for (const Json& coordinates :
             {Json::array({std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}),
              Json::array({500, std::numeric_limits<double>::infinity()})}) {
            try {
                move_mouse_to_coordinates(coordinates, action, "ctrl c", 0.1, kScale);
                ADD_FAILURE() << action << " " << coordinates.dump();
            } catch (const std::invalid_argument& error) {
                // Only the beginning is compared, since the message ends with the value received.
                EXPECT_TRUE(std::string(error.what()).starts_with("坐标格式无效: 坐标值不是有限的数字, 收到 "))
                    << error.what();
            }
        }
    }
    // Checked once after the loops: the record is not renewed in between, so it covers all ten
    // calls.
    EXPECT_EQ(recorded(), Lines());
}

// A screenshot that cannot be read is tolerated: with no size to map by, the numbers are used as
// pixels, so [500, 500] with scale 1.0 stays at 500.0, 500.0 instead of becoming 640, 360.
TEST_F(ActionExecutorTest, MissingScreenshotMapsWithoutSize) {
    std::filesystem::remove(screenshot_path_);
    ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.1, 1.0);

    Lines lines = recorded();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "move_to(500.0, 500.0, 0.1)");
    EXPECT_EQ(result.mapped_coordinates.dump(), "[500.0,500.0]");
}

// A missing setting, unlike a missing image, fails the step before it acts. The first call shows
// that it throws and records nothing; the second is made to read the message.
TEST_F(ActionExecutorTest, ScreenshotSectionWithoutInputPathFails) {
    SCREENSHOT_CONFIG = Json::object();
    EXPECT_THROW(move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.1, 1.0), std::exception);
    EXPECT_EQ(recorded(), Lines());
    try {
        move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.1, 1.0);
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "配置文件的 screenshot_config 缺少键 input_path");
    }
}

// An exception from the listener is caught and logged in place of the line saying it was notified;
// the click, the return and the action text are the same as with a working listener.
TEST_F(ActionExecutorTest, FailingListenerIsLoggedAndTheStepGoesOn) {
    set_coordinate_callback([](double, double) -> void { throw std::runtime_error("窗口已关闭"); });

    ActionResult result = move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.1, kScale);
    EXPECT_EQ(recorded(), joined({"log: 调用坐标回调函数时出错: 窗口已关闭", "move_to(960.0, 540.0, 0.1)",
                                  "log: 鼠标已移动到坐标: (960.0, 540.0)", "click()", "log: 已点击 (960.0, 540.0)"},
                                 kReturnToCorner));
    EXPECT_EQ(result.action_str, "鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n");

    start_new_record();
    move_mouse_to_coordinates(Json::parse("[[100, 100], [900, 900]]"), "drag", "", 0.1, kScale);
    Lines lines = recorded();
    // The drag calls the listener once per point, and the failure at the first point does not keep
    // the second from being announced.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "log: 调用坐标回调函数时出错: 窗口已关闭"), 2);
}

// With no listener installed, the log line about notifying it is missing too, so the record starts
// with the move.
TEST_F(ActionExecutorTest, WithoutListenerNothingIsNotified) {
    set_coordinate_callback({});
    move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.1, kScale);

    EXPECT_EQ(recorded(), joined({"move_to(960.0, 540.0, 0.1)", "log: 鼠标已移动到坐标: (960.0, 540.0)", "click()",
                                  "log: 已点击 (960.0, 540.0)"},
                                 kReturnToCorner));
}

// Records each wait like RecordingSleeper and fails the n-th, as a stop that
// ends a wait early would.
class FailingSleeper : public testing::RecordingSleeper {
public:
    // failing_call counts from 1. The record is shared with the fixture, so these waits line up
    // with the other operations.
    FailingSleeper(std::shared_ptr<testing::OperationRecord> record, int failing_call)
        : RecordingSleeper(std::move(record)), failing_call_(failing_call) {}
    void sleep_seconds(double seconds) override {
        // Recorded before the throw, so the wait that fails is still the last line ahead of the
        // clean-up.
        RecordingSleeper::sleep_seconds(seconds);
        if (++calls_ == failing_call_) throw std::runtime_error("wait ended");
    }

private:
    int failing_call_;
    int calls_ = 0;
};

// Whatever a step still holds when it fails has to be let go, or the user would be left with a
// button or a modifier key down. Each row makes one operation or one wait fail and gives the lines
// the record has to end with.
TEST_F(ActionExecutorTest, WhatAFailedStepHeldIsReleasedNewestFirst) {
    struct Case {
        const char* system;
        const char* action;
        const char* text;
        const char* failing_operation;  // or empty
        int failing_wait;               // or 0
        Lines tail;                     // the record's end
    };
    // On macOS with text the fourth wait is the one right after key_down(command): 0.2, 0.1, 0.2,
    // then 0.1. A long press there holds both the button and Command, and Command, pressed last,
    // is released first.
    const Case cases[] = {
        {"Linux", "long_press", "hello", "hotkey", 0, {"hotkey(ctrl, v)", "mouse_up()"}},
        {"Linux", "long_press", "hello", "press", 0, {"press(enter)", "mouse_up()"}},
        {"Linux", "long_press", "", "", 1, {"sleep(0.2)", "mouse_up()"}},
        {"Darwin", "click", "hello", "press", 0, {"press(v)", "key_up(command)"}},
        {"Darwin", "click", "hello", "", 4, {"key_down(command)", "sleep(0.1)", "key_up(command)"}},
        {"Darwin", "long_press", "hello", "press", 0, {"press(v)", "key_up(command)", "mouse_up()"}},
        // What did not go down is not let go.
        {"Linux", "long_press", "", "mouse_down", 0, {"log: 鼠标已移动到坐标: (960.0, 540.0)", "mouse_down()"}},
        {"Linux", "long_press", "", "move_to", 0, {"move_to(960.0, 540.0, 0.1)"}},
    };
    set_coordinate_callback({});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + c.action + " " + c.failing_operation + " " +
                     std::to_string(c.failing_wait));
        set_os_name(c.system);
        start_new_record();
        automation_->fail_on(c.failing_operation);
        // Replaces the sleeper start_new_record has just installed, so it must follow that call
        // and take the new record.
        if (c.failing_wait) set_sleeper(std::make_shared<FailingSleeper>(record_, c.failing_wait));

        EXPECT_THROW(move_mouse_to_coordinates(Json::array({500, 500}), c.action, c.text, 0.1, kScale),
                     std::runtime_error);

        Lines lines = recorded();
        ASSERT_GE(lines.size(), c.tail.size());
        EXPECT_EQ(Lines(lines.end() - c.tail.size(), lines.end()), c.tail);
        // The tail alone would not show a second release or one out of place, so the releases in
        // the whole record are counted: one where the button was down, none otherwise.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "mouse_up()"), c.tail.back() == "mouse_up()" ? 1 : 0);
    }
}

// A failing operation is not swallowed: the exception leaves the call, the text is not put on the
// clipboard, and the attempted click stays the last line, with no return to the corner.
TEST_F(ActionExecutorTest, FailingFacilityOperationLeavesTheStep) {
    automation_->fail_on("click");
    EXPECT_THROW(move_mouse_to_coordinates(Json::array({500, 500}), "click", "hello", 0.1, kScale), std::runtime_error);
    Lines lines = recorded();
    EXPECT_EQ(lines.back(), "click()");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "clipboard(hello)"), 0);
}

// A stop pressed during a wait of the step: what was under way has ended, and
// no further pointer, keyboard or clipboard operation begins. Only the last
// wait, the settle after the return to the corner, lets the step end normally.
TEST_F(ActionExecutorTest, AStopDuringAWaitEndsTheStepBeforeItsNextOperation) {
    // The undisturbed click with text. It contains five waits (0.2, 0.1, 0.5, 0.5 and 1.5
    // seconds), which is why the loop runs from 1 to 5.
    const Lines whole_step = {"move_to(960.0, 540.0, 0.1)", "log: 鼠标已移动到坐标: (960.0, 540.0)", "click()",
                              "log: 已点击 (960.0, 540.0)", "sleep(0.2)", "clipboard(hello)", "sleep(0.1)",
                              "hotkey(ctrl, v)", "log: 已粘贴: hello", "sleep(0.5)", "press(enter)", "sleep(0.5)",
                              "log: 已发送", "move_to(0.0, 0.0, 0.1)", "sleep(1.5)"};
    set_coordinate_callback({});
    for (int wait = 1; wait <= 5; ++wait) {
        // A flag still set from the round before would end the step ahead of its first operation.
        should_exit = false;
        start_new_record();
        sleeper_->stop_during_wait(wait);
        bool last_wait = wait == 5;
        if (last_wait) {
            EXPECT_NO_THROW(move_mouse_to_coordinates(Json::array({500, 500}), "click", "hello", 0.1, kScale));
        } else {
            EXPECT_THROW(move_mouse_to_coordinates(Json::array({500, 500}), "click", "hello", 0.1, kScale),
                         StopRequested)
                << "wait " << wait;
        }
        Lines lines = recorded();
        auto nth_wait = whole_step.begin();
        // Moves the iterator just past the n-th wait. For the first wait it passes four other
        // lines and then sleep(0.2) at index 4, stopping at index 5, so the expected record is the
        // first five lines; for the second it is the first seven.
        for (int seen = 0; seen < wait; ++nth_wait) seen += nth_wait->starts_with("sleep(");
        EXPECT_EQ(lines, Lines(whole_step.begin(), nth_wait)) << "wait " << wait;
    }
}

// With the flag set beforehand, each action throws StopRequested and records nothing, not even the
// log line that page loading begins with. The flag is set once and stays set for all four;
// TearDown clears it.
TEST_F(ActionExecutorTest, AStopBeforeTheStepLetsNothingHappen) {
    should_exit = true;
    for (const char* action : {"click", "drag", "hotkey", "page_loading"}) {
        start_new_record();
        EXPECT_THROW(move_mouse_to_coordinates(Json::array({500, 500}), action, "ctrl c", 0.1, kScale), StopRequested)
            << action;
        EXPECT_EQ(recorded(), Lines()) << action;
    }
}

// The stop takes effect as the wait ends: the line announcing that the step goes on is not logged.
TEST_F(ActionExecutorTest, AStopDuringThePageLoadingWaitEndsTheStep) {
    sleeper_->stop_during_wait(1);
    EXPECT_THROW(move_mouse_to_coordinates(Json::array({0, 0}), "page_loading", "", 0.1, kScale), StopRequested);
    EXPECT_EQ(recorded(), Lines({"log: 检测到页面正在加载，暂停3秒...", "sleep(3.0)"}));
}

// The program's own windows (the control window, the log console) never get
// the run's input: a press waits for them to step aside, and fails the step
// when they cannot; keys are not sent while one of them has the focus.
class OwnWindowsTest : public ActionExecutorTest {
protected:
    void SetUp() override {
        // Has to run first, because it creates the record the scripted windows are attached to.
        ActionExecutorTest::SetUp();
        own_ = std::make_shared<testing::ScriptedOwnWindows>(record_);
        set_own_windows_service(own_);
    }
    void TearDown() override {
        // Taken out before the base class dismantles the rest, in the reverse order of SetUp.
        set_own_windows_service(nullptr);
        ActionExecutorTest::TearDown();
    }

    // Covers the point until it has been asked `times` times: a window stepping aside meanwhile.
    void cover_for(ScreenPoint point, int times) {
        // std::function copies its target, so the count lives behind a shared pointer and all
        // copies use the same one. Questions about other points are not counted, because && stops
        // at the first false. With times == 3 the first three questions find the window there and
        // the fourth finds the point free.
        auto asked = std::make_shared<int>(0);
        own_->covers = [point, times, asked](ScreenPoint at) { return at == point && (*asked)++ < times; };
    }

    // Returns the message of the failure, or an empty string when the step ended normally. Only
    // std::runtime_error is caught; an std::invalid_argument would leave this function and fail
    // the test.
    std::string failure_of(const std::function<void()>& step) {
        try {
            step();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    long count_of(const std::string& line) {
        Lines lines = recorded();
        return std::count(lines.begin(), lines.end(), line);
    }

    std::shared_ptr<testing::ScriptedOwnWindows> own_;
};

// The point is asked about after the pointer has moved there. Each answer that it is covered costs
// a wait of 0.02 seconds, so three such answers give three waits, and the click follows once the
// point is free.
TEST_F(OwnWindowsTest, APressWaitsUntilTheWindowHasSteppedAside) {
    cover_for({960, 540}, 3);
    move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.1, kScale);
    EXPECT_EQ(recorded(), joined({"listener(960.0, 540.0)", "log: 已通知主窗口AI输出的坐标: (960.0, 540.0)",
                                  "move_to(960.0, 540.0, 0.1)", "log: 鼠标已移动到坐标: (960.0, 540.0)",
                                  "sleep(0.02)", "sleep(0.02)", "sleep(0.02)", "click()", "log: 已点击 (960.0, 540.0)"},
                                 kReturnToCorner));
}

// Here the window stays over the point, so the waiting has to end in a failure. Scrolling counts
// as a press too, since it would act on the window under the pointer.
TEST_F(OwnWindowsTest, APressOnAWindowThatCannotStepAsideFailsTheStepWithoutPressing) {
    const char* const pressing[] = {"click", "double_click", "right_click", "long_press", "scroll_up", "scroll_down"};
    for (const char* action : pressing) {
        start_new_record();
        // The previous object still writes to the old record, so a new one is attached after each
        // start_new_record.
        own_ = std::make_shared<testing::ScriptedOwnWindows>(record_);
        set_own_windows_service(own_);
        own_->covers = [](ScreenPoint at) { return at == ScreenPoint{960, 540}; };
        std::string failure =
            failure_of([&] { move_mouse_to_coordinates(Json::array({500, 500}), action, "", 0.1, kScale); });
        EXPECT_EQ(failure, "拒绝在 (960, 540) 操作：那里是Tenvik自己的窗口，窗口无法让开（屏幕太小），"
                           "为免操作到Tenvik本身，本步失败")
            << action;
        // Checks all the pressing operations for each action, so that a step which pressed in
        // another way than its own would be noticed as well.
        for (const char* operation : {"click()", "double_click()", "right_click()", "mouse_down()", "scroll(500)",
                                      "scroll(-500)"})
            EXPECT_EQ(count_of(operation), 0) << action << " " << operation;
    }
}

// The start at (192, 108) is free and only the end is covered. The end has to be examined before
// the drag starts, because once the button is down the drop would land on the window.
TEST_F(OwnWindowsTest, ADragEndingOnAWindowThatCannotStepAsideIsNotBegun) {
    own_->covers = [](ScreenPoint at) { return at == ScreenPoint{1728, 972}; };
    std::string failure = failure_of(
        [] { move_mouse_to_coordinates(Json::parse("[[100, 100], [900, 900]]"), "drag", "", std::nullopt, kScale); });
    EXPECT_TRUE(failure.starts_with("拒绝在 (1728, 972) 操作")) << failure;
    EXPECT_EQ(count_of("drag_to(1728.0, 972.0, 1.0)"), 0);
}

// Keys go to the window that has the focus, wherever the pointer is, so focus is checked for keys
// as the covered point is for presses. A hotkey is refused outright.
TEST_F(OwnWindowsTest, KeysAreNotSentWhileAnOwnWindowHasTheFocus) {
    own_->focused = true;
    const std::string refused = "拒绝执行按键操作：键盘焦点在Tenvik自己的窗口上，按键会进入Tenvik而不是目标程序，本步失败";
    EXPECT_EQ(failure_of([] { move_mouse_to_coordinates(Json::array({500, 500}), "hotkey", "ctrl a", 0.1, kScale); }),
              refused);
    EXPECT_EQ(count_of("hotkey(ctrl, a)"), 0);
    // The text after a click is pasted with keys too: the click happens, the paste does not.
    start_new_record();
    own_ = std::make_shared<testing::ScriptedOwnWindows>(record_);
    own_->focused = true;
    set_own_windows_service(own_);
    EXPECT_EQ(failure_of([] { move_mouse_to_coordinates(Json::array({500, 500}), "click", "你好", 0.1, kScale); }),
              refused);
    // The refusal comes from the paste and not from the press: the click is recorded once, while
    // the paste chord and the Enter key are absent.
    EXPECT_EQ(count_of("click()"), 1);
    EXPECT_EQ(count_of("hotkey(ctrl, v)"), 0);
    EXPECT_EQ(count_of("press(enter)"), 0);
}

}  // namespace
}  // namespace tenvik
