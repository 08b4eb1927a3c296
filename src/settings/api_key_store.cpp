#include "settings/api_key_store.h"

#include <mutex>
#include <optional>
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

// The key the user typed last when the credential store could not hold it:
// kept for this session only, in memory, never in a file. Saved on the GUI
// thread, loaded on the run's thread.
std::mutex session_key_mutex;
std::optional<std::string> session_key;

std::optional<std::string> key_of_this_session() {
    std::lock_guard lock(session_key_mutex);
    return session_key;
}

// Returns true when the session had no key of its own before.
bool keep_for_this_session(const std::string& text) {
    std::lock_guard lock(session_key_mutex);
    bool first = !session_key.has_value();
    session_key = text;
    return first;
}

void forget_key_of_this_session() {
    std::lock_guard lock(session_key_mutex);
    session_key.reset();
}

// A non-empty key in the settings file that differs from the stored one: the
// user wrote it there after the store got its key, so it is the newer.
std::optional<std::string> newer_key_in_file(const std::string& stored_key) {
    try {
        std::string config_path = get_resource_file_path("config.json");
        if (!path_exists(config_path)) return std::nullopt;
        Json document = read_json_file(config_path);
        std::string file_key = file_api_key(document);
        if (file_key.empty() || file_key == stored_key) return std::nullopt;
        return file_key;
    } catch (const std::exception&) {
        // Only a look: without a readable key in the file the stored one
        // stands, and the settings load reports a broken file on its own.
        return std::nullopt;
    }
}

// Puts the file's newer key into the credential store; the key field's save
// then blanks the file's copy.
void replace_stored_key(const std::string& newer_key) {
    CredentialOutcome replaced = write_credential(kService, kAccount, newer_key);
    if (replaced.failed()) {
        log_print("保存API密钥失败:", *replaced.error);
        return;
    }
    log_print("配置文件中的API密钥与已存储的不同，已用它替换系统凭据存储中的旧密钥");
}

}  // namespace

std::string load_api_key() {
    if (std::optional<std::string> kept = key_of_this_session()) return *kept;
    CredentialOutcome stored = read_credential(kService, kAccount);
    if (stored.failed()) {
        log_print("加载API密钥失败:", *stored.error);
    } else if (stored.secret && !stored.secret->empty()) {
        std::optional<std::string> newer = newer_key_in_file(*stored.secret);
        if (!newer) return *stored.secret;
        replace_stored_key(*newer);
        return *newer;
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
        // What the store still holds is an older text of the field, perhaps
        // this key cut short while it was typed: it must not come back at the
        // next start. When the store fails altogether this fails too, and
        // the failure below is what is said.
        if (!text.empty()) remove_credential(kService, kAccount);
        // Said once, not at every keystroke, while the store keeps failing.
        if (keep_for_this_session(text)) {
            log_print("保存API密钥失败:", *stored.error);
            log_print("警告：系统凭据存储无法保存API密钥，本次运行将使用内存中的密钥，程序退出后不会记住它");
        }
        return;
    }
    forget_key_of_this_session();

    std::string config_path = "未知";
    Json document;
    try {
        config_path = get_resource_file_path("config.json");
        if (!path_exists(config_path)) return;
        document = read_json_file(config_path);
    } catch (const std::exception& e) {
        // The key is stored; only the look for a copy of it in the file failed.
        log_print("API密钥已保存到系统凭据存储；配置文件无法读取，未能检查其中是否还有要清空的密钥:", e.what());
        return;
    }
    try {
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
