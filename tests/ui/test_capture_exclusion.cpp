// ctest-labels: unit
#include <gtest/gtest.h>

#include <memory>

#include "platform/os_name.h"
#include "support/output_capture.h"
#include "support/recording_window_services.h"
#include "ui/capture_exclusion.h"

namespace tenvik {
namespace {

using Lines = std::vector<std::string>;

const std::string TITLE = "Tenvik电脑";
const NativeWindowHandle HANDLE = 4660;

// The window services and the system name are global, so each test installs its own recorder and
// puts both back afterwards. This lets the Windows and macOS paths run on any system.
class CaptureExclusion : public ::testing::Test {
protected:
    void SetUp() override { set_window_services(services); }
    void TearDown() override {
        set_window_services(nullptr);
        set_os_name(original_os);
    }

    Lines exclude_on(const std::string& os) {
        set_os_name(os);
        // Capturing starts after the system name is set and ends with the function, so the lines
        // returned are those of this one call.
        testing::CoutCapture capture;
        exclude_window_from_capture(HANDLE, TITLE);
        return capture.lines();
    }

    std::shared_ptr<testing::RecordingWindowServices> services = std::make_shared<testing::RecordingWindowServices>();
    // Read while the fixture is constructed, before a test can change the name.
    std::string original_os = os_name();
};

TEST_F(CaptureExclusion, WindowsMakesTheWindowLayeredAndExcludesItFromCapture) {
    // A style bit that is already set must survive: 0x100 (256) combined with the layered bit
    // 0x80000 (524288) gives the 524544 expected below.
    services->window_long = 0x100;
    Lines log = exclude_on("Windows");
    EXPECT_EQ(services->calls, (Lines{"GetWindowLongW(4660, -20)", "SetWindowLongW(4660, -20, 524544)",
                                      "SetLayeredWindowAttributes(4660, 0, 229, 2)",
                                      "SetWindowDisplayAffinity(4660, 17)"}));
    EXPECT_EQ(log, Lines{"窗口已设置为不可被截图"});
}

TEST_F(CaptureExclusion, WindowsReportsACallThatCannotBeMadeAndGoesOn) {
    struct Case {
        std::string unavailable_call;
        std::size_t calls_made;
    };
    // The failing call is itself recorded, hence 4 for the last call of the sequence and 1 for the
    // first, after which the other three are not tried. In both cases the error line takes the
    // place of the success line.
    for (const Case& c : {Case{"SetWindowDisplayAffinity", 4}, Case{"GetWindowLongW", 1}}) {
        SCOPED_TRACE(c.unavailable_call);
        services->calls.clear();
        services->unavailable_calls = {{c.unavailable_call, "user32 lacks it"}};
        Lines log = exclude_on("Windows");
        EXPECT_EQ(services->calls.size(), c.calls_made);
        EXPECT_EQ(log, Lines{"设置窗口不可被截图时出错: user32 lacks it"});
    }
}

TEST_F(CaptureExclusion, TheLogConsoleIsKeptOutOfCapturesOnWindowsOnly) {
    auto keep_out_on = [&](const std::string& os) {
        set_os_name(os);
        // Cleared on each use, so every check sees the calls of its own run only.
        services->calls.clear();
        testing::CoutCapture capture;
        keep_log_console_out_of_capture(HANDLE);
        return capture.lines();
    };
    // Its look stays: no layered style, only the affinity, and nothing logged.
    EXPECT_EQ(keep_out_on("Windows"), Lines{});
    EXPECT_EQ(services->calls, Lines{"SetWindowDisplayAffinity(4660, 17)"});

    services->unavailable_calls = {{"SetWindowDisplayAffinity", "(5): 拒绝访问。"}};
    EXPECT_EQ(keep_out_on("Windows"), Lines{"设置后台日志窗口不可被截图时出错: (5): 拒绝访问。"});

    // Lifts the refusal, so that the silence on the other systems cannot be confused with a failed
    // call.
    services->unavailable_calls.clear();
    for (const std::string os : {"Linux", "Darwin"}) {
        EXPECT_EQ(keep_out_on(os), Lines{}) << os;
        EXPECT_EQ(services->calls, Lines{}) << os;
    }
}

TEST_F(CaptureExclusion, MacosHidesTheFirstWindowWithTheTitleAndFindsItsNumber) {
    // Two windows share the title, and only number 2, the first, may be changed. In the screen
    // list the entry without a name and the one named Dock must be passed over, and 77 is reported
    // rather than 78.
    services->windows = {{1, "其他窗口"}, {2, TITLE}, {3, TITLE}};
    services->screen_windows = {{std::nullopt, 5}, {"Dock", 6}, {TITLE, 77}, {TITLE, 78}};
    Lines log = exclude_on("Darwin");
    EXPECT_EQ(services->calls, (Lines{"NSApplication.windows()", "setSharingType(2, NSWindowSharingNone)",
                                      "setLevel(2, 1000)",
                                      "CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID)"}));
    EXPECT_EQ(log, (Lines{"macOS系统：窗口透明度设置已应用", "macOS系统：窗口已设置为不可被截图",
                          "macOS系统：窗口级别已设置为最高", "macOS系统：找到窗口ID: 77"}));
}

TEST_F(CaptureExclusion, MacosWithoutAMatchingWindowSetsAndLogsNothingForIt) {
    services->windows = {{1, "其他窗口"}};
    services->screen_windows = {{"其他窗口", 9}};
    Lines log = exclude_on("Darwin");
    // The two calls left are the queries for the application's windows and for the screen list; no
    // setter runs. The transparency line is logged even without a match.
    EXPECT_EQ(services->calls.size(), 2u);
    EXPECT_EQ(log, Lines{"macOS系统：窗口透明度设置已应用"});
}

TEST_F(CaptureExclusion, MacosWithoutTheWindowListSkipsTheLookupOnly) {
    services->windows = {{2, TITLE}};
    services->list_available = false;
    Lines log = exclude_on("Darwin");
    // The last recorded call is the level change, so the screen list is not queried. Its absence
    // is logged as a skipped step, not as an error.
    EXPECT_EQ(services->calls.back(), "setLevel(2, 1000)");
    EXPECT_EQ(log, (Lines{"macOS系统：窗口透明度设置已应用", "macOS系统：窗口已设置为不可被截图",
                          "macOS系统：窗口级别已设置为最高", "macOS系统：Quartz模块未安装，跳过额外防截图设置"}));
}

TEST_F(CaptureExclusion, MacosFailureLogsTheErrorAndTheNoteAndSkipsTheRest) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> unavailable_calls;
        std::vector<ScreenWindowEntry> screen_windows;
        // The lines logged before the failure. The error line and the closing note follow them in
        // every case.
        Lines expected_log_start;
        // Left empty where the wording of the error is not fixed; then only its prefix is checked.
        std::string expected_error;
    };
    const Lines hidden = {"macOS系统：窗口透明度设置已应用", "macOS系统：窗口已设置为不可被截图",
                          "macOS系统：窗口级别已设置为最高"};
    // The first two cases keep a matching screen entry, so a lookup that wrongly went on would add
    // a line with its ID. In the third, the first entry with the title has no number, which counts
    // as a failure: the search does not move on to 8.
    const Case cases[] = {
        {"no application windows", {{"NSApplication.windows", "AppKit missing"}}, {{TITLE, 7}},
         {"macOS系统：窗口透明度设置已应用"}, "AppKit missing"},
        {"level refused", {{"setLevel", "level refused"}}, {{TITLE, 7}},
         {"macOS系统：窗口透明度设置已应用", "macOS系统：窗口已设置为不可被截图"}, "level refused"},
        {"entry without number", {}, {{TITLE, std::nullopt}, {TITLE, 8}}, hidden, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services->calls.clear();
        services->windows = {{2, TITLE}};
        services->unavailable_calls = c.unavailable_calls;
        services->screen_windows = c.screen_windows;
        Lines log = exclude_on("Darwin");
        // Has to stop the test on a mismatch, since the slice and the index below would run past
        // the end of a shorter log. For "level refused" it is 2 + 2 = 4 lines.
        ASSERT_EQ(log.size(), c.expected_log_start.size() + 2);
        EXPECT_EQ(Lines(log.begin(), log.begin() + c.expected_log_start.size()), c.expected_log_start);
        std::string error_line = log[log.size() - 2];
        // A search from the back limited to position 0 matches only at the start, so this is a
        // prefix test.
        EXPECT_EQ(error_line.rfind("macOS系统：设置窗口不可被截图时出错: ", 0), 0u) << error_line;
        if (!c.expected_error.empty()) {
            EXPECT_EQ(error_line, "macOS系统：设置窗口不可被截图时出错: " + c.expected_error);
        }
        EXPECT_EQ(log.back().rfind("注意：", 0), 0u) << log.back();
    }
}

TEST_F(CaptureExclusion, OtherSystemsOnlyLogTheDefaultLine) {
    for (std::string os : {"Linux", "FreeBSD"}) {
        EXPECT_EQ(exclude_on(os), Lines{os + "系统：使用默认窗口设置"});
    }
    // The calls are not cleared between the two systems, so this one check covers both.
    EXPECT_TRUE(services->calls.empty());
}

}  // namespace
}  // namespace tenvik
