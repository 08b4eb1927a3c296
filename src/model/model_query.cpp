/*
 * Turns the configured screenshot and the user's text into one chat request and returns the
 * model's reply. get_next_element reloads the configuration, then checks in turn the image file,
 * its decoding and the API key; each of these failures gives nullopt with a reason. Past that
 * point a missing prompt file or similar trouble is an exception, and only a reply without text
 * still gives nullopt. The image is decoded and encoded again, so the request carries PNG whatever
 * format the file had.
 */
#include "model/model_query.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/base64.h"
#include "common/log_print.h"
#include "common/paths.h"
#include "model/chat_client.h"
#include "model/convention_prompt.h"
#include "model/prompt_file.h"
#include "platform/os_name.h"
#include "screen/coordinate_convention.h"
#include "screen/frame_cache.h"
#include "screen/image_codec.h"
#include "settings/api_key_store.h"
#include "settings/config.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

namespace {

// Inside a Mac app the prompt is taken from the app's resources; otherwise the bare file name is
// used.
std::string system_prompt_path() {
    if (os_name() == "Darwin") {
        const std::string mac_prompt = "get_next_action_AI_doubao_mac.txt";
        return is_mac_app() ? get_resource_file_path(mac_prompt) : mac_prompt;
    }
    return "get_next_action_AI_doubao.txt";
}

// The size the wording of a pixel convention names; only looked up for such a convention.
std::optional<PixelSize> sent_image_size(const std::string& image_path, const CoordinateConvention& convention) {
    if (convention.kind == ConventionKind::relative) return std::nullopt;
    std::optional<cv::Size> size = image_size(image_path);
    // An unreadable size is no error here: the wording is then made without one.
    if (!size) return std::nullopt;
    return PixelSize{size->width, size->height};
}

}  // namespace

std::vector<unsigned char> encode_png_for_upload(const cv::Mat& image) {
    // A failed encoding becomes an empty vector, which read_local_image turns into its own error.
    return encode_image(".png", image).value_or(std::vector<unsigned char>());
}

std::optional<std::string> read_local_image(const std::string& image_path) {
    try {
        cv::Mat image = read_image(image_path);
        // Thrown to the handler below, so an unreadable image, a failed encoding and errors from
        // the calls share one message and one nullopt.
        if (image.empty()) throw std::runtime_error("无法读取图片: " + image_path);
        log_print("成功读取图片:", image_path);
        log_print("图片尺寸:", image.cols, "x", image.rows, "像素");
        log_print("图片通道数:", image.channels());
        std::vector<uchar> png = encode_png_for_upload(image);
        if (png.empty()) throw std::runtime_error("无法将图片编码为PNG: " + image_path);
        // Only a view of the bytes, so png has to live until the encoding is done.
        std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
        return "data:image/png;base64," + base64_encode(bytes);
    } catch (const std::exception& e) {
        log_print("读取图片时出错:", e.what());
        return std::nullopt;
    }
}

std::optional<std::string> get_next_element(const std::string& user_content, std::string* no_reply_reason,
                                            const RetryListener& on_retry) {
    // Fills in the reason when the caller passed a place for it, so each early return states its
    // reason and gives nullopt in one step.
    auto no_reply = [no_reply_reason](const std::string& reason) -> std::optional<std::string> {
        if (no_reply_reason) *no_reply_reason = reason;
        return std::nullopt;
    };
    // Comes before the first setting is read, so that changes to the configuration take effect at
    // the next call.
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
    RequestForm form = request_form_from(API_CONFIG);
    CoordinateConvention convention = active_coordinate_convention();
    // The data URL is moved in, as it can be large; image_data_url must not be read after this.
    // The system prompt is read from its file on each call.
    VisionRequest request{
        .model = setting("api_config", "model_name"),
        .system_content = with_convention_wording(read_prompt_file(system_prompt_path(), "系统提示词文件"),
                                                  convention, sent_image_size(image_path, convention)),
        .image_data_url = std::move(*image_data_url),
        .user_content = user_content,
        .thinking_type = form.send_thinking ? setting("ai_config", "thinking_type") : Json(),
        .form = form,
    };
    std::optional<std::string> reply = client.complete(build_chat_request(request), on_retry);
    if (!reply) {
        log_print("None");
        return no_reply("模型的回复中没有文本");
    }
    log_print(*reply);
    return reply;
}

}  // namespace tenvik
