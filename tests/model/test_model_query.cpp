// ctest-labels: net
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "common/paths.h"
#include "model/model_query.h"
#include "model/step_reply.h"
#include "platform/credential_store.h"
#include "platform/os_name.h"
#include "platform/process_info.h"
#include "support/fake_chat_server.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/sent_image.h"
#include "support/test_keys.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

using testing::base64_decode;
using testing::kFileKey;

// Runs get_next_element, and read_local_image once, against real files and a fake chat server. The
// fixture moves into a temporary directory and writes config.json, a prompt file and a screenshot
// there, because the code under test finds them by relative path. Each test then changes a file or
// setting, makes the call, and checks the returned text or exception, the printed lines and the
// JSON bodies that reached the server. Settings, prompt and screenshot are read anew on each call,
// so a loop has to restore whatever its cases damage.
cv::Mat noise_image(int width, int height, int type) {
    // cv::Mat takes rows before columns, so height goes first; swapping them would turn 64 x 48
    // into 48 x 64.
    cv::Mat image(height, width, type);
    // Scalar::all fills all four channel bounds, so the same call serves one-, three- and
    // four-channel images. The upper bound is exclusive for integer types, which gives values from
    // 0 to 254.
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(255));
    return image;
}

// A working directory with a settings file (the key in it: the credential
// store has none), a prompt file and a screenshot, and a fake model server.
class ModelQueryTest : public ::testing::Test {
public:
    // The members below are built before this body runs, so the working directory has already
    // changed and the server has its address. Relative paths written here therefore land in the
    // temporary directory.
    ModelQueryTest() {
        remove_credential("tenvik", "api_key");  // fails at once where no keyring is reachable
        set_os_name("Linux");
        write_settings(server.base_url(), "vision-model", "disabled");
        // The untidy line endings are deliberate. Requests are expected to carry "系统提示\n第二行\n第三行":
        // CR LF and a lone CR each become one LF, and the white space around the whole text goes.
        testing::write_file("get_next_action_AI_doubao.txt", "\r\n\n  系统提示\r\n第二行\r第三行\n\n");
        // cv::imwrite does not create directories, so this must come before it.
        std::filesystem::create_directories("imgs");
        cv::imwrite("imgs/screen.png", screenshot);
    }
    // ThePromptFileFollowsTheSystem ends with the name set to Windows, and the name is not a
    // member that dies with the fixture, so it is put back here.
    ~ModelQueryTest() override { set_os_name("Linux"); }

    // Writes the whole file afresh, so nothing from an earlier call survives. A test can thus
    // return to the usual settings with one call.
    void write_settings(const std::string& base_url, const std::string& model, const std::string& thinking,
                        const std::string& key = kFileKey, const Json& more_api_settings = Json::object()) {
        Json settings = {{"api_config", {{"api_key", key}, {"base_url", base_url}, {"model_name", model}}},
                         {"ai_config", {{"thinking_type", thinking}}},
                         {"screenshot_config", {{"input_path", "imgs/screen.png"}}}};
        // Merges into api_config only, and a key given here replaces the one set above. The
        // default empty object changes nothing.
        settings["api_config"].update(more_api_settings);
        testing::write_file("config.json", settings.dump());
    }

    // The lines after the settings reload and the two key-lookup lines.
    static std::vector<std::string> image_lines(int width, int height) {
        // The channel count is fixed at 3 because grey and four-channel files are expected to be
        // reported the same way once read.
        return {"成功读取图片: imgs/screen.png", "图片尺寸: " + std::to_string(width) + " x " + std::to_string(height) + " 像素",
                "图片通道数: 3"};
    }

    // Members are built in this order and destroyed in reverse. The override comes first so that
    // it covers everything after it, and the directory must precede working, which takes its path.
    testing::EnvironmentOverride no_keyring{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory working{directory.path()};
    // One reply is scripted, yet several tests send many requests to this server and expect an
    // answer to each of them.
    testing::FakeChatServer server{Json::array({{{"content", "{\"action\": \"click\"}"}}})};
    // The size matters to other tests: the convention cases work out their grids from 64 x 48,
    // which is 3072 pixels.
    cv::Mat screenshot = noise_image(64, 48, CV_8UC3);
};

// A failed ASSERT leaves only this helper, not the calling test. It is needed here because the
// loop indexes expected by the length of lines.
void expect_lines(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The credential store's own failure text varies with the system.
        if (expected[i].ends_with("…")) {
            // The ellipsis takes three bytes in UTF-8, so cutting three bytes leaves just the
            // fixed prefix to compare.
            EXPECT_TRUE(lines[i].starts_with(expected[i].substr(0, expected[i].size() - 3))) << lines[i];
        } else {
            EXPECT_EQ(lines[i], expected[i]);
        }
    }
}

// The key is looked up in the credential store first: on Linux no keyring is
// reachable here; Windows' Credential Manager always is, and holds no key.
const std::vector<std::string> kKeyLookupLines =
    native_os_name() == "Windows"
        ? std::vector<std::string>{"尝试加载配置文件: config.json"}
        : std::vector<std::string>{"加载API密钥失败: 无法访问系统钥匙环: …", "尝试加载配置文件: config.json"};

// Joins the groups in the order given, which lets a test reuse the shared groups and spell out
// only its own lines.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The expected lines also fix the order of work: settings are reloaded, the image is read, the key
// is looked up, and only then is the model called and its reply printed.
TEST_F(ModelQueryTest, SendsExactlyTheRequestAndReturnsTheReply) {
    testing::CoutCapture output;
    EXPECT_EQ(get_next_element("当前时间为:2025-01-01 10:00\n用户任务为:打开浏览器"), "{\"action\": \"click\"}");
    expect_lines(output.lines(),
                 concat({{"成功加载配置文件: config.json"}, image_lines(64, 48), kKeyLookupLines,
                         {"", "正在初始化OpenAI客户端并调用多模态模型分析图片...", "{\"action\": \"click\"}"}}));

    std::vector<Json> bodies = server.request_bodies();
    // Must stop the test on failure, since the next line indexes the list.
    ASSERT_EQ(bodies.size(), 1u);
    const Json& body = bodies[0];
    std::vector<std::string> members;
    for (const auto& [name, value] : body.items()) members.push_back(name);
    // Names are gathered in iteration order and compared as a list, so this pins the order of the
    // members as well as which ones are present.
    EXPECT_EQ(members, (std::vector<std::string>{"model", "messages", "response_format", "thinking"}));
    EXPECT_EQ(body["model"], "vision-model");
    EXPECT_EQ(body["thinking"], (Json{{"type", "disabled"}}));
    EXPECT_EQ(body["messages"][0], (Json{{"role", "system"}, {"content", "系统提示\n第二行\n第三行"}}));
    const Json& user = body["messages"][1];
    EXPECT_EQ(user["role"], "user");
    // The image part comes first and the task text second; the size is asserted before either is
    // indexed.
    ASSERT_EQ(user["content"].size(), 2u);
    EXPECT_EQ(user["content"][1], (Json{{"type", "text"}, {"text", "当前时间为:2025-01-01 10:00\n用户任务为:打开浏览器"}}));
    EXPECT_EQ(user["content"][0]["type"], "image_url");
    EXPECT_EQ(body["response_format"],
              (Json{{"type", "json_schema"},
                    {"json_schema", {{"name", "MathResponse"}, {"strict", true}, {"schema", math_response_schema()}}}}));

    std::string url = user["content"][0]["image_url"]["url"];
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(url.starts_with(prefix));
    std::string png = base64_decode(url.substr(prefix.size()));
    ASSERT_TRUE(png.starts_with("\x89PNG"));
    // IMREAD_UNCHANGED keeps the channels and depth as stored. The default flag would convert to
    // three channels and hide a wrong type from the check below.
    cv::Mat decoded = cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(decoded.size(), screenshot.size());
    ASSERT_EQ(decoded.type(), screenshot.type());
    // NORM_INF is the largest absolute difference over all pixels and channels, so 0 means an
    // exact match. PNG is lossless, which makes that a fair demand. The norm needs equal sizes and
    // types, hence the two assertions before it.
    EXPECT_EQ(cv::norm(decoded, screenshot, cv::NORM_INF), 0);

}

// The second call must pick up the rewritten file without any restart. Each server ends with
// exactly one request, so the new address replaces the old one instead of being tried after it.
TEST_F(ModelQueryTest, ChangedSettingsReachTheNextRequest) {
    testing::FakeChatServer other{Json::array({{{"content", "second"}}})};
    testing::CoutCapture output;
    get_next_element("a");
    write_settings(other.base_url(), "another-model", "enabled");
    EXPECT_EQ(get_next_element("b"), "second");
    ASSERT_EQ(other.request_bodies().size(), 1u);
    EXPECT_EQ(other.request_bodies()[0]["model"], "another-model");
    EXPECT_EQ(other.request_bodies()[0]["thinking"], (Json{{"type", "enabled"}}));
    EXPECT_EQ(server.request_bodies().size(), 1u);
}

// These conditions give an empty result and an explanatory line instead of an exception, and
// nothing is sent. Compare FailuresGoToTheCaller, where the call throws.
TEST_F(ModelQueryTest, SoftPreconditionsGiveNothingWithTheirLines) {
    struct Case {
        const char* name;
        // The fixture is passed in as an argument, so the lambdas in the table need no captures.
        std::function<void(ModelQueryTest&)> arrange;
        std::vector<std::string> lines_after_reload;
    };
    const Case cases[] = {
        {"no screenshot", [](ModelQueryTest&) { std::filesystem::remove("imgs/screen.png"); },
         {"错误：图片文件不存在 - " + absolute_path("imgs/screen.png")}},
        {"not an image", [](ModelQueryTest&) { testing::write_file("imgs/screen.png", "not a png"); },
         {"读取图片时出错: 无法读取图片: imgs/screen.png", "无法继续，图片读取失败"}},
        {"no key",
         [](ModelQueryTest& t) { t.write_settings(t.server.base_url(), "m", "disabled", ""); },
         concat({image_lines(64, 48), kKeyLookupLines,
                 {"", "提示：配置文件中未设置API Key，跳过模型分析", "图片已成功读取并转换，可以手动复制base64数据或保存结果"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the capture starts, so nothing the arrangement prints can mix with the
        // expected lines.
        c.arrange(*this);
        testing::CoutCapture output;
        EXPECT_EQ(get_next_element("task"), std::nullopt);
        expect_lines(output.lines(), concat({{"成功加载配置文件: config.json"}, c.lines_after_reload}));
        // The server's list grows over the whole test, so this also covers the cases before the
        // current one.
        EXPECT_TRUE(server.request_bodies().empty());
        // Two cases remove or spoil the screenshot and one rewrites the settings; both are
        // restored so that the next case differs from the normal state in one respect only.
        cv::imwrite("imgs/screen.png", screenshot);
        write_settings(server.base_url(), "vision-model", "disabled");
    }
}

// A null content is a valid reply without text: the caller gets an empty optional, and the last
// printed line is the word None.
TEST_F(ModelQueryTest, AReplyWithoutTextLogsNone) {
    testing::FakeChatServer silent{Json::array({{{"content", nullptr}}})};
    write_settings(silent.base_url(), "m", "disabled");
    testing::CoutCapture output;
    EXPECT_EQ(get_next_element("task"), std::nullopt);
    EXPECT_EQ(output.lines().back(), "None");
}

TEST_F(ModelQueryTest, FailuresGoToTheCaller) {
    struct Case {
        const char* name;
        std::function<void(ModelQueryTest&)> arrange;
        const char* failure;
        // Tells how far the call got. A missing input_path stops it while the screenshot is being
        // located, before this line is printed; the other failures come after it.
        bool initialising_line_logged;
    };
    testing::FakeChatServer empty{Json::array({{{"body", {{"choices", Json::array()}}}}})};
    testing::FakeChatServer refusing{Json::array({{{"status", 401}, {"error", "Authentication failed"}}})};
    // The last two lambdas capture the local servers by reference, so those servers must be
    // declared before the table and outlive it.
    const Case cases[] = {
        {"missing base_url",
         [](ModelQueryTest&) {
             testing::write_file("config.json", Json{{"api_config", {{"api_key", kFileKey}, {"model_name", "m"}}},
                                                     {"screenshot_config", {{"input_path", "imgs/screen.png"}}}}
                                                    .dump());
         },
         "配置文件的 api_config 缺少键 base_url", true},
        {"missing input_path",
         [](ModelQueryTest&) { testing::write_file("config.json", "{\"screenshot_config\": {}}"); },
         "配置文件的 screenshot_config 缺少键 input_path", false},
        {"missing prompt file", [](ModelQueryTest&) { std::filesystem::remove("get_next_action_AI_doubao.txt"); },
         "无法打开系统提示词文件: get_next_action_AI_doubao.txt", true},
        {"prompt not UTF-8",
         [](ModelQueryTest&) { testing::write_file("get_next_action_AI_doubao.txt", "\xff\xfe bad"); },
         "系统提示词文件不是有效的UTF-8文本: get_next_action_AI_doubao.txt", true},
        {"no choice", [&](ModelQueryTest& t) { t.write_settings(empty.base_url(), "m", "disabled"); },
         "模型服务的回复中没有任何选项（choices为空）", true},
        {"authentication refused", [&](ModelQueryTest& t) { t.write_settings(refusing.base_url(), "m", "disabled"); },
         "模型服务返回 HTTP 401: Authentication failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        testing::CoutCapture output;
        try {
            get_next_element("task");
            // Reached only when nothing was thrown. An exception of a type other than
            // std::runtime_error passes the handler below and fails the test as well.
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.failure);
        }
        std::string text = output.text();
        // The leading line break makes sure a whole line is matched, and ends_with requires that
        // nothing was printed after it.
        bool initialising = text.ends_with("\n正在初始化OpenAI客户端并调用多模态模型分析图片...\n");
        EXPECT_EQ(initialising, c.initialising_line_logged) << text;
        // Holds for the refused and empty replies too, because those cases point the settings at
        // their own servers.
        EXPECT_TRUE(server.request_bodies().empty());
        // Two cases remove or corrupt the prompt file. Without this the next case would fail on
        // the prompt instead of on its own fault.
        testing::write_file("get_next_action_AI_doubao.txt", "提示");
        write_settings(server.base_url(), "vision-model", "disabled");
    }
}

TEST_F(ModelQueryTest, ScreenshotsOfAnyKindAreSentAsThreeChannelPng) {
    // Clears away the fixture's three-channel file, so the loop can only read what it writes
    // itself.
    std::filesystem::remove("imgs/screen.png");
    for (int type : {CV_8UC1, CV_8UC4}) {
        cv::imwrite("imgs/screen.png", noise_image(1280, 720, type));
        testing::CoutCapture output;
        ASSERT_TRUE(read_local_image("imgs/screen.png").has_value());
        EXPECT_EQ(output.lines(), image_lines(1280, 720));
    }
}

// Darwin reads the file with the _mac suffix, while Windows shares the plain one with Linux. Both
// requests go to the same server, so the latest body is the one to look at.
TEST_F(ModelQueryTest, ThePromptFileFollowsTheSystem) {
    testing::write_file("get_next_action_AI_doubao_mac.txt", "mac 提示");
    for (const auto& [system, expected] : {std::pair{"Darwin", "mac 提示"}, std::pair{"Windows", "系统提示\n第二行\n第三行"}}) {
        set_os_name(system);
        testing::CoutCapture output;
        get_next_element("task");
        EXPECT_EQ(server.request_bodies().back()["messages"][0]["content"], expected) << system;
    }
}

// The model is told a convention other than the default in its own wording
// from a data file; the default request stays as it was.
TEST_F(ModelQueryTest, ANonDefaultConventionAddsItsWordingFromItsDataFile) {
    // The line breaks at the end of this text and at the start of the next one are missing from
    // the expected prompts, so the wording is trimmed before it is joined on after a blank line.
    testing::write_file("coordinate_convention_relative.txt", "相对 0..{full_scale}，{full_scale}\r\n");
    testing::write_file("coordinate_convention_image_pixels.txt", "\n像素 {width} x {height}，尺度 {full_scale}");
    testing::write_file("coordinate_convention_smart_resize_pixels.txt", "网格 {width} x {height}");
    const std::string prompt = "系统提示\n第二行\n第三行";
    struct Case {
        Json convention;
        std::string system_content;
    };
    // Type relative with scale 1000 is the default and adds nothing; a scale alone implies
    // relative. With factor 28, 64/28 = 2.29 and 48/28 = 1.71 both round to 2, giving 56 x 56.
    // With factor 16 both sides are already multiples, so a minimum of 1024 leaves 64 x 48. In the
    // last case the sides are scaled by sqrt(3136/3072), about 1.01, and rounded up to the next
    // multiple of 16: 80 x 64.
    const Case cases[] = {
        {Json{{"type", "relative"}, {"full_scale", 1000}}, prompt},
        {Json{{"full_scale", 999}}, prompt + "\n\n相对 0..999，999"},
        {Json{{"type", "relative"}, {"full_scale", 1}}, prompt + "\n\n相对 0..1，1"},
        {Json{{"type", "relative"}, {"full_scale", 0.5}}, prompt + "\n\n相对 0..0.5，0.5"},
        {Json{{"type", "image_pixels"}}, prompt + "\n\n像素 64 x 48，尺度 1000"},
        // 64x48 rounds to 56x56 on the factor 28.
        {Json{{"type", "smart_resize_pixels"}}, prompt + "\n\n网格 56 x 56"},
        {Json{{"type", "smart_resize_pixels"}, {"factor", 16}, {"min_pixels", 1024}}, prompt + "\n\n网格 64 x 48"},
        // Below the smallest area the grid grows: 64x48 is 3072 pixels, less than 3136.
        {Json{{"type", "smart_resize_pixels"}, {"factor", 16}}, prompt + "\n\n网格 80 x 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convention.dump());
        write_settings(server.base_url(), "m", "disabled", kFileKey, {{"coordinate_convention", c.convention}});
        testing::CoutCapture output;
        // Has to stop the test on failure: without a new request, the last body would still be
        // that of the previous case.
        ASSERT_TRUE(get_next_element("task").has_value());
        EXPECT_EQ(server.request_bodies().back()["messages"][0]["content"], c.system_content);
    }

    // The earlier image_pixels case succeeded with this file, so the failure below shows that the
    // wording is read again for each request.
    std::filesystem::remove("coordinate_convention_image_pixels.txt");
    write_settings(server.base_url(), "m", "disabled", kFileKey,
                   {{"coordinate_convention", {{"type", "image_pixels"}}}});
    testing::CoutCapture output;
    try {
        get_next_element("task");
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "无法打开坐标约定说明文件: coordinate_convention_image_pixels.txt");
    }
}

// Some servers reject response_format or thinking, so each can be left out by a setting. The cases
// that name only one setting show the defaults of the other: json_schema, and thinking sent.
TEST_F(ModelQueryTest, TheRequestFormLeavesOutWhatAServerRefuses) {
    struct Case {
        Json settings;
        std::vector<std::string> members;
        Json response_format;  // null: none
    };
    const Json schema_format = {
        {"type", "json_schema"},
        {"json_schema", {{"name", "MathResponse"}, {"strict", true}, {"schema", math_response_schema()}}}};
    const Case cases[] = {
        {Json{{"response_format", "json_schema"}, {"send_thinking", true}},
         {"model", "messages", "response_format", "thinking"}, schema_format},
        {Json{{"response_format", "json_object"}}, {"model", "messages", "response_format", "thinking"},
         Json{{"type", "json_object"}}},
        {Json{{"response_format", "none"}}, {"model", "messages", "thinking"}, nullptr},
        {Json{{"send_thinking", false}}, {"model", "messages", "response_format"}, schema_format},
        {Json{{"response_format", "none"}, {"send_thinking", false}}, {"model", "messages"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.dump());
        write_settings(server.base_url(), "m", "disabled", kFileKey, c.settings);
        testing::CoutCapture output;
        ASSERT_TRUE(get_next_element("task").has_value());
        const Json body = server.request_bodies().back();
        std::vector<std::string> members;
        for (const auto& [name, value] : body.items()) members.push_back(name);
        EXPECT_EQ(members, c.members);
        // value() returns the given null when the member is absent, which equals the nullptr in
        // the table. An absent member and an expected absence thus compare equal.
        EXPECT_EQ(body.value("response_format", Json()), c.response_format);
    }

    // Without `thinking` its setting is not needed.
    testing::write_file("config.json", Json{{"api_config",
                                             {{"api_key", kFileKey},
                                              {"base_url", server.base_url()},
                                              {"model_name", "m"},
                                              {"send_thinking", false}}},
                                            {"ai_config", Json::object()},
                                            {"screenshot_config", {{"input_path", "imgs/screen.png"}}}}
                                           .dump());
    testing::CoutCapture output;
    EXPECT_TRUE(get_next_element("task").has_value());

    // One value is a format name that is not accepted, the other a string where a boolean belongs.
    // Both must be reported as errors, not replaced by a default.
    for (const Json& refused : {Json{{"response_format", "text"}}, Json{{"send_thinking", "no"}}}) {
        SCOPED_TRACE(refused.dump());
        write_settings(server.base_url(), "m", "disabled", kFileKey, refused);
        // Earlier cases have already sent requests, so the count is compared with its value just
        // before the call, not with zero.
        std::size_t before = server.request_count();
        try {
            get_next_element("task");
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            // Each object holds a single key, so begin() names the setting at fault, and the
            // message must start with its full path, such as api_config.response_format.
            EXPECT_TRUE(std::string(e.what()).starts_with("配置文件的 api_config." + refused.begin().key()))
                << e.what();
        }
        EXPECT_EQ(server.request_count(), before);
    }
}

// Checks the wording files in the source tree itself. The tests above write their own short
// versions, so they would not notice a placeholder dropped from the real ones.
TEST(ConventionDataFiles, EveryConventionHasItsWordingWithTheValuesItMustTell) {
    const std::pair<const char*, std::vector<std::string>> files[] = {
        {"coordinate_convention_relative.txt", {"{full_scale}"}},
        {"coordinate_convention_image_pixels.txt", {"{width}", "{height}"}},
        {"coordinate_convention_smart_resize_pixels.txt", {"{width}", "{height}"}},
    };
    for (const auto& [name, placeholders] : files) {
        std::string text = testing::read_file(testing::source_tree_path(std::string("resources/") + name));
        for (const std::string& placeholder : placeholders) {
            EXPECT_NE(text.find(placeholder), std::string::npos) << name << " " << placeholder;
        }
    }
}

}  // namespace
}  // namespace tenvik
