/*
 * Asks the model for the next action on the current screenshot. A call reloads the settings, turns
 * the image file into a PNG data URL, reads the key and the system prompt, and sends them with the
 * user's text in one request. A missing or unreadable image, an empty key or a reply without text
 * gives nullopt and a reason; a prompt file that cannot be used throws instead, and that exception
 * passes through to the caller.
 */
#include "agent/model_query.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "agent/chat_client.h"
#include "common/base64.h"
#include "common/log_print.h"
#include "common/paths.h"
#include "common/unicode_whitespace.h"
#include "common/utf8.h"
#include "platform/os_name.h"
#include "screen/frame_cache.h"
#include "settings/api_key_store.h"
#include "settings/config.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

namespace {

std::string system_prompt_path() {
    if (os_name() == "Darwin") {
        const std::string mac_prompt = "get_next_action_AI_doubao_mac.txt";
        // The bare name is opened relative to the working directory, so outside the app bundle the
        // process must run where the prompt file lies.
        return is_mac_app() ? get_resource_file_path(mac_prompt) : mac_prompt;
    }
    return "get_next_action_AI_doubao.txt";
}

std::string with_line_feeds(std::string_view text) {
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r') {
            normalised += text[at];
            continue;
        }
        // A lone CR and a CR LF pair each become one line feed. In "a\r\nb" the CR at index 1
        // writes it and the extra step skips index 2, so the loop goes on at "b".
        normalised += '\n';
        if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    }
    return normalised;
}

// The whole prompt file as UTF-8 text, line feeds only, trimmed.
std::string read_system_prompt() {
    std::string path = system_prompt_path();
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("无法打开系统提示词文件: " + path);
    std::stringstream content;
    content << file.rdbuf();
    if (file.bad()) throw std::runtime_error("无法读取系统提示词文件: " + path);
    std::string text = content.str();
    if (!is_valid_utf8(text)) throw std::runtime_error("系统提示词文件不是有效的UTF-8文本: " + path);
    return std::string(trim_unicode_whitespace(with_line_feeds(text)));
}

}  // namespace

std::vector<unsigned char> encode_png_for_upload(const cv::Mat& image) {
    std::vector<unsigned char> png;
    // An empty result is the failure signal, so whatever a failed encode left behind is dropped.
    // OpenCV may also throw here, which read_local_image catches like its own errors.
    if (!cv::imencode(".png", image, png)) png.clear();
    return png;
}

std::optional<std::string> read_local_image(const std::string& image_path) {
    try {
        cv::Mat image = read_image(image_path);
        if (image.empty()) throw std::runtime_error("无法读取图片: " + image_path);
        log_print("成功读取图片:", image_path);
        log_print("图片尺寸:", image.cols, "x", image.rows, "像素");
        log_print("图片通道数:", image.channels());
        std::vector<uchar> png = encode_png_for_upload(image);
        if (png.empty()) throw std::runtime_error("无法将图片编码为PNG: " + image_path);
        // The view borrows the buffer of png, which must outlive the encoding below.
        std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
        return "data:image/png;base64," + base64_encode(bytes);
    } catch (const std::exception& e) {
        log_print("读取图片时出错:", e.what());
        return std::nullopt;
    }
}

std::optional<std::string> get_next_element(const std::string& user_content, std::string* no_reply_reason,
                                            const RetryListener& on_retry) {
    auto no_reply = [no_reply_reason](const std::string& reason) -> std::optional<std::string> {
        // The reason is optional for the caller and is written only on these failures; after a
        // reply or an exception the string keeps its former content.
        if (no_reply_reason) *no_reply_reason = reason;
        return std::nullopt;
    };
    // Comes before the first setting is read, so that an edited path, address or model name counts
    // in this call.
    reload_config();
    std::string image_path = setting_text("screenshot_config", "input_path");
    if (!path_exists(image_path)) {
        log_print("错误：图片文件不存在 -", absolute_path(image_path));
        return no_reply("图片文件不存在 - " + absolute_path(image_path));
    }
    std::optional<std::string> image_data_url = read_local_image(image_path);
    if (!image_data_url) {
        log_print("无法继续，图片读取失败");
        return no_reply("图片读取失败: " + image_path);
    }
    std::string api_key = load_api_key();
    if (api_key.empty()) {
        log_print("\n提示：配置文件中未设置API Key，跳过模型分析");
        log_print("图片已成功读取并转换，可以手动复制base64数据或保存结果");
        return no_reply("未设置API Key，跳过了模型分析");
    }

    log_print("\n正在初始化OpenAI客户端并调用多模态模型分析图片...");
    // A client per call, so that a changed key or base URL counts at the next step.
    ChatClient client(api_key, setting_text("api_config", "base_url"));
    VisionRequest request{
        .model = setting("api_config", "model_name"),
        .system_content = read_system_prompt(),
        .image_data_url = std::move(*image_data_url),
        .user_content = user_content,
        .thinking_type = setting("ai_config", "thinking_type"),
    };
    std::optional<std::string> reply = client.complete(build_chat_request(request), on_retry);
    // Only an absent text fails here; an empty string is still returned as a reply.
    if (!reply) {
        log_print("None");
        return no_reply("模型的回复中没有文本");
    }
    log_print(*reply);
    return reply;
}

}  // namespace tenvik
