#include "settings/config.h"

#include <array>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "common/json_file.h"
#include "common/log_print.h"
#include "common/text_form.h"
#include "common/paths.h"
#include "platform/desktop_automation.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

const Json DEFAULT_CONFIG = Json::parse(R"({
    "api_config": {
        "api_key": "",
        "base_url": "https://ark.cn-beijing.volces.com/api/v3",
        "model_name": "doubao-seed-1-6-vision-250815"
    },
    "ai_config": {
        "enable_thinking": false,
        "thinking_type": "disabled",
        "vl_high_resolution_images": true
    },
    "execution_config": {
        "max_visual_model_iterations": 80,
        "default_max_iterations": 15
    },
    "screenshot_config": {
        "optimize_for_speed": true,
        "max_png": 1280,
        "input_path": "imgs/screen.png",
        "output_path": "imgs/screen_label.png"
    },
    "mouse_config": {
        "move_duration": 0.1,
        "failsafe": false
    },
    "report_config": {
        "enabled": true,
        "directory": "runs",
        "keep": 20
    },
    "safety_config": {
        "stop_key": "ctrl+alt+shift+f12",
        "hands_off": true,
        "dry_run": false
    }
})");

Json API_CONFIG;
Json AI_CONFIG;
Json EXECUTION_CONFIG;
Json SCREENSHOT_CONFIG;
Json MOUSE_CONFIG;
Json REPORT_CONFIG;

namespace {

StartupValues fixed_startup_values;

constexpr double kLongestMoveSeconds = 10;

struct SectionSlot {
    const char* name;
    Json* active;
};

const std::array<SectionSlot, 6> kSections{{
    {"api_config", &API_CONFIG},
    {"ai_config", &AI_CONFIG},
    {"execution_config", &EXECUTION_CONFIG},
    {"screenshot_config", &SCREENSHOT_CONFIG},
    {"mouse_config", &MOUSE_CONFIG},
    {"report_config", &REPORT_CONFIG},
}};

// Empty in the sense of a falsy value: null, false, 0, "", [] or {}.
bool counts_as_empty(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_boolean()) return !value.get<bool>();
    if (value.is_number()) return value.get<double>() == 0.0;
    // Json::empty() is false for every text, even "", so texts are asked themselves.
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return value.empty();
    return false;
}

void select_sections(const std::optional<Json>& loaded) {
    bool use_defaults = !loaded || counts_as_empty(*loaded);
    for (const SectionSlot& slot : kSections) {
        const Json* chosen = &DEFAULT_CONFIG.at(slot.name);
        if (!use_defaults) {
            auto member = loaded->find(slot.name);
            // A section that is not an object counts as missing.
            if (member != loaded->end() && member->is_object()) chosen = &*member;
        }
        *slot.active = *chosen;
    }
}

// On a packaged macOS application relative screenshot paths point into the bundle.
void fix_mac_paths(bool announce) {
    if (!is_mac_app()) return;
    struct PathKey {
        const char* key;
        const char* message;
    };
    for (const PathKey& path_key : {PathKey{"input_path", "Mac App环境，修改输入路径为:"},
                                    PathKey{"output_path", "Mac App环境，修改输出路径为:"}}) {
        auto member = SCREENSHOT_CONFIG.find(path_key.key);
        if (member == SCREENSHOT_CONFIG.end() || !member->is_string()) continue;
        std::string value = member->get<std::string>();
        if (path_is_absolute(value)) continue;
        std::string resolved = get_resource_file_path(value);
        *member = resolved;
        if (announce) log_print(path_key.message, resolved);
    }
}

const Json& active_section(const char* section_name) {
    for (const SectionSlot& slot : kSections) {
        if (std::string_view(slot.name) == section_name) return *slot.active;
    }
    throw std::logic_error(std::string("unknown settings section ") + section_name);
}

template <typename Value>
Value checked_setting(const char* section_name, const char* key, bool (Json::*is_right_kind)() const noexcept,
                      const char* kind) {
    const Json& value = setting(section_name, key);
    if (!(value.*is_right_kind)()) {
        throw std::runtime_error(std::string("配置文件的 ") + section_name + "." + key + " 必须是" + kind);
    }
    return value.get<Value>();
}

}  // namespace

std::optional<Json> load_config(const std::string& config_path_argument) {
    std::string config_path = config_path_argument;
    if (is_mac_app()) {
        config_path = get_resource_file_path(config_path);
        log_print("检测到Mac App环境，使用资源包中的配置文件:", config_path);
    }
    try {
        // The file may hold the API key: its parse errors must not quote it.
        Json parsed = read_json_file(config_path);
        if (!parsed.is_object() && !counts_as_empty(parsed)) {
            throw std::runtime_error("配置文件的顶层不是JSON对象: " + config_path);
        }
        log_print("成功加载配置文件:", config_path);
        return parsed;
    } catch (const std::exception& e) {
        log_print("加载配置文件失败:", e.what());
        return std::nullopt;
    }
}

void reload_config() {
    select_sections(load_config());
    fix_mac_paths(false);
}

const Json& setting(const char* section_name, const char* key) {
    const Json& section = active_section(section_name);
    auto member = section.find(key);
    if (member == section.end()) {
        throw std::runtime_error(std::string("配置文件的 ") + section_name + " 缺少键 " + key);
    }
    return *member;
}

std::string setting_text(const char* section_name, const char* key) {
    return checked_setting<std::string>(section_name, key, &Json::is_string, "文本");
}

bool setting_flag(const char* section_name, const char* key) {
    return checked_setting<bool>(section_name, key, &Json::is_boolean, " true 或 false");
}

long long setting_integer(const char* section_name, const char* key) {
    return checked_setting<long long>(section_name, key, &Json::is_number_integer, "整数");
}

double setting_number(const char* section_name, const char* key) {
    return checked_setting<double>(section_name, key, &Json::is_number, "数字");
}

long long setting_integer_at_least(const char* section_name, const char* key, long long minimum) {
    long long value = setting_integer(section_name, key);
    if (value < minimum) {
        throw std::runtime_error(std::string("配置文件的 ") + section_name + "." + key + " 必须是不小于" +
                                 std::to_string(minimum) + "的整数，当前为 " + std::to_string(value));
    }
    return value;
}

double setting_number_between(const char* section_name, const char* key, double lowest, double highest) {
    double value = setting_number(section_name, key);
    if (!(value >= lowest && value <= highest)) {
        std::ostringstream range;
        range << lowest << "到" << highest;
        throw std::runtime_error(std::string("配置文件的 ") + section_name + "." + key + " 必须在" + range.str() +
                                 "之间，当前为 " + format_value(setting(section_name, key)));
    }
    return value;
}

void init_settings_at_startup() {
    select_sections(load_config());
    fix_mac_paths(true);

    // Every key is read before anything is applied, so that a bad file changes nothing.
    bool failsafe = setting_flag("mouse_config", "failsafe");
    // A negative time means nothing, and a step spends up to twelve of them
    // moving: beyond a few seconds it is a slip of the keyboard.
    double move_duration = setting_number_between("mouse_config", "move_duration", 0, kLongestMoveSeconds);
    long long max_iterations = setting_integer("execution_config", "default_max_iterations");
    desktop_automation().set_failsafe(failsafe);
    fixed_startup_values.move_duration = move_duration;
    fixed_startup_values.default_max_iterations = max_iterations;
}

const StartupValues& startup_values() { return fixed_startup_values; }

}  // namespace tenvik
