#pragma once

#include <filesystem>

#include "common/json.h"
#include "support/fake_chat_server.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"

namespace tenvik::testing {

// A task of one click in the middle of the screen, then done.
inline Json click_the_middle_script() {
    return Json::array({scripted_step("点击窗口", "False", Json::array({500, 500})),
                        scripted_step("完成", "True", Json::array({0, 0}))});
}

// Points an installed working folder's settings at the server, as a user
// edits them; returns the settings written.
inline Json point_settings_at(const std::filesystem::path& config_file, const FakeChatServer& server) {
    Json config = Json::parse(read_file(config_file));
    config["api_config"]["base_url"] = server.base_url();
    config["api_config"]["api_key"] = "sk-tenvik-package-test";
    config["mouse_config"]["move_duration"] = 0.05;
    write_file(config_file, config.dump(4));
    return config;
}

}  // namespace tenvik::testing
