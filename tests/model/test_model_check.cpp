// ctest-labels: net
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/calibration.h"
#include "model/model_check.h"
#include "platform/credential_store.h"
#include "screen/coordinate_convention.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/loopback_socket.h"
#include "support/output_capture.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/scripted_reply.h"
#include "support/test_keys.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

using testing::kFileKey;

// The answers of a model that points at each calibration target exactly in this convention.
Json answers_in(const CoordinateConvention& convention) {
    CalibrationScreen screen = make_calibration_screen();
    PixelSize image{screen.image.cols, screen.image.rows};
    PixelSize space = model_pixel_space(image, convention);
    Json answers = Json::array();
    for (const CalibrationTarget& target : screen.targets) {
        double x = target.x;
        double y = target.y;
        if (convention.kind == ConventionKind::relative) {
            x = x / image.width * convention.full_scale;
            y = y / image.height * convention.full_scale;
        } else {
            x = x * space.width / image.width;
            y = y * space.height / image.height;
        }
        answers.push_back(testing::scripted_step("找到了目标", "False", Json::array({x, y})));
    }
    return answers;
}

Json nonsense_answers() {
    return Json::array({testing::scripted_step("?", "False", Json::array({17, 940})),
                        testing::scripted_step("?", "False", Json::array({880, 12})),
                        testing::scripted_step("?", "False", Json::array({500, 500})),
                        Json{{"content", "我看不到任何十字"}}});
}

// A working directory with the data files the check reads and settings for a server.
class ModelCheckTest : public ::testing::Test {
protected:
    ModelCheckTest() {
        remove_credential("tenvik", "api_key");
        for (const char* name : {"model_check_calibration.txt", "coordinate_convention_relative.txt",
                                 "coordinate_convention_image_pixels.txt",
                                 "coordinate_convention_smart_resize_pixels.txt"}) {
            fs::copy_file(testing::source_tree_path(std::string("resources/") + name), directory_.path() / name);
        }
    }

    void configure(const std::string& base_url, const Json& more_api_settings = Json::object()) {
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = kFileKey;
        config["api_config"]["base_url"] = base_url;
        config["api_config"]["model_name"] = "vision-model";
        config["api_config"].update(more_api_settings);
        testing::write_file(directory_.file("config.json"), config.dump(4));
    }

    // Runs the check; its exit status, its output in output_.
    int check() {
        testing::CoutCapture capture;
        int status = run_model_check();
        output_ = capture.text();
        EXPECT_EQ(output_.find(kFileKey), std::string::npos) << "the key was shown";
        return status;
    }

    bool says(const std::string& text) const { return output_.find(text) != std::string::npos; }

    testing::EnvironmentOverride no_keyring_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
    testing::TemporaryDirectory directory_;
    testing::WorkingDirectory working_{directory_.path()};
    std::string output_;
};

// A server root without the base URL's path: "http://127.0.0.1:<port>".
std::string server_root(const testing::FakeChatServer& server) {
    std::string base = server.base_url();
    return base.substr(0, base.size() - std::string("/api/v3").size());
}

TEST_F(ModelCheckTest, AModelAnsweringInTheConfiguredConventionPassesForEveryConvention) {
    const CoordinateConvention conventions[] = {
        relative_convention(1000), relative_convention(999), relative_convention(100), relative_convention(1),
        convention_of_kind(ConventionKind::image_pixels), convention_of_kind(ConventionKind::smart_resize_pixels)};
    for (const CoordinateConvention& convention : conventions) {
        SCOPED_TRACE(describe_convention(convention));
        testing::FakeChatServer server(answers_in(convention));
        configure(server.base_url(), {{"coordinate_convention", convention_setting(convention)}});
        EXPECT_EQ(check(), 0) << output_;
        EXPECT_TRUE(says("✓ 服务器可以连接")) << output_;
        EXPECT_TRUE(says("✓ API Key 被接受"));
        EXPECT_TRUE(says("✓ 请求格式被接受"));
        EXPECT_TRUE(says("✓ 模型的回答与当前坐标约定相符")) << output_;
        EXPECT_TRUE(says("检查通过"));
        EXPECT_EQ(server.request_count(), 4u);
    }
}

// (Answers on 999 read on 1000 land a pixel off, on their targets: either setting works.)
TEST_F(ModelCheckTest, CalibrationNamesTheConventionAModelAnswersIn) {
    const CoordinateConvention conventions[] = {
        relative_convention(100), relative_convention(1),
        convention_of_kind(ConventionKind::image_pixels), convention_of_kind(ConventionKind::smart_resize_pixels)};
    for (const CoordinateConvention& convention : conventions) {
        SCOPED_TRACE(describe_convention(convention));
        testing::FakeChatServer server(answers_in(convention));
        configure(server.base_url());  // the default convention
        EXPECT_EQ(check(), 1) << output_;
        EXPECT_TRUE(says("✗ 模型的回答与当前坐标约定不符，与 " + describe_convention(convention) + " 相符。")) << output_;
        EXPECT_TRUE(says("\"coordinate_convention\": " + convention_setting(convention).dump())) << output_;
    }
}

TEST_F(ModelCheckTest, AModelAnsweringNonsenseFitsNoConvention) {
    testing::FakeChatServer server(nonsense_answers());
    configure(server.base_url());
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(says("回复中没有坐标")) << output_;
    EXPECT_TRUE(says("✗ 模型的回答与任何坐标约定都不相符")) << output_;
    EXPECT_TRUE(says("检查未通过"));
}

// A plain HTTP server that answers at once, before any request: what a TLS
// client meets when it is pointed at a server that speaks no TLS.
class PlainAnswerServer {
public:
    PlainAnswerServer() : listener_(testing::listen_on_loopback(port_)) {
        thread_ = std::thread([this] {
            std::optional<testing::SocketHandle> connection;
            while (!connection && !stopping_) connection = testing::accept_within(listener_, 50);
            if (!connection) return;
            testing::send_all(*connection, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            testing::close_socket(*connection);
        });
    }
    ~PlainAnswerServer() {
        stopping_ = true;
        thread_.join();
        testing::close_socket(listener_);
    }
    int port() const { return port_; }

private:
    int port_ = 0;
    testing::SocketHandle listener_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST_F(ModelCheckTest, ConnectionFailuresAreNamedWithWhatToDo) {
    PlainAnswerServer plain_http;
    std::string https_to_plain = "https://127.0.0.1:" + std::to_string(plain_http.port()) + "/v1";
    struct Case {
        std::string base_url;
        std::string named;
    };
    const Case cases[] = {
        // Nothing listens on the discard port.
        {"http://127.0.0.1:9/v1", "✗ 无法连接服务器，连接被拒绝"},
        {"http://tenvik-model.invalid/v1", "✗ 无法解析服务器名称"},
        {https_to_plain, "✗ TLS（https）连接失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base_url);
        configure(c.base_url);
        EXPECT_EQ(check(), 1);
        EXPECT_TRUE(says(c.named)) << output_;
        EXPECT_FALSE(says("✓ 服务器可以连接"));
    }
}

// A proxy from the environment that refuses is the proxy's problem, not base_url's.
TEST_F(ModelCheckTest, AProxyThatRefusesIsNamedInsteadOfTheBaseUrl) {
    std::vector<std::unique_ptr<testing::EnvironmentOverride>> cleared;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        cleared.push_back(std::make_unique<testing::EnvironmentOverride>(name, std::nullopt));
    // Nothing listens on port 1 of this machine; the model server is never reached.
    testing::EnvironmentOverride proxy("HTTPS_PROXY", "http://127.0.0.1:1");
    configure("https://model.example.invalid/api/v3");
    EXPECT_EQ(check(), 1);
    // Windows' environment ignores case, and libcurl asks for the lower-case name first.
#ifdef _WIN32
    const std::string variable = "https_proxy";
#else
    const std::string variable = "HTTPS_PROXY";
#endif
    EXPECT_TRUE(says("✗ 无法连接代理服务器 http://127.0.0.1:1（环境变量 " + variable + "）：")) << output_;
    EXPECT_TRUE(says("问题在代理：请启动这个代理或改正 " + variable)) << output_;
    EXPECT_FALSE(says("base_url 中的地址和端口")) << output_;
    EXPECT_FALSE(says("✓ 服务器可以连接"));
}

TEST_F(ModelCheckTest, ARefusedKeyIsAKeyProblemAndTheKeyIsNeverShown) {
    testing::FakeChatServer server(
        Json::array({{{"status", 401}, {"error", std::string("Incorrect API key provided: ") + kFileKey}}}));
    configure(server.base_url());
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(says("✗ API Key 被拒绝（HTTP 401: Incorrect API key provided: ***）")) << output_;
}

TEST_F(ModelCheckTest, A404AtOnePathWhileTheOtherAnswersNamesTheBaseUrlToUse) {
    testing::FakeChatServer with_v1(Json{{"routes", {{"/v1/chat/completions", answers_in(relative_convention(1000))}}}});
    configure(server_root(with_v1));
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(says("✗ base_url 不对：" + server_root(with_v1) + "/chat/completions 返回 404")) << output_;
    EXPECT_TRUE(says("请把 api_config.base_url 改为 " + server_root(with_v1) + "/v1")) << output_;

    testing::FakeChatServer without_v1(Json{{"routes", {{"/chat/completions", answers_in(relative_convention(1000))}}}});
    configure(server_root(without_v1) + "/v1/");
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(says("请把 api_config.base_url 改为 " + server_root(without_v1))) << output_;

    testing::FakeChatServer nowhere(Json{{"routes", Json::object()}});
    configure(nowhere.base_url());
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(says("返回 HTTP 404: Not Found。")) << output_;
    EXPECT_TRUE(says("请检查 api_config.base_url")) << output_;
}

TEST_F(ModelCheckTest, AnUnknownModelIsNamedWithTheServersModels) {
    Json unknown = {{"status", 404}, {"error", "The model `vision-model` does not exist."}};
    Json models = {{"body", {{"object", "list"},
                             {"data", Json::array({Json{{"id", "qwen2.5-vl-7b"}, {"object", "model"}},
                                                   Json{{"id", "ui-tars-1.5-7b"}, {"object", "model"}}})}}}};
    testing::FakeChatServer server(
        Json{{"routes", {{"/api/v3/chat/completions", Json::array({unknown})}, {"/api/v3/models", Json::array({models})}}}});
    configure(server.base_url());
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(says("✗ 服务器不认识模型 vision-model。")) << output_;
    EXPECT_TRUE(says("服务器上可用的模型：qwen2.5-vl-7b、ui-tars-1.5-7b")) << output_;
    EXPECT_EQ(server.request_meta().back()["method"], "GET");
}

TEST_F(ModelCheckTest, ARefusedRequestMemberIsNamedWithTheSettingThatLeavesItOut) {
    struct Case {
        Json refuse;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {Json::array({{{"member", "thinking"}}}), {"服务器不接受 thinking 成员：请在 api_config 中设置 \"send_thinking\": false"}},
        {Json::array({{{"member", "response_format"}, {"type", "json_schema"}}}),
         {"服务器不接受 response_format json_schema：请在 api_config 中设置 \"response_format\": \"json_object\""}},
        {Json::array({{{"member", "response_format"}}, {{"member", "thinking"}}}),
         {"\"send_thinking\": false", "\"response_format\": \"none\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse.dump());
        testing::FakeChatServer server(Json{{"answers", answers_in(relative_convention(1000))}, {"refuse", c.refuse}});
        configure(server.base_url());
        EXPECT_EQ(check(), 1);
        EXPECT_TRUE(says("✗ 服务器拒绝了当前的请求格式（HTTP 400: unknown field")) << output_;
        for (const std::string& named : c.named) EXPECT_TRUE(says(named)) << named << "\n" << output_;
        // The calibration still runs with the form that works.
        EXPECT_TRUE(says("✓ 模型的回答与当前坐标约定相符")) << output_;
    }

    // With the settings it named, the check passes.
    testing::FakeChatServer server(
        Json{{"answers", answers_in(relative_convention(1000))}, {"refuse", Json::array({{{"member", "thinking"}}})}});
    configure(server.base_url(), {{"send_thinking", false}});
    EXPECT_EQ(check(), 0) << output_;
}

TEST_F(ModelCheckTest, NoKeyIsSaidBeforeAnythingIsSent) {
    testing::FakeChatServer server(answers_in(relative_convention(1000)));
    configure(server.base_url(), {{"api_key", ""}});
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(says("✗ 没有API Key")) << output_;
    EXPECT_EQ(server.request_count(), 0u);
}

// The program itself, as shipped beside the others.
TEST_F(ModelCheckTest, TheProgramExitsWithZeroOnlyWhenEverythingWorks) {
    testing::FakeChatServer good(answers_in(relative_convention(1000)));
    configure(good.base_url());
    testing::ProgramRun passing({testing::built_program("model/model_check")}, directory_.path().string());
    EXPECT_EQ(passing.wait_for_exit(60), 0) << passing.output() << passing.error_output();
    EXPECT_NE(passing.output().find("检查通过"), std::string::npos) << passing.output();
    EXPECT_EQ(passing.output().find(kFileKey), std::string::npos);

    testing::FakeChatServer bad(nonsense_answers());
    configure(bad.base_url());
    testing::ProgramRun failing({testing::built_program("model/model_check")}, directory_.path().string());
    EXPECT_EQ(failing.wait_for_exit(60), 1) << failing.output();
}

}  // namespace
}  // namespace tenvik
