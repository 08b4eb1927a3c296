// ctest-labels: win32 e2e gui net
//
// The real control_app.exe against the fake model service and the system's
// Credential Manager, with the input probe window as the target: the key and
// the task are typed into the real widgets through SendInput, and the run
// steers a click onto the probe.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/credential_store.h"
#include "platform/desktop_automation.h"
#include "platform/win/utf16.h"
#include "settings/config.h"
#include "support/child_process.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/test_keys.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

using testing::wait_until;

HWND find_window(const std::string& title) { return FindWindowW(nullptr, widen(title).c_str()); }

// The control window's widgets, found where they are drawn: their places move
// with the fonts the system has (Wine registers them anew for a later run), so
// fixed offsets would hit the wrong widget.
struct ControlWindowSpots {
    POINT activate;      // the window's margin, on no widget: activating gives the key field the focus
    POINT task_box;
    POINT start_button;
};

bool saturated_blue(const RgbImage& shot, int x, int y) {
    const unsigned char* pixel = &shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 3];
    return pixel[2] > 150 && pixel[2] - pixel[0] > 100;
}

// The start button is the only tall run of saturated blue down the window's
// left side (placeholder text and borders are shorter or paler). The task box
// has a fixed height of 120 and sits one layout spacing (8) above the buttons.
std::optional<ControlWindowSpots> locate_spots(HWND window, const RgbImage& shot) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    int column = origin.x + 30 - GetSystemMetrics(SM_XVIRTUALSCREEN);
    int top = origin.y - GetSystemMetrics(SM_YVIRTUALSCREEN);
    int best_start = 0, best_length = 0;
    for (int y = std::max(top, 0), run = 0; y < std::min(top + client.bottom, shot.height); ++y) {
        run = saturated_blue(shot, column, y) ? run + 1 : 0;
        if (run > best_length) best_length = run, best_start = y - run + 1;
    }
    if (best_length < 25) return std::nullopt;
    int button_top = best_start - top;
    return ControlWindowSpots{{origin.x + 5, origin.y + 5},
                              {origin.x + client.right / 2, origin.y + button_top - 8 - 60},
                              {origin.x + 60, origin.y + button_top + best_length / 2}};
}

class WindowsControlAppEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(remove_credential("tenvik", "api_key").failed());
        automation_ = make_native_desktop_automation();
    }

    void TearDown() override {
        if (app_ > 0) testing::stop_process(app_);
        remove_credential("tenvik", "api_key");
    }

    void click_at(POINT on_screen) {
        automation_->move_to(on_screen.x - GetSystemMetrics(SM_XVIRTUALSCREEN),
                             on_screen.y - GetSystemMetrics(SM_YVIRTUALSCREEN), 0);
        automation_->click();
    }

    void type(const std::string& text) {
        for (char character : text) automation_->press(std::string(1, character));
    }

    std::shared_ptr<DesktopAutomation> automation_;
    pid_t app_ = -1;
};

TEST_F(WindowsControlAppEndToEnd, TypedKeyAndTaskSteerAClickOnTheTarget) {
    testing::TemporaryDirectory work;
    Json first = testing::scripted_step("正在点击测试窗口", "False", Json::array({750, 800}));
    first["delay"] = 1;
    testing::FakeChatServer server(
        Json::array({first, testing::scripted_step("已点击测试窗口", "True", Json::array({0, 0}))}));
    Json config = DEFAULT_CONFIG;
    config["api_config"]["base_url"] = server.base_url();
    testing::write_file(work.file("config.json"), config.dump(4));
    testing::write_file(work.file("get_next_action_AI_doubao.txt"), "只回答JSON。");

    testing::InputProbe probe;
    {
        testing::WorkingDirectory inside(work.path());
        app_ = testing::start_process({testing::built_program("ui/control_app.exe")});
    }
    HWND window = nullptr;
    ASSERT_TRUE(wait_until([&] { return (window = find_window("Tenvik电脑")) != nullptr; }, 60)) << "no control window";
    ASSERT_TRUE(wait_until([&] { return find_window("后台日志") != nullptr; }, 30)) << "no log console";
    std::optional<ControlWindowSpots> spots;
    ASSERT_TRUE(wait_until([&] { return (spots = locate_spots(window, automation_->screenshot())).has_value(); }, 30))
        << "no start button drawn in the control window";

    click_at(spots->activate);
    type(testing::kCredentialKey);
    click_at(spots->task_box);
    type("click the test window");
    click_at(spots->start_button);

    ASSERT_TRUE(probe.wait_for("press 1 1440 864", 60)) << "the target window received no click at (750, 800)";
    ASSERT_TRUE(wait_until([&] { return server.request_meta().size() == 2; }, 30));

    // The typed key went through the Credential Manager to the model service.
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(testing::kCredentialKey));
    for (const Json& request : server.request_meta()) {
        EXPECT_TRUE(request["headers"].value("authorization", "") ==
                    std::string("Bearer ") + testing::kCredentialKey)
            << "the request did not carry the typed key";
    }
    std::string sent_task = server.user_texts().front();
    EXPECT_TRUE(sent_task.ends_with("\n用户任务为:click the test window")) << sent_task;
}

}  // namespace
}  // namespace tenvik
