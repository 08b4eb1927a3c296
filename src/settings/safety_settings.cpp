/*
 * Reads the safety section straight from the settings file, bypassing the active sections. It
 * takes the file's section or, failing that, the whole default one, then checks each key's
 * presence and JSON kind before converting it. Defaults are not merged key by key, so a section
 * that is present but incomplete throws.
 */
#include "settings/safety_settings.h"

#include <stdexcept>

#include "common/json_file.h"
#include "settings/config.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

namespace {

const char* const kSection = "safety_config";

Json section_in_file(const std::string& config_path) {
    // Inside a bundle the file is looked up among the resources; elsewhere the path is used as
    // given.
    std::string path = is_mac_app() ? get_resource_file_path(config_path) : config_path;
    try {
        Json file = read_json_file(path);
        if (file.is_object()) {
            auto member = file.find(kSection);
            // As with every section, one that is not an object counts as missing.
            if (member != file.end() && member->is_object()) return *member;
        }
    } catch (const std::exception&) {
        // The model request's load of the same file reports it.
    }
    return DEFAULT_CONFIG.at(kSection);
}

// The kind test comes as a member pointer, so one function serves texts and switches. The returned
// reference points into `section`, which must outlive its use.
const Json& member(const Json& section, const char* key, bool (Json::*is_right_kind)() const noexcept,
                   const char* kind) {
    auto found = section.find(key);
    if (found == section.end())
        throw std::runtime_error(std::string("配置文件的 ") + kSection + " 缺少键 " + key);
    if (!((*found).*is_right_kind)())
        throw std::runtime_error(std::string("配置文件的 ") + kSection + "." + key + " 必须是" + kind);
    return *found;
}

}  // namespace

SafetySettings read_safety_settings(const std::string& config_path) {
    Json section = section_in_file(config_path);
    SafetySettings settings;
    settings.stop_key = member(section, "stop_key", &Json::is_string, "文本").get<std::string>();
    settings.hands_off = member(section, "hands_off", &Json::is_boolean, " true 或 false").get<bool>();
    settings.dry_run = member(section, "dry_run", &Json::is_boolean, " true 或 false").get<bool>();
    return settings;
}

}  // namespace tenvik
