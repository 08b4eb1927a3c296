// ctest-labels: win32 e2e gui net
//
// The real control_app.exe against the fake model service and the system's
// Credential Manager, with the input probe window as the target: the key and
// the task are typed into the real widgets through SendInput, and the run
// steers a click onto the probe.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// Where the widgets sit inside the control window's client area.
const POINT kKeyField{210, 180};
const POINT kTaskBox{260, 295};
const POINT kStartButton{135, 395};

HWND find_window(const std::string& title) { return FindWindowW(nullptr, widen(title).c_str()); }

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

    void click_in(HWND window, POINT spot) {
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        automation_->move_to(origin.x + spot.x, origin.y + spot.y, 0);
        automation_->click();
    }

    void type_into(HWND window, POINT spot, const std::string& text) {
        click_in(window, spot);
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
    std::this_thread::sleep_for(std::chrono::seconds(2));  // until the widgets have painted

    type_into(window, kKeyField, testing::kCredentialKey);
    type_into(window, kTaskBox, "click the test window");
    click_in(window, kStartButton);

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
