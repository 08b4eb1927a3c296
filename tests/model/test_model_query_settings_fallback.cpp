// ctest-labels: net keyring
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "common/json.h"
#include "model/model_query.h"
#include "platform/credential_store.h"
#include "platform/os_name.h"
#include "support/fake_chat_server.h"
#include "support/keyring_session.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/test_keys.h"

namespace tenvik {
namespace {

// A settings file that an editor left half-written never sends the key (here
// in the credential store, as the window keeps it) to the built-in endpoint:
// the request goes where the last good load pointed.
TEST(ModelQuerySettingsFallback, AnUnparsableSettingsFileKeepsTheEndpointOfTheLastGoodLoad) {
    testing::KeyringSession keyring;
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory working(directory.path());
    set_os_name("Linux");
    ASSERT_FALSE(write_credential("tenvik", "api_key", testing::kCredentialKey).failed());
    testing::FakeChatServer server(Json::array({{{"content", "{\"action\": \"click\"}"}}}));
    testing::write_file("config.json", Json{{"api_config", {{"base_url", server.base_url()}, {"model_name", "m"}}}}.dump());
    testing::write_file("get_next_action_AI_doubao.txt", "只回答JSON。");
    std::filesystem::create_directories("imgs");
    cv::imwrite("imgs/screen.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(1, 2, 3)));

    testing::CoutCapture output;
    EXPECT_EQ(get_next_element("a"), "{\"action\": \"click\"}");
    testing::write_file("config.json", R"({"api_config": {"base_url": )");
    EXPECT_EQ(get_next_element("b"), "{\"action\": \"click\"}");
    EXPECT_EQ(server.request_count(), 2u);
    remove_credential("tenvik", "api_key");
}

}  // namespace
}  // namespace tenvik
