// ctest-labels: unit python
//
// The Chat Completions body against the request schema of the public OpenAI
// API description, kept as a fixture and checked by Debian's Python.
#include <gtest/gtest.h>

#include "model/chat_client.h"
#include "support/child_process.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

testing::CommandResult check_request(const Json& request) {
    testing::TemporaryDirectory folder;
    testing::write_file(folder.file("request.json"), request.dump());
    return testing::run_command({"/usr/bin/python3", TENVIK_TEST_SUPPORT_DIR "/check_openapi.py",
                                 TENVIK_TEST_FIXTURES_DIR "/openai-chat-completion-request.yaml",
                                 "CreateChatCompletionRequest", folder.file("request.json")});
}

TEST(RequestSchema, TheBodyFollowsThePublicRequestSchema) {
    Json body = build_chat_request({.model = "vision-model",
                                    .system_content = "系统提示",
                                    .image_data_url = "data:image/png;base64,iVBORw0KGgo=",
                                    .user_content = "当前时间为:2025-01-01 10:00\n用户任务为:打开浏览器",
                                    .thinking_type = "disabled",
                                    .form = {}});
    testing::CommandResult check = check_request(body);
    EXPECT_EQ(check.exit_code, 0) << check.output;

    // A body without messages shows that the check can fail.
    body.erase("messages");
    testing::CommandResult refused = check_request(body);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.output.find("missing messages"), std::string::npos) << refused.output;
}

// The forms for servers that refuse a member follow the schema too.
TEST(RequestSchema, EveryRequestFormFollowsThePublicRequestSchema) {
    for (ResponseFormatKind format : {ResponseFormatKind::json_object, ResponseFormatKind::none}) {
        for (bool thinking : {true, false}) {
            SCOPED_TRACE(response_format_name(format) + (thinking ? " with thinking" : " without thinking"));
            Json body = build_chat_request({.model = "vision-model",
                                            .system_content = "只回答JSON。",
                                            .image_data_url = "data:image/png;base64,iVBORw0KGgo=",
                                            .user_content = "任务",
                                            .thinking_type = "disabled",
                                            .form = RequestForm{format, thinking}});
            testing::CommandResult check = check_request(body);
            EXPECT_EQ(check.exit_code, 0) << check.output;
        }
    }
}

}  // namespace
}  // namespace tenvik
