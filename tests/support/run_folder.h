#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "common/json.h"
#include "settings/config.h"
#include "support/scoped_directory.h"

namespace tenvik::testing {

// A working folder for a whole program's run: config.json with the default
// settings for a model server at `base_url` (then changed by `adjust`), a
// one-line prompt file and the screenshots' folder.
inline void prepare_run_folder(const std::filesystem::path& folder, const std::string& base_url,
                               const std::function<void(Json&)>& adjust = {}) {
    Json config = DEFAULT_CONFIG;
    config["api_config"]["base_url"] = base_url;
    if (adjust) adjust(config);
    write_file(folder / "config.json", config.dump(4));
    write_file(folder / "get_next_action_AI_doubao.txt", "只回答JSON。");
    std::filesystem::create_directories(folder / "imgs");
}

// The safety section without the stop key and hands off: a test's own
// pointer moves and clicks during the run are the user's.
inline void user_hands_allowed(Json& config) {
    config["safety_config"] = Json{{"stop_key", ""}, {"hands_off", false}, {"dry_run", false}};
}

}  // namespace tenvik::testing
