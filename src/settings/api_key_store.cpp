#include "settings/api_key_store.h"

#include <stdexcept>

#include "common/json_file.h"
#include "common/log_print.h"
#include "common/paths.h"
#include "platform/credential_store.h"
#include "settings/mac_app_utils.h"
#include "settings/settings_writer.h"

namespace tenvik {

namespace {

constexpr const char* kService = "tenvik";
constexpr const char* kAccount = "api_key";

// The `api_config` object of the settings document, nullptr when it has none.
// Errors name members and kinds only, never a value.
Json* api_section(Json& document) {
    if (!document.is_object()) throw std::runtime_error("配置文件的顶层不是JSON对象");
    auto section = document.find("api_config");
    if (section == document.end()) return nullptr;
    if (!section->is_object()) throw std::runtime_error("配置文件的 api_config 不是JSON对象");
    return &*section;
}

std::string file_api_key(Json& document) {
    Json* section = api_section(document);
    if (section == nullptr) return "";
    auto key = section->find("api_key");
    if (key == section->end()) return "";
    if (!key->is_string()) throw std::runtime_error("配置文件的 api_config.api_key 不是文本");
    return key->get<std::string>();
}

// The file's `api_key` member when `api_config` is an object holding a
// non-empty text there, the one case in which the file is rewritten.
Json* stored_key_to_blank(Json& document) {
    if (!document.is_object()) return nullptr;
    auto section = document.find("api_config");
    if (section == document.end() || !section->is_object()) return nullptr;
    auto key = section->find("api_key");
    if (key == section->end() || !key->is_string() || key->get_ref<const std::string&>().empty()) return nullptr;
    return &*key;
}

}  // namespace

std::string load_api_key() {
    CredentialOutcome stored = read_credential(kService, kAccount);
    if (stored.failed()) {
        log_print("加载API密钥失败:", *stored.error);
    } else if (stored.secret && !stored.secret->empty()) {
        return *stored.secret;
    }

    std::string config_path = "未知";
    try {
        config_path = get_resource_file_path("config.json");
        log_print("尝试加载配置文件:", config_path);
        Json document = read_json_file(config_path);
        return file_api_key(document);
    } catch (const std::exception& e) {
        log_print("加载API密钥失败:", e.what());
        log_print("错误路径:", config_path);
        return "";
    }
}

void save_api_key(const std::string& text) {
    CredentialOutcome stored = text.empty() ? remove_credential(kService, kAccount)
                                            : write_credential(kService, kAccount, text);
    if (stored.failed()) {
        log_print("保存API密钥失败:", *stored.error);
        return;
    }

    std::string config_path = "未知";
    try {
        config_path = get_resource_file_path("config.json");
        if (!path_exists(config_path)) return;
        Json document = read_json_file(config_path);
        Json* stored_key = stored_key_to_blank(document);
        if (stored_key == nullptr) return;
        log_print("尝试保存配置文件:", config_path);
        *stored_key = "";
        write_settings_file(config_path, document);
    } catch (const std::exception& e) {
        log_print("保存API密钥失败:", e.what());
        log_print("错误路径:", config_path);
    }
}

}  // namespace tenvik
