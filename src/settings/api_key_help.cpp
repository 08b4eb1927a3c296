/*
 * Builds the hint for a user without an API key, ending with the command for the running system.
 */
#include "settings/api_key_help.h"

#include "platform/os_name.h"

namespace tenvik {

namespace {

// The entry the key store reads: service "tenvik", account "api_key".
std::string credential_store_command() {
    if (os_name() == "Windows") return "cmdkey /generic:tenvik /user:api_key /pass:<你的API密钥>";
    if (os_name() == "Darwin") return "security add-generic-password -s tenvik -a api_key -w <你的API密钥>";
    // secret-tool asks for the secret itself, so the text says to type it afterwards and has no
    // placeholder.
    return "secret-tool store --label=tenvik service tenvik username api_key（然后输入密钥并回车）";
}

}  // namespace

std::string how_to_provide_api_key() {
    return "提示：没有找到API密钥，本次运行的每一步都会跳过模型分析。提供密钥的方法：在控制窗口的密钥框中输入；"
           "或写入 config.json 的 api_config.api_key；或用系统凭据存储的命令保存: " +
           credential_store_command();
}

}  // namespace tenvik
