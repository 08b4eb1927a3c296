// ctest-labels: e2e net portal
//
// The console entry through xdg-desktop-portal (forced by the setting, as
// this GNOME desktop offers Mutter's own interfaces too), against the fake
// model server, on a headless gnome-shell of the test's own with the GNOME
// portal, whose consent dialog the test answers as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "common/json.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/gnome_session.h"
#include "support/input_probe.h"
#include "support/portal_dialog.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/sent_image.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

using testing::scripted_step;

// The normalised coordinate of a physical pixel on a 1920 x 1080 screen.
Json at(double x, double y) { return Json::array({x / 1920 * 1000, y / 1080 * 1000}); }

TEST(ConsoleEntryThroughThePortal, SeesTheWindowAndClicksItsPixelAfterConsent) {
    testing::GnomeSession desktop(1920, 1080, 1, std::nullopt, testing::GnomeSession::Shell::with_portal);
    testing::InputProbe probe(desktop.input_window());
    testing::FakeChatServer server(Json::array({
        scripted_step("点击", "False", at(1235, 677)),
        scripted_step("任务已完成", "True", Json::array({0, 0})),
    }));
    testing::TemporaryDirectory work;
    Json config = DEFAULT_CONFIG;
    config["api_config"]["api_key"] = "sk-tenvik-portal-test";
    config["api_config"]["base_url"] = server.base_url();
    config["screenshot_config"]["max_png"] = 4000;
    config["execution_config"]["desktop_backend"] = "portal";
    testing::write_file(work.file("config.json"), config.dump(4));
    testing::write_file(work.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
    testing::ProgramRun program({testing::built_program("agent/vl_model_test_doubao2")}, work.path().string());
    testing::PortalDialogAnswerer answerer([&] { return program.output(); });
    program.write_input("在窗口里操作\n");

    ASSERT_EQ(program.wait_for_exit(180), 0) << program.output() << program.error_output();
    ASSERT_TRUE(answerer.finish()) << "no consent dialog showed";
    // What is asked for, and why, was in the log when the dialog showed.
    EXPECT_NE(answerer.log_at_dialog().find("Tenvik要通过桌面门户（xdg-desktop-portal）开启远程桌面"), std::string::npos)
        << answerer.log_at_dialog();
    std::vector<std::string> output = program.output_lines();
    EXPECT_EQ(std::count_if(output.begin(), output.end(),
                            [](const std::string& l) { return l.find("授权对话框") != std::string::npos; }),
              1)
        << "asked once: " << program.output();
    EXPECT_EQ(probe.first_left_press(10), (std::pair{1235, 677})) << ::testing::PrintToString(probe.lines());

    ASSERT_GE(server.request_bodies().size(), 1u);
    cv::Mat sent = testing::sent_image(server.request_bodies().front());
    ASSERT_EQ(sent.cols, 1920);
    ASSERT_EQ(sent.rows, 1080);
    for (auto [x, y] : {std::pair{0, 1079}, {100, 500}, {511, 257}, {257, 511}, {1919, 1079}}) {
        EXPECT_EQ(cv::Vec3b(((x >> 8) << 4) | (y >> 8), y & 255, x & 255), sent.at<cv::Vec3b>(y, x)) << x << "," << y;
    }
}

}  // namespace
}  // namespace tenvik
