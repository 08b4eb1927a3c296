// ctest-labels: net
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/number_format.h"
#include "common/sleeper.h"
#include "common/stop_flag.h"
#include "model/chat_client.h"
#include "support/fake_chat_server.h"
#include "support/output_capture.h"
#include "support/scoped_environment.h"
#include "support/test_keys.h"

namespace tenvik {
namespace {

using testing::kCredentialKey;

class RecordingSleeper : public Sleeper {
public:
    void sleep_seconds(double seconds) override {
        waits.push_back(seconds);
        if (stop_on_wait) should_exit = true;
    }
    std::vector<double> waits;
    // Sets should_exit during every wait, like a stop pressed then.
    bool stop_on_wait = false;
};

class ChatClientTest : public ::testing::Test {
protected:
    ChatClientTest() { set_sleeper(sleeper); }
    ~ChatClientTest() override { set_sleeper(nullptr); }

    // The failure's text of one call against a server answering from the script.
    std::string failure_text(const Json& script, ChatClientLimits limits = {}, const std::string& key = kCredentialKey) {
        testing::FakeChatServer server(script);
        ChatClient client(key, server.base_url(), limits);
        try {
            client.complete(Json{{"model", "m"}});
        } catch (const std::runtime_error& e) {
            requests = server.request_bodies().size();
            return e.what();
        }
        ADD_FAILURE() << "no failure";
        return "";
    }

    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    std::size_t requests = 0;
};

TEST_F(ChatClientTest, PostsTheBodyWithTheKeyAndReadsTheFirstChoice) {
    testing::FakeChatServer server(Json::array({{{"content", "{\"action\": \"click\"}"}}}));
    ChatClient client(kCredentialKey, server.base_url() + "/");
    Json body = {{"model", "m"}, {"thinking", {{"type", "disabled"}}}};
    EXPECT_EQ(client.complete(body), "{\"action\": \"click\"}");
    ASSERT_EQ(server.request_bodies(), std::vector<Json>{body});
    Json meta = server.request_meta().at(0);
    EXPECT_EQ(meta["path"], "/api/v3/chat/completions");
    EXPECT_EQ(meta["headers"]["content-type"], "application/json");
    EXPECT_TRUE(meta["headers"]["authorization"] == "Bearer " + std::string(kCredentialKey));
    EXPECT_TRUE(sleeper->waits.empty());
}

TEST_F(ChatClientTest, AMessageWithoutTextGivesNothingAndAnEmptyTextStaysText) {
    testing::FakeChatServer without_text(Json::array({{{"content", nullptr}}}));
    EXPECT_EQ(ChatClient(kCredentialKey, without_text.base_url()).complete(Json::object()), std::nullopt);
    testing::FakeChatServer empty_text(Json::array({{{"content", ""}}}));
    EXPECT_EQ(ChatClient(kCredentialKey, empty_text.base_url()).complete(Json::object()), std::string());
}

TEST_F(ChatClientTest, RepliesTheClientCannotUseAreFailures) {
    EXPECT_EQ(failure_text(Json::array({{{"body", {{"choices", Json::array()}}}}})),
              "模型服务的回复中没有任何选项（choices为空）");
    EXPECT_EQ(failure_text(Json::array({{{"raw", "{not json"}}})), "模型服务的回复不是有效的JSON对象");
    EXPECT_EQ(requests, 1u);
}

TEST_F(ChatClientTest, RateLimitIsRetriedAfterTheAnnouncedWait) {
    testing::FakeChatServer server(Json::array({{{"status", 429}, {"headers", {{"Retry-After", "2"}}},
                                                 {"error", "rate limited"}},
                                                {{"content", "ok"}}}));
    EXPECT_EQ(ChatClient(kCredentialKey, server.base_url()).complete(Json::object()), "ok");
    EXPECT_EQ(server.request_bodies().size(), 2u);
    EXPECT_EQ(sleeper->waits, std::vector<double>{2.0});
}

TEST_F(ChatClientTest, ServerErrorsAreRetriedTwiceThenReportedWithStatusAndMessage) {
    EXPECT_EQ(failure_text(Json::array({{{"status", 500}, {"error", "内部错误"}}})),
              "模型服务返回 HTTP 500: 内部错误（共尝试3次）");
    EXPECT_EQ(requests, 3u);
    EXPECT_EQ(sleeper->waits, (std::vector<double>{0.5, 1.0}));
}

// A failing attempt that is tried again says so: which attempt, why, and the
// wait before the next; the listener hears the same lines. The last failure
// is the call's own.
TEST_F(ChatClientTest, EveryRetryIsToldWithItsAttemptReasonAndWait) {
    testing::FakeChatServer server(Json::array({{{"status", 500}, {"error", "内部错误"}},
                                                {{"status", 429}, {"headers", {{"Retry-After", "2.5"}}}},
                                                {{"content", "ok"}}}));
    testing::CoutCapture output;
    std::vector<std::string> heard;
    EXPECT_EQ(ChatClient(kCredentialKey, server.base_url())
                  .complete(Json::object(), [&](const std::string& line) { heard.push_back(line); }),
              "ok");
    const std::vector<std::string> expected = {
        "模型请求第1次尝试失败（模型服务返回 HTTP 500: 内部错误），0.5秒后进行第2次尝试（最多3次）",
        "模型请求第2次尝试失败（模型服务返回 HTTP 429），2.5秒后进行第3次尝试（最多3次）",
    };
    EXPECT_EQ(output.lines(), expected);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(sleeper->waits, (std::vector<double>{0.5, 2.5}));
}

// A reply that takes long is announced at every interval while it is
// awaited; the wait itself is not changed.
TEST_F(ChatClientTest, ALongWaitForTheReplyIsToldAtEveryInterval) {
    testing::FakeChatServer server(Json::array({{{"delay", 1.5}, {"content", "late but fine"}}}));
    ChatClientLimits limits;
    limits.still_waiting_notice_seconds = 0.25;
    testing::CoutCapture output;
    EXPECT_EQ(ChatClient(kCredentialKey, server.base_url(), limits).complete(Json::object()), "late but fine");
    std::vector<std::string> lines = output.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "仍在等待模型回复：第1次尝试已等待0.25秒（每次最长120秒）");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], "仍在等待模型回复：第1次尝试已等待" + format_seconds(0.25 * static_cast<double>(i + 1)) +
                                "秒（每次最长120秒）");
    }
}

TEST_F(ChatClientTest, AnAnnouncedWaitIsCapped) {
    failure_text(Json::array({{{"status", 503}, {"headers", {{"Retry-After", "3600"}}}}}));
    EXPECT_EQ(sleeper->waits, (std::vector<double>{60.0, 60.0}));
}

TEST_F(ChatClientTest, RefusedAuthenticationIsNotRetriedAndNeverShowsTheKey) {
    std::string text = failure_text(Json::array(
        {{{"status", 401}, {"error", "Invalid API key: " + std::string(kCredentialKey)}}}));
    EXPECT_EQ(text, "模型服务返回 HTTP 401: Invalid API key: ***");
    EXPECT_EQ(requests, 1u);
}

TEST_F(ChatClientTest, AKeyThatItsMaskContainsIsHiddenToo) {
    struct Case {
        const char* key;
        const char* provider_message;
        const char* expected;
    };
    const Case cases[] = {
        {"*", "Invalid API key: * (was: *)", "模型服务返回 HTTP 401: Invalid API key: *** (was: ***)"},
        {"***", "Invalid API key: ***", "模型服务返回 HTTP 401: Invalid API key: ***"},
        {"k", "bad key: k", "模型服务返回 HTTP 401: bad ***ey: ***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_text(Json::array({{{"status", 401}, {"error", c.provider_message}}}), {}, c.key), c.expected)
            << c.key;
    }
}

TEST_F(ChatClientTest, ASlowReplyEndsAtTheTimeLimitAndIsRetried) {
    ChatClientLimits limits;
    limits.total_seconds = 0.3;
    std::string text = failure_text(Json::array({{{"delay", 2}, {"content", "late"}}}), limits);
    EXPECT_TRUE(text.starts_with("无法连接模型服务 http://127.0.0.1:")) << text;
    EXPECT_NE(text.find("（共尝试3次）"), std::string::npos) << text;
}

TEST_F(ChatClientTest, AReplyThatNeverEndsIsCutAtItsLimitAndNotRetried) {
    EXPECT_EQ(failure_text(Json::array({{{"endless", true}}})), "模型服务的回复超过32 MiB的上限，已停止接收");
    EXPECT_EQ(requests, 1u);
    EXPECT_TRUE(sleeper->waits.empty());
}

TEST_F(ChatClientTest, NoServerIsAConnectionFailure) {
    ChatClient client(kCredentialKey, "http://127.0.0.1:9/api/v3");
    EXPECT_THROW(client.complete(Json::object()), std::runtime_error);
    EXPECT_EQ(sleeper->waits.size(), 2u);
}

TEST(ChatClient, RefusesAKeyThatWouldBreakTheHeader) {
    EXPECT_THROW(ChatClient("sk-abc\r\nX-Injected: 1", "http://127.0.0.1:9"), std::runtime_error);
}

// A stop abandons the exchange under way, without waiting for the reply, and
// a back-off between retries.
TEST_F(ChatClientTest, AStopAbandonsTheRequestInFlightOrTheBackOff) {
    struct Case {
        const char* name;
        Json script;
        bool stop_in_back_off;
    };
    const Case cases[] = {
        {"slow reply", Json::array({{{"delay", 60}, {"content", "late"}}}), false},
        {"back-off", Json::array({{{"status", 503}, {"error", "busy"}}, {{"content", "ok"}}}), true},
    };
    for (const Case& c : cases) {
        should_exit = false;
        sleeper->stop_on_wait = c.stop_in_back_off;
        testing::FakeChatServer server(c.script);
        ChatClient client(kCredentialKey, server.base_url());
        std::jthread stopper;
        if (!c.stop_in_back_off) {
            stopper = std::jthread([&] {
                while (server.request_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                should_exit = true;
            });
        }
        EXPECT_THROW(client.complete(Json::object()), StopRequested) << c.name;
        if (stopper.joinable()) stopper.join();
        EXPECT_EQ(server.request_meta().size(), 1u) << c.name;
    }
    should_exit = false;
}

TEST_F(ChatClientTest, AStopBeforeTheRequestSendsNothing) {
    testing::FakeChatServer server(Json::array({{{"content", "ok"}}}));
    should_exit = true;
    EXPECT_THROW(ChatClient(kCredentialKey, server.base_url()).complete(Json::object()), StopRequested);
    should_exit = false;
    EXPECT_TRUE(server.request_meta().empty());
}

// A proxy from the environment cannot reach a server on this machine, and a
// local server is what such a setting means: it is never used for one.
TEST_F(ChatClientTest, ALoopbackServerIsReachedWithoutTheEnvironmentsProxy) {
    testing::FakeChatServer server(Json::array({{{"content", "direct"}}}));
    testing::EnvironmentOverride no_lower("no_proxy", std::nullopt);
    testing::EnvironmentOverride no_upper("NO_PROXY", std::nullopt);
    // Nothing listens on the discard port: a request through this proxy fails.
    testing::EnvironmentOverride http("http_proxy", "http://127.0.0.1:9");
    testing::EnvironmentOverride all("ALL_PROXY", "http://127.0.0.1:9");
    ChatClientLimits no_retry;
    no_retry.retries = 0;
    ChatClient client(kCredentialKey, server.base_url(), no_retry);
    EXPECT_EQ(client.complete(Json{{"model", "m"}}), "direct");
    EXPECT_EQ(server.request_count(), 1u);
}

// The proxy variables libcurl reads, cleared so that only a case's own one counts.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// The variable as libcurl names it: Windows' environment ignores case, and
// libcurl asks for the lower-case name first.
std::string variable_as_found(std::string name) {
#ifdef _WIN32
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    return name;
}

// A proxy that refuses is named (which variable, which address) rather than
// the model server, which the request never reached; a password in the
// proxy's address is not shown.
TEST_F(ChatClientTest, AProxyThatRefusesIsNamedWithItsVariableAndAddress) {
    struct Case {
        const char* variable;
        const char* value;
        const char* base_url;
        const char* address;  // as shown
    };
    // Nothing listens on port 1 of this machine; the model servers are never reached.
    const Case cases[] = {
        {"HTTPS_PROXY", "http://127.0.0.1:1", "https://model.example.invalid/api/v3", "http://127.0.0.1:1"},
        {"https_proxy", "http://127.0.0.1:1", "https://model.example.invalid/api/v3", "http://127.0.0.1:1"},
        {"ALL_PROXY", "http://tenvik:secret-word@127.0.0.1:1", "https://model.example.invalid/api/v3",
         "http://127.0.0.1:1"},
        {"http_proxy", "127.0.0.1:1", "http://model.example.invalid/api/v3", "127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        std::vector<std::unique_ptr<testing::EnvironmentOverride>> cleared;
        for (const char* name : kProxyVariables) cleared.push_back(std::make_unique<testing::EnvironmentOverride>(name, std::nullopt));
        testing::EnvironmentOverride proxy(c.variable, c.value);
        ChatClientLimits no_retry;
        no_retry.retries = 0;
        try {
            ChatClient(kCredentialKey, c.base_url, no_retry).complete(Json{{"model", "m"}});
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            std::string text = e.what();
            std::string named = std::string("无法连接代理服务器 ") + c.address + "（环境变量 " +
                                variable_as_found(c.variable) + "），请求没有到达模型服务 " + c.base_url +
                                "/chat/completions: ";
            EXPECT_TRUE(text.starts_with(named)) << text;
            EXPECT_EQ(text.find("secret-word"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace tenvik
