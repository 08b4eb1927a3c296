// ctest-labels: e2e gui net keyring
//
// The real control_app on a display of its own, against the fake model
// service and a private keyring, with the input probe window as the target.
// The test drives the real widgets with xdotool and reads the control
// window's state from its pixels: the status line's background tells its
// style, the start button's colour tells idle from running, and the status
// emoji's colour tells the ends apart (the green ✅ of a completed run, the red
// ❌ of a failed one). A look at the pixels is what a user does, and needs no
// hook in the application.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "common/version.h"
#include "platform/credential_store.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/child_process.h"
#include "support/control_window_layout.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/keyring_session.h"
#include "support/program_run.h"
#include "support/run_folder.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/test_keys.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"
#include "support/x11_window.h"
#include "support/tree_paths.h"
#include "support/xdotool.h"

namespace tenvik {
namespace {

using testing::wait_until;

namespace fs = std::filesystem;

const std::string kTitle = "Tenvik电脑";
const std::string kLogTitle = "后台日志";

using testing::kKeyField;
using testing::kSaveButton;
using testing::kStartButton;
using testing::kStartButtonFace;
using testing::kStopButton;
using testing::kTaskBox;
using testing::Spot;
// The inside of the status line, below its border.
const int kStatusTop = 340;
const int kStatusBottom = 374;
const int kStatusLeft = 22;
const int kStatusRight = 498;

using testing::find_window;
using testing::window_geometry;
using testing::xdotool;
using Rectangle = testing::WindowRectangle;

void click(const std::string& window, Spot spot) { testing::click_in_window(window, spot.x, spot.y); }

void type_into(const std::string& window, Spot spot, const std::string& text) {
    click(window, spot);
    xdotool({"type", "--delay", "5", text});
}

struct Colour {
    int red;
    int green;
    int blue;
};

bool near(const unsigned char* pixel, Colour colour) {
    return std::abs(pixel[0] - colour.red) <= 3 && std::abs(pixel[1] - colour.green) <= 3 &&
           std::abs(pixel[2] - colour.blue) <= 3;
}

// What the control window shows, read from a screenshot of the screen.
struct ShownState {
    std::string style;  // "blue", "red", "orange", "grey" or "" for none of them
    bool start_enabled = false;
    bool green_emoji = false;
};

ShownState read_state(const RgbImage& screen, const Rectangle& window) {
    auto pixel = [&](int x, int y) {
        return &screen.pixels[(static_cast<std::size_t>(window.y + y) * screen.width + window.x + x) * 3];
    };
    const std::pair<const char*, Colour> backgrounds[] = {{"blue", {0xe3, 0xf2, 0xfd}},
                                                          {"red", {0xff, 0xeb, 0xee}},
                                                          {"orange", {0xff, 0xf3, 0xe0}},
                                                          {"grey", {0xec, 0xef, 0xf1}}};
    ShownState state;
    int best = 0;
    int green = 0;
    for (const auto& [name, colour] : backgrounds) {
        int count = 0;
        for (int y = kStatusTop; y <= kStatusBottom; ++y)
            for (int x = kStatusLeft; x <= kStatusRight; ++x) count += near(pixel(x, y), colour);
        if (count > best) best = count, state.style = name;
    }
    for (int y = kStatusTop; y <= kStatusBottom; ++y) {
        for (int x = kStatusLeft; x <= kStatusRight; ++x) {
            const unsigned char* p = pixel(x, y);
            green += p[1] > p[0] + 40 && p[1] > p[2] + 60;
        }
    }
    state.green_emoji = green > 20;
    const unsigned char* face = pixel(kStartButtonFace.x, kStartButtonFace.y);
    state.start_enabled = !near(face, {0xcf, 0xd8, 0xdc});
    return state;
}

void save_png(const RgbImage& screen, const Rectangle& area, const std::string& name) {
    cv::Mat rgb(screen.height, screen.width, CV_8UC3, const_cast<unsigned char*>(screen.pixels.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb(cv::Rect(area.x, area.y, area.width, area.height)), bgr, cv::COLOR_RGB2BGR);
    fs::path folder = testing::build_tree_path("screenshots");
    fs::create_directories(folder);
    ASSERT_TRUE(cv::imwrite((folder / name).string(), bgr)) << name;
}

Json step(const std::string& status, const std::string& completed, const Json& coordinates) {
    Json reply{{"current_status", status}, {"whether_completed", completed}, {"element_info", "测试窗口"},
               {"coordinates", coordinates}, {"action", "click"},            {"type_information", ""}};
    return Json{{"content", reply.dump()}};
}

class ControlAppEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { probe_ = std::make_unique<testing::InputProbe>(); }

    // Starts control_app in a working folder of its own, against a model
    // service answering from the script, with a private keyring or none; the
    // settings are the defaults changed by `adjust`.
    void launch(const Json& script, bool with_keyring, const std::function<void(Json&)>& adjust = {}) {
        if (with_keyring) {
            if (!keyring_) keyring_.emplace();
        } else {
            no_keyring_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        }
        server_ = std::make_unique<testing::FakeChatServer>(script);
        testing::prepare_run_folder(work_.path(), server_->base_url(), adjust);

        std::string program = testing::built_program("ui/control_app");
        app_ = std::make_unique<testing::ProgramRun>(std::vector<std::string>{program}, work_.path().string());
        ASSERT_TRUE(wait_until([&] { return !(window_ = find_window(kTitle)).empty(); }, 30)) << "no control window";
        ASSERT_TRUE(wait_until([&] { return !(log_window_ = find_window(kLogTitle)).empty(); }, 30)) << "no log console";
        automation_ = make_native_desktop_automation();
        // The window is mapped before it has painted its contents: wait for them.
        ASSERT_TRUE(wait_for_state([](const ShownState& s) { return s.style == "blue" && s.start_enabled; }, 20))
            << "the window did not show its ready state";
    }

    ShownState state() { return read_state(automation_->screenshot(), window_geometry(window_)); }

    // Keeps a picture of what was shown instead when the state does not come.
    bool wait_for_state(const std::function<bool(const ShownState&)>& wanted, double timeout_seconds) {
        if (wait_until([&] { return wanted(state()); }, timeout_seconds)) return true;
        save_window(window_, "e2e_control_window_unexpected.png");
        return false;
    }

    void save_window(const std::string& window, const std::string& name) {
        save_png(automation_->screenshot(), window_geometry(window), name);
    }

    // What the runs printed, saved by the log console's own button.
    std::string saved_log() {
        fs::path log_file = work_.path() / "tenvik_log.txt";
        fs::remove(log_file);
        click(log_window_, kSaveButton);
        EXPECT_TRUE(wait_until([&] { return fs::exists(log_file) && fs::file_size(log_file) > 0; }, 10));
        return fs::exists(log_file) ? testing::read_file(log_file) : "";
    }

    // Every file of the working folder that holds the text.
    std::vector<std::string> files_holding(const std::string& text) {
        std::vector<std::string> holding;
        for (const auto& entry : fs::recursive_directory_iterator(work_.path())) {
            if (entry.is_regular_file() && testing::read_file(entry.path()).find(text) != std::string::npos)
                holding.push_back(entry.path().string());
        }
        return holding;
    }

    // A run whose model reply, a click on the probe window, is due only long
    // after the test stops it; returns once the request has been sent.
    void start_run_with_a_slow_reply() {
        Json slow = step("正在点击测试窗口", "False", Json::array({750, 800}));
        slow["delay"] = 40;
        launch(Json::array({slow}), true);
        if (HasFatalFailure()) return;
        type_into(window_, kKeyField, testing::kCredentialKey);
        type_into(window_, kTaskBox, "click the test window");
        click(window_, kStartButton);
        ASSERT_TRUE(wait_until([&] { return server_->request_count() == 1; }, 30)) << "no request";
    }

    std::vector<std::string> presses() {
        std::vector<std::string> found;
        for (const std::string& line : probe_->lines())
            if (line.starts_with("press ")) found.push_back(line);
        return found;
    }

    testing::VirtualDisplay display_{1920, 1080};
    std::optional<testing::KeyringSession> keyring_;
    std::optional<testing::EnvironmentOverride> no_keyring_;
    testing::TemporaryDirectory work_;
    std::unique_ptr<testing::FakeChatServer> server_;
    std::unique_ptr<testing::InputProbe> probe_;
    std::unique_ptr<testing::ProgramRun> app_;
    std::string window_;
    std::string log_window_;
    std::shared_ptr<DesktopAutomation> automation_;
};

bool running(const ShownState& s) { return s.style == "blue" && !s.start_enabled; }
bool completed(const ShownState& s) { return s.style == "blue" && s.start_enabled && s.green_emoji; }
bool failed(const ShownState& s) { return s.style == "red" && s.start_enabled && !s.green_emoji; }
bool stopped(const ShownState& s) { return s.style == "grey" && s.start_enabled && !s.green_emoji; }

TEST_F(ControlAppEndToEnd, TypedKeyAndTaskSteerAClickOnTheTargetThenAFailedRequestShowsTheError) {
    // The first answer waits, so that the running state can be seen.
    Json first = step("正在点击测试窗口", "False", Json::array({750, 800}));
    first["delay"] = 2;
    Json failing{{"status", 401}, {"error", "鉴权失败(测试)"}};
    launch(Json::array({first, step("已点击测试窗口", "True", Json::array({0, 0})), failing}), true);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(state().green_emoji);  // the ready line's 🎯 is not mistaken for the end of a run
    save_window(window_, "e2e_control_window_ready.png");

    type_into(window_, kKeyField, testing::kCredentialKey);
    type_into(window_, kTaskBox, "click the test window");
    click(window_, kStartButton);

    ASSERT_TRUE(wait_for_state(running, 20)) << "the run did not start";
    save_window(window_, "e2e_control_window_running.png");

    ASSERT_TRUE(probe_->wait_for("press 1 ", 30)) << "the target window received no click";
    EXPECT_TRUE(probe_->wait_for("release 1 ", 5));
    std::string press;
    for (const std::string& line : probe_->lines())
        if (line.starts_with("press 1 ")) press = line;
    // (750, 800) thousandths of a 1920 by 1080 screen.
    EXPECT_EQ(press, "press 1 1440 864");

    ASSERT_TRUE(wait_for_state(completed, 30)) << "the run did not end as completed";
    save_window(window_, "e2e_control_window_done.png");

    // The key typed into the field reached the model service, through the keyring.
    std::vector<Json> meta = server_->request_meta();
    ASSERT_EQ(meta.size(), 2u);
    for (const Json& request : meta) {
        EXPECT_TRUE(request["headers"].value("authorization", "") == std::string("Bearer ") + testing::kCredentialKey)
            << "the request did not carry the typed key";
    }
    std::vector<Json> bodies = server_->request_bodies();
    std::string sent_task = bodies[0]["messages"][1]["content"][1]["text"].get<std::string>();
    EXPECT_TRUE(sent_task.ends_with("\n用户任务为:click the test window")) << sent_task;

    // The same task again; now the model service refuses the request.
    click(window_, kStartButton);
    ASSERT_TRUE(wait_for_state(failed, 30)) << "the failed run did not show the error";
    save_window(window_, "e2e_control_window_failed.png");
    EXPECT_EQ(server_->request_meta().size(), 3u);

    // The log console saves what the runs printed.
    std::string log = saved_log();
    save_window(log_window_, "e2e_log_console.png");
    // The program's first line, after the log console's own start line.
    EXPECT_TRUE(log.starts_with(std::string("=== 后台日志窗口已启动 ===\nTenvik ") + tenvik_version() + "\n"))
        << log.substr(0, 200);
    // Not printed on failure: the check below must hold first.
    EXPECT_NE(log.find("收到AI输出的坐标: (1440.0, 864.0)"), std::string::npos);
    EXPECT_NE(log.find("鉴权失败(测试)"), std::string::npos);
    EXPECT_EQ(log.find(testing::kCredentialKey), std::string::npos) << "the key was shown in the log";

    // Each run from the window left its report page, named in the log.
    std::vector<fs::path> pages;
    for (const auto& folder : fs::directory_iterator(work_.path() / "runs")) pages.push_back(folder.path() / "report.html");
    std::sort(pages.begin(), pages.end());
    ASSERT_EQ(pages.size(), 2u);
    std::string completed_page = testing::read_file(pages[0]);
    std::string failed_page = testing::read_file(pages[1]);
    EXPECT_NE(completed_page.find("<h2>任务已完成</h2>"), std::string::npos);
    EXPECT_NE(completed_page.find("已点击测试窗口"), std::string::npos);
    EXPECT_NE(failed_page.find("<h2>运行失败</h2>"), std::string::npos);
    EXPECT_NE(failed_page.find("鉴权失败(测试)"), std::string::npos);
    for (const fs::path& page : pages) {
        EXPECT_NE(log.find("运行报告: " + page.string()), std::string::npos) << page;
        EXPECT_EQ(testing::read_file(page).find(testing::kCredentialKey), std::string::npos) << page;
    }
}

// Without a credential store the typed key still reaches the model service,
// kept in memory only; the log warns once that it will not be remembered.
TEST_F(ControlAppEndToEnd, WithoutAKeyringTheTypedKeyServesThisSessionAndIsWrittenNowhere) {
    launch(Json::array({step("已完成", "True", Json::array({0, 0}))}), false);
    if (HasFatalFailure()) return;
    type_into(window_, kKeyField, testing::kCredentialKey);
    type_into(window_, kTaskBox, "do it");
    click(window_, kStartButton);
    ASSERT_TRUE(wait_for_state(completed, 30)) << "the run did not end as completed";

    std::vector<Json> meta = server_->request_meta();
    ASSERT_EQ(meta.size(), 1u) << "the run did not ask the model";
    EXPECT_TRUE(meta[0]["headers"].value("authorization", "") == std::string("Bearer ") + testing::kCredentialKey)
        << "the request did not carry the typed key";
    std::string log = saved_log();
    auto count = [&](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("警告：系统凭据存储无法保存API密钥，本次运行将使用内存中的密钥，程序退出后不会记住它"), 1u) << log;
    EXPECT_EQ(count("保存API密钥失败"), 1u) << log;
    EXPECT_EQ(count("跳过模型分析"), 0u) << log;
    EXPECT_EQ(files_holding(testing::kCredentialKey), std::vector<std::string>());
}

// A key written into config.json by hand while the keyring holds another one
// is the user's latest word: it replaces the stored key, the file is blanked,
// and the run uses it.
TEST_F(ControlAppEndToEnd, AKeyWrittenIntoTheSettingsFileReplacesTheStoredOne) {
    keyring_.emplace();
    ASSERT_FALSE(write_credential("tenvik", "api_key", testing::kCredentialKey).failed());
    launch(Json::array({step("已完成", "True", Json::array({0, 0}))}), true,
           [](Json& config) { config["api_config"]["api_key"] = testing::kFileKey; });
    if (HasFatalFailure()) return;

    // The key is moved on the key store's own thread, soon after start-up.
    EXPECT_TRUE(wait_until(
        [&] { return read_credential("tenvik", "api_key").secret == std::string(testing::kFileKey); }, 10));
    EXPECT_TRUE(wait_until(
        [&] {
            return Json::parse(testing::read_file(work_.path() / "config.json"))["api_config"]["api_key"] == "";
        },
        10))
        << "the key was not blanked in config.json";
    type_into(window_, kTaskBox, "do it");
    click(window_, kStartButton);
    ASSERT_TRUE(wait_for_state(completed, 30)) << "the run did not end as completed";
    std::vector<Json> meta = server_->request_meta();
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_TRUE(meta[0]["headers"].value("authorization", "") == std::string("Bearer ") + testing::kFileKey)
        << "the request did not carry the key from the settings file";
    std::string log = saved_log();
    EXPECT_NE(log.find("配置文件中的API密钥与已存储的不同，已用它替换系统凭据存储中的旧密钥"), std::string::npos) << log;
    EXPECT_EQ(log.find("sk-tenvik-test"), std::string::npos) << "a key was shown in the log";
}

// Stop and close mean stop: a slow model reply is abandoned, the window is
// idle again or the process gone at once, and nothing is clicked afterwards.
TEST_F(ControlAppEndToEnd, StopDuringASlowReplyEndsTheRunAndNothingIsClicked) {
    start_run_with_a_slow_reply();
    if (HasFatalFailure()) return;
    click(window_, kStopButton);
    // Ended as stopped, not as a completed task.
    EXPECT_TRUE(wait_for_state(stopped, 25)) << "the stopped run did not end before the reply was due";
    EXPECT_EQ(presses(), std::vector<std::string>());
    EXPECT_EQ(server_->request_meta().size(), 1u);
}

TEST_F(ControlAppEndToEnd, ClosingBothWindowsDuringASlowReplyEndsTheProcessAndNothingIsClicked) {
    start_run_with_a_slow_reply();
    if (HasFatalFailure()) return;
    testing::ask_window_to_close(window_);
    testing::ask_window_to_close(log_window_);
    // Long before the reply is due, or the process is killed and the status is -1.
    EXPECT_EQ(app_->wait_for_exit(25), 0) << app_->error_output();
    EXPECT_EQ(presses(), std::vector<std::string>());
    EXPECT_EQ(server_->request_meta().size(), 1u);
}

}  // namespace
}  // namespace tenvik
