/*
 * Diagnoses the model settings by sending a real chat request and explaining its outcome, then
 * calibrates the model's points once some request form has been accepted. The settings, the prompt
 * template and the encoded image are shared state that run fills before the first request; the
 * later steps only read it. Status 0 needs both the configured form to be accepted and the
 * configured convention to fit, so a working substitute form still ends in 1. An exception on the
 * way is printed and also gives 1.
 */
#include "model/model_check.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "common/base64.h"
#include "common/log_print.h"
#include "common/number_format.h"
#include "common/text_form.h"
#include "model/calibration.h"
#include "model/chat_client.h"
#include "model/convention_prompt.h"
#include "model/http_exchange.h"
#include "model/model_query.h"
#include "model/prompt_file.h"
#include "model/request_form.h"
#include "settings/api_key_store.h"
#include "settings/config.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

namespace {

// Limit for a single request, not for the whole check, which sends several in a row.
constexpr double kRequestSeconds = 90;

// Values read once at the start, so that the requests of one check all use the same settings.
// thinking_type keeps its default null when the form does not send thinking.
struct CheckSettings {
    std::string base_url;
    std::string api_key;
    Json model;
    Json thinking_type;
    RequestForm form;
    CoordinateConvention convention;
};

std::string without_trailing_slashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The unsigned char parameter keeps the bytes of Chinese text non-negative, which std::tolower
// requires.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A 404 or 400 whose message says the model is unknown.
bool says_model_unknown(const HttpAnswer& answer) {
    // The status is left to the callers. Both a word for the model and a phrase for its absence
    // are needed: "Model x does not exist" counts, while a plain "Not Found" does not and leads on
    // to the check of the path.
    std::string message = lower(server_error_message(answer.body));
    bool names_model = message.find("model") != std::string::npos || message.find("模型") != std::string::npos;
    bool not_there = message.find("not found") != std::string::npos ||
                     message.find("does not exist") != std::string::npos ||
                     message.find("not exist") != std::string::npos || message.find("unknown") != std::string::npos ||
                     message.find("不存在") != std::string::npos;
    return names_model && not_there;
}

std::string status_text(const HttpAnswer& answer) {
    std::string text = "HTTP " + std::to_string(answer.status);
    std::string message = server_error_message(answer.body);
    if (!message.empty()) text += ": " + message;
    return text;
}

// The text of the first choice's message, "" when there is none.
std::string reply_content(const HttpAnswer& answer) {
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which fails
    // the is_object test below.
    Json reply = Json::parse(answer.body, nullptr, false);
    if (!reply.is_object() || !reply.contains("choices") || !reply["choices"].is_array() || reply["choices"].empty())
        return "";
    const Json& message = reply["choices"][0].value("message", Json::object());
    // find gives end() when the message is not an object, so that case and a null content both
    // return "".
    auto content = message.find("content");
    return content != message.end() && content->is_string() ? content->get<std::string>() : "";
}

// One run of the check. The methods after load_settings are const: they build their requests from
// the same state, and only the base URL, the target and the form vary.
class ModelCheck {
public:
    int run();

private:
    bool load_settings();
    HttpAnswer ask(std::size_t target, const RequestForm& form) const { return ask_at(settings_.base_url, target, form); }
    // Takes the base URL as an argument so that explain_not_found can send the same request to
    // another path.
    HttpAnswer ask_at(const std::string& base_url, std::size_t target, const RequestForm& form) const;
    // Every line goes out through here: a server may echo the key.
    void say(const std::string& text) const { log_print(without_key(text, settings_.api_key)); }
    bool reached(const HttpAnswer& answer) const;
    void explain_not_found(const HttpAnswer& answer) const;
    void explain_model_unknown() const;
    // The first form the server accepts, with its answer to the first target.
    std::optional<std::pair<RequestForm, HttpAnswer>> accepted_form(const HttpAnswer& refused) const;
    bool calibrate(const RequestForm& form, const HttpAnswer& first_answer) const;

    CheckSettings settings_;
    // This one screen supplies the image sent, the size named in the prompt, the target names and
    // the positions the answers are judged by, so these cannot drift apart.
    CalibrationScreen screen_ = make_calibration_screen();
    // Encoded once in run and reused for each target and form.
    std::string image_url_;
    std::string prompt_template_;
};

// Prints the settings before it looks for the key, so the user sees them even when the missing key
// ends the check with false.
bool ModelCheck::load_settings() {
    reload_config();
    settings_.base_url = without_trailing_slashes(setting_text("api_config", "base_url"));
    settings_.model = setting("api_config", "model_name");
    settings_.form = request_form_from(API_CONFIG);
    // Looked up only when it will be sent, so a configuration with send_thinking off does not
    // depend on this setting.
    if (settings_.form.send_thinking) settings_.thinking_type = setting("ai_config", "thinking_type");
    settings_.convention = active_coordinate_convention();
    say("接口地址 base_url: " + settings_.base_url);
    say("模型 model_name: " + format_value(settings_.model));
    say("坐标约定: " + describe_convention(settings_.convention));
    say("请求格式: response_format = " + response_format_name(settings_.form.response_format) +
        "，send_thinking = " + (settings_.form.send_thinking ? "true" : "false"));
    settings_.api_key = load_api_key();
    if (settings_.api_key.empty()) {
        say("✗ 没有API Key：请在控制窗口中填入，或写入 config.json 的 api_config.api_key。"
                  "不需要密钥的本地服务器可以填任意非空文字（例如 local）。");
        return false;
    }
    say("✓ 已找到API Key（不显示）");
    return true;
}

HttpAnswer ModelCheck::ask_at(const std::string& base_url, std::size_t target, const RequestForm& form) const {
    std::string prompt = prompt_template_;
    const std::string placeholder = "{target}";
    // The search resumes at the start of the inserted name, so a target name must not contain the
    // placeholder itself, or the loop would not end.
    for (std::size_t at = prompt.find(placeholder); at != std::string::npos; at = prompt.find(placeholder, at)) {
        prompt.replace(at, placeholder.size(), screen_.targets[target].name);
    }
    // OpenCV holds the width as cols and the height as rows; the size must match the image sent,
    // since the wording for the convention is built with it.
    PixelSize size{screen_.image.cols, screen_.image.rows};
    VisionRequest request{
        .model = settings_.model,
        .system_content = with_convention_wording(prompt, settings_.convention, size),
        .image_data_url = image_url_,
        .user_content = "请指出图片中的" + screen_.targets[target].name,
        .thinking_type = settings_.thinking_type,
        .form = form,
    };
    return http_exchange(base_url + "/chat/completions", settings_.api_key, build_chat_request(request).dump(),
                         kRequestSeconds);
}

// True means only that an HTTP answer came back, whatever its status; run judges the status
// afterwards.
bool ModelCheck::reached(const HttpAnswer& answer) const {
    // Tested before the kind of failure, because a refused connection at the proxy would otherwise
    // be blamed on the address in base_url.
    if (answer.failed_proxy) {
        const ProxyUse& proxy = *answer.failed_proxy;
        say("✗ " + proxy_unreachable_text(proxy) + "：" + answer.failure_text);
        say("  请求没有到达 base_url 的服务器，问题在代理：请启动这个代理或改正 " + proxy.variable +
            "；不需要代理时取消这个环境变量，或把模型服务的主机加入 NO_PROXY。");
        return false;
    }
    switch (answer.failure) {
        case TransportFailure::none: say("✓ 服务器可以连接"); return true;
        case TransportFailure::refused:
            say("✗ 无法连接服务器，连接被拒绝：" + answer.failure_text);
            say("  请确认模型服务已经启动，base_url 中的地址和端口与服务监听的一致。");
            return false;
        case TransportFailure::name_not_resolved:
            say("✗ 无法解析服务器名称：" + answer.failure_text);
            say("  请检查 base_url 中的域名拼写，以及网络和DNS（或代理）设置。");
            return false;
        case TransportFailure::tls:
            say("✗ TLS（https）连接失败：" + answer.failure_text);
            say("  本地服务一般用 http:// 而不是 https://；远程服务请检查系统时间和证书。");
            return false;
        case TransportFailure::timed_out:
            say("✗ 连接或等待回复超时：" + answer.failure_text);
            say("  请检查网络、代理设置，以及服务是否过载。");
            return false;
        // Leaves the switch for the general message below, which has no advice for a particular
        // cause.
        case TransportFailure::other: break;
    }
    say("✗ 无法与服务器通信：" + answer.failure_text);
    return false;
}

void ModelCheck::explain_model_unknown() const {
    say("✗ 服务器不认识模型 " + format_value(settings_.model) + "。");
    // No body makes this a GET. If it fails or the list has another shape, names stays empty and
    // the user is sent to the provider's documentation instead.
    HttpAnswer models = http_exchange(settings_.base_url + "/models", settings_.api_key, std::nullopt, kRequestSeconds);
    Json list = Json::parse(models.body, nullptr, false);
    std::vector<std::string> names;
    if (models.status == 200 && list.is_object() && list.contains("data") && list["data"].is_array()) {
        for (const Json& entry : list["data"]) {
            if (entry.is_object() && entry.contains("id") && entry["id"].is_string()) names.push_back(entry["id"]);
        }
    }
    if (names.empty()) {
        say("  请按服务商文档填写 api_config.model_name（服务器没有提供可用模型列表）。");
        return;
    }
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : "、") + name;
    say("  服务器上可用的模型：" + joined);
    say("  请把 api_config.model_name 改为其中之一。");
}

void ModelCheck::explain_not_found(const HttpAnswer& answer) const {
    // A 404 can also stand for an unknown model; that is ruled out first, as trying another path
    // would then point the user at the wrong setting.
    if (says_model_unknown(answer)) {
        explain_model_unknown();
        return;
    }
    const std::string endpoint = settings_.base_url + "/chat/completions";
    std::string other_base = settings_.base_url.ends_with("/v1")
                                 ? settings_.base_url.substr(0, settings_.base_url.size() - 3)
                                 : settings_.base_url + "/v1";
    // The same request at the other common path: the server answers there
    // with anything but 404 when that is where it lives.
    HttpAnswer other = ask_at(other_base, 0, settings_.form);
    // Even a 400 or 401 counts here, since it shows that something handles this path.
    if (other.failure == TransportFailure::none && other.status != 404) {
        say("✗ base_url 不对：" + endpoint + " 返回 404，而 " + other_base + "/chat/completions 有响应（HTTP " +
                  std::to_string(other.status) + "）。");
        say("  请把 api_config.base_url 改为 " + other_base);
        return;
    }
    say("✗ " + endpoint + " 返回 " + status_text(answer) + "。");
    say("  请检查 api_config.base_url：它应是服务商文档给出的 OpenAI 兼容地址（通常以 /v1 结尾），"
              "程序会在后面加上 /chat/completions。");
}

std::optional<std::pair<RequestForm, HttpAnswer>> ModelCheck::accepted_form(const HttpAnswer& refused) const {
    say("✗ 服务器拒绝了当前的请求格式（" + status_text(refused) + "），正在找出它不接受的成员...");
    std::vector<RequestForm> variants;
    // The configured thinking value comes first, so changes of response_format alone are tried
    // before thinking is dropped. With json_object and thinking on, the list becomes none with
    // thinking, json_object without, none without: three requests.
    for (bool thinking : {settings_.form.send_thinking, false}) {
        for (ResponseFormatKind format : {settings_.form.response_format, ResponseFormatKind::json_object,
                                          ResponseFormatKind::none}) {
            RequestForm variant{format, thinking};
            // Leaves out the form the server has just refused, and duplicates: when thinking is
            // already off, the second round repeats the first and adds nothing.
            if (variant != settings_.form &&
                std::find(variants.begin(), variants.end(), variant) == variants.end()) {
                variants.push_back(variant);
            }
        }
    }
    for (const RequestForm& variant : variants) {
        HttpAnswer answer = ask(0, variant);
        // A variant that fails in any way, network errors included, is passed over and the next
        // one is tried.
        if (answer.failure == TransportFailure::none && answer.status >= 200 && answer.status < 300) {
            // The accepted variant can differ from the settings in both members, so both hints may
            // be printed.
            if (settings_.form.send_thinking && !variant.send_thinking) {
                say("  服务器不接受 thinking 成员：请在 api_config 中设置 \"send_thinking\": false");
            }
            if (variant.response_format != settings_.form.response_format) {
                say("  服务器不接受 response_format " + response_format_name(settings_.form.response_format) +
                          "：请在 api_config 中设置 \"response_format\": \"" +
                          response_format_name(variant.response_format) + "\"");
            }
            return std::pair{variant, answer};
        }
    }
    say("  去掉 thinking、改用其他 response_format 后服务器仍然拒绝，请查看上面服务器给出的原因。");
    return std::nullopt;
}

bool ModelCheck::calibrate(const RequestForm& form, const HttpAnswer& first_answer) const {
    say("校准：请模型在一张合成的 " + std::to_string(screen_.image.cols) + "x" + std::to_string(screen_.image.rows) +
              " 截图上指出 " + std::to_string(screen_.targets.size()) + " 个目标...");
    std::vector<CalibrationAnswer> answers;
    for (std::size_t i = 0; i < screen_.targets.size(); ++i) {
        // The first target was already asked with this form, by run or by accepted_form, so its
        // answer is reused and one request is saved.
        HttpAnswer answer = i == 0 ? first_answer : ask(i, form);
        const CalibrationTarget& target = screen_.targets[i];
        std::string where = "（实际位于像素 " + format_real(target.x) + ", " + format_real(target.y) + "）";
        if (answer.failure != TransportFailure::none || answer.status < 200 || answer.status >= 300) {
            say("  " + target.name + where + "：请求失败 " +
                      (answer.failure != TransportFailure::none ? answer.failure_text : status_text(answer)));
            // A failed request still takes its place, so that answers[i] goes on belonging to
            // targets[i].
            answers.push_back(std::nullopt);
            continue;
        }
        CalibrationAnswer point = answer_point(reply_content(answer));
        if (point) {
            say("  " + target.name + where + "：模型回答 [" + format_real(point->first) + ", " +
                      format_real(point->second) + "]");
        } else {
            say("  " + target.name + where + "：回复中没有坐标");
        }
        answers.push_back(point);
    }
    std::vector<ConventionFit> fits = fit_conventions(screen_, answers, settings_.convention);
    say("各坐标约定下回答与目标的最大偏差（目标半径 " + format_real(screen_.tolerance) + " 像素）：");
    for (const ConventionFit& fit : fits) {
        // The worst distance is shown only when each target has one; otherwise the line says that
        // a target went unanswered.
        bool answered = std::all_of(fit.distances.begin(), fit.distances.end(), [](const auto& d) { return d.has_value(); });
        std::string worst = answered ? format_fixed2(fit.worst) + " 像素" : "有目标没有回答";
        say("  " + describe_convention(fit.convention) + "：" + worst + (fit.fits ? " ✓ 相符" : ""));
    }
    auto configured = std::find_if(fits.begin(), fits.end(), [&](const ConventionFit& fit) {
        return same_convention(fit.convention, settings_.convention);
    });
    // The configured convention is judged before the others: if it fits, the check passes even
    // when another one fits as well.
    if (configured != fits.end() && configured->fits) {
        say("✓ 模型的回答与当前坐标约定相符");
        return true;
    }
    // Looks at the first entry only, which relies on fit_conventions returning a non-empty list
    // with a fitting convention, if there is one, at the front.
    if (fits.front().fits) {
        say("✗ 模型的回答与当前坐标约定不符，与 " + describe_convention(fits.front().convention) + " 相符。");
        say("  请在 config.json 的 api_config 中设置 \"coordinate_convention\": " +
                  convention_setting(fits.front().convention).dump());
        return false;
    }
    say("✗ 模型的回答与任何坐标约定都不相符：这个模型可能无法准确指出屏幕上的位置，"
              "或者它的回答方式不在支持之列（例如先给 y 再给 x）。");
    return false;
}

int ModelCheck::run() {
    say("=== Tenvik 模型检查 ===");
    if (!load_settings()) return 1;
    // Read after the settings and before the first request, since ask_at fills in this template. A
    // file that cannot be read throws and ends the check in run_model_check.
    prompt_template_ = read_prompt_file(is_mac_app() ? get_resource_file_path("model_check_calibration.txt")
                                                     : "model_check_calibration.txt",
                                        "校准提示词文件");
    std::vector<unsigned char> png = encode_png_for_upload(screen_.image);
    image_url_ = "data:image/png;base64," +
                 base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));

    HttpAnswer first = ask(0, settings_.form);
    if (!reached(first)) return 1;
    // Keeps the status of the configured form even after first is replaced below. The tests go
    // from specific to general: key, path, server fault and unknown model come before the search
    // for another form, which would only repeat the same refusal.
    long status = first.status;
    if (status == 401 || status == 403) {
        say("✗ API Key 被拒绝（" + status_text(first) + "）：请在控制窗口中重新填写正确的 API Key。");
        return 1;
    }
    if (status == 404) {
        explain_not_found(first);
        return 1;
    }
    if (status >= 500) {
        say("✗ 服务器出错（" + status_text(first) + "）：请稍后再试，或查看服务器日志。");
        return 1;
    }
    if (status >= 400 && says_model_unknown(first)) {
        explain_model_unknown();
        return 1;
    }
    RequestForm form = settings_.form;
    // Stays false when only a substitute form works, so the result is still 1 until the user
    // changes the settings as told.
    bool form_accepted = status >= 200 && status < 300;
    if (status >= 400) {
        auto working = accepted_form(first);
        if (!working) return 1;
        form = working->first;
        // calibrate takes first as the answer for target 0, so it must be the reply to the
        // accepted form and not the refusal.
        first = working->second;
    } else if (!form_accepted) {
        say("✗ 服务器的回答出乎意料（" + status_text(first) + "）。");
        return 1;
    }
    // From here on first holds a 2xx answer to a full chat request, which is the evidence for both
    // the key and the model.
    say("✓ API Key 被接受");
    say("✓ 模型 " + format_value(settings_.model) + " 可用");
    if (form_accepted) say("✓ 请求格式被接受");
    bool calibrated = calibrate(form, first);
    bool ready = form_accepted && calibrated;
    say(ready ? "检查通过：可以开始运行。" : "检查未通过：请按上面的提示修改设置后再运行本检查。");
    return ready ? 0 : 1;
}

}  // namespace

int run_model_check() {
    try {
        // Exceptions stop here, for example the one read_prompt_file throws for a missing
        // calibration prompt, so the caller gets an exit status in that case too.
        return ModelCheck().run();
    } catch (const std::exception& e) {
        log_print("✗ 检查无法进行：", e.what());
        return 1;
    }
}

}  // namespace tenvik
