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
#include "platform/desktop_session.h"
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
        "default_max_iterations": 15,
        "allow_wayland": false,
        "desktop_backend": "auto"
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

// The document of the last load in this process that read and parsed the
// file. A file that later exists but cannot be used falls back to it rather
// than to the built-in defaults, whose endpoint the user never chose.
std::optional<Json> last_good_document;
// Why the settings file found at start-up could not be used.
std::optional<std::string> unusable_file_at_startup;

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

// What one load of the settings file found.
struct SettingsFileRead {
    std::string path;
    std::optional<Json> document;
    // Set when the file exists but cannot be read or parsed: why.
    std::optional<std::string> unusable;
};

SettingsFileRead read_settings_file(const std::string& config_path_argument) {
    SettingsFileRead read{config_path_argument, std::nullopt, std::nullopt};
    if (is_mac_app()) {
        read.path = get_resource_file_path(read.path);
        log_print("检测到Mac App环境，使用资源包中的配置文件:", read.path);
    }
    try {
        // The file may hold the API key: its parse errors must not quote it.
        Json parsed = read_json_file(read.path);
        if (!parsed.is_object() && !counts_as_empty(parsed)) {
            throw std::runtime_error("配置文件的顶层不是JSON对象: " + read.path);
        }
        log_print("成功加载配置文件:", read.path);
        read.document = std::move(parsed);
    } catch (const std::exception& e) {
        log_print("加载配置文件失败:", e.what());
        if (path_exists(read.path)) {
            read.unusable = "配置文件 " + absolute_path(read.path) + " 无法读取或解析: " + e.what();
        }
    }
    return read;
}

// Selects the sections from what the load found. A missing file means the
// defaults; a file that is there but unusable means the last good load, and
// without one the defaults at start-up (noted) and a failure later on.
void apply_settings_file(const SettingsFileRead& read, bool at_startup) {
    if (!read.unusable) {
        if (read.document) last_good_document = read.document;
        select_sections(read.document);
        return;
    }
    if (last_good_document) {
        log_print("配置文件无法使用，沿用本进程上次成功加载的配置:", absolute_path(read.path));
        select_sections(last_good_document);
        return;
    }
    if (at_startup) {
        unusable_file_at_startup = read.unusable;
        select_sections(std::nullopt);
        return;
    }
    throw std::runtime_error(*read.unusable +
                             "；本进程还没有成功加载过配置文件，为免把API密钥发往未配置的地址，本次没有发出模型请求");
}

}  // namespace

std::optional<Json> load_config(const std::string& config_path) { return read_settings_file(config_path).document; }

void reload_config() {
    apply_settings_file(read_settings_file("config.json"), false);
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
    // The start of the process: nothing has been loaded before.
    last_good_document.reset();
    unusable_file_at_startup.reset();
    apply_settings_file(read_settings_file("config.json"), true);
    fix_mac_paths(true);

    // Every key is read before anything is applied, so that a bad file changes nothing.
    bool failsafe = setting_flag("mouse_config", "failsafe");
    // A negative time means nothing, and a step spends up to twelve of them
    // moving: beyond a few seconds it is a slip of the keyboard.
    double move_duration = setting_number_between("mouse_config", "move_duration", 0, kLongestMoveSeconds);
    long long max_iterations = setting_integer("execution_config", "default_max_iterations");
    // Older files have no such key: the session chooses.
    std::string backend = EXECUTION_CONFIG.contains("desktop_backend")
                              ? setting_text("execution_config", "desktop_backend")
                              : std::string("auto");
    // Before the first use of the desktop, which makes its backends; refuses an unknown name.
    request_desktop_backend(backend);
    desktop_automation().set_failsafe(failsafe);
    fixed_startup_values.failsafe = failsafe;
    fixed_startup_values.move_duration = move_duration;
    fixed_startup_values.default_max_iterations = max_iterations;
}

const StartupValues& startup_values() { return fixed_startup_values; }

const std::optional<std::string>& settings_file_unusable_at_startup() { return unusable_file_at_startup; }

}  // namespace tenvik
