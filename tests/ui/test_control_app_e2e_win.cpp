// ctest-labels: win32 e2e gui net
//
// The real control_app.exe against the fake model service and the system's
// Credential Manager, with the input probe window as the target: the key and
// the task are typed into the real widgets through SendInput, and the run
// steers a click onto the probe.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "platform/credential_store.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/child_process.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/test_keys.h"
#include "support/tree_paths.h"
#include "support/wait_until.h"
#include "support/win/control_window_driver.h"

namespace tenvik {
namespace {

using testing::wait_until;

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
    std::optional<testing::ControlWindow> window = testing::wait_for_control_window(*automation_, 90);
    ASSERT_TRUE(window) << "no control window and log console with a drawn start button";

    testing::click_on_screen(*automation_, window->activate);
    testing::type_text(*automation_, testing::kCredentialKey);
    testing::click_on_screen(*automation_, window->task_box);
    testing::type_text(*automation_, "click the test window");
    testing::click_on_screen(*automation_, window->start_button);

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
