// ctest-labels: e2e net wlroots
//
// The console entry on a headless sway of the test's own, against the fake
// model server, with a Wayland-native window that records what it receives
// and paints every logical pixel in a colour telling its place: the agent
// must see and drive it through the wlroots protocols, with no setting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/sway_session.h"
#include "support/wayland_console_entry.h"

namespace tenvik {
namespace {

using testing::count_starting;

class ConsoleEntryOnSway : public ::testing::TestWithParam<double> {};

// Every action of a step reply at scale 1, and clicks on the pixel meant at
// 2 and 1.5: the screenshot the model sees is the window in physical pixels.
TEST_P(ConsoleEntryOnSway, CarriesOutTheActionsOnAWaylandWindow) {
    const double scale = GetParam();
    testing::SwaySession desktop(1920, 1080, scale);
    testing::InputProbe probe(desktop.input_window());
    testing::TemporaryDirectory work;
    const bool every_action = scale == 1;
    testing::FakeChatServer server(every_action ? testing::every_action_script() : testing::two_clicks_script());
    auto program = testing::start_console_entry(work, server, DEFAULT_CONFIG);
    ASSERT_EQ(program->wait_for_exit(240), 0) << program->output() << program->error_output() << desktop.log();

    std::vector<std::string> output = program->output_lines();
    EXPECT_EQ(count_starting(output, "桌面: sway（Wayland），后端: wlroots"), 1) << program->output();
    // The pointer a user moves is never seen here: said once, with the way to stop instead.
    EXPECT_EQ(count_starting(output, "这个桌面不告诉程序用户把鼠标移到了哪里"), 1) << program->output();
    if (every_action) {
        testing::expect_every_action_arrived(probe);
    } else {
        testing::expect_two_clicks_landed(probe);
    }
    testing::expect_window_in_first_screenshot(server, scale);
}

INSTANTIATE_TEST_SUITE_P(Scales, ConsoleEntryOnSway, ::testing::Values(1.0, 2.0, 1.5),
                         [](const auto& info) { return "scale" + std::to_string(static_cast<int>(info.param * 10)); });

}  // namespace
}  // namespace tenvik
