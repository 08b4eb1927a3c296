/*
 * Sends a chat request to the model server and gives back the text of the first choice, trying
 * again after failures that may pass. build_chat_request makes the body; complete serialises it
 * once and gives each attempt its own CurlRequest and Exchange, which the libcurl callbacks fill
 * while the transfer runs. The transfer is driven on a multi handle, so that stop requests and
 * waiting notices get their turn. Result code, error text, proxy and status are copied into the
 * Exchange afterwards; should_retry and describe_failure work from that record alone.
 */
#include "model/chat_client.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "common/local_time.h"
#include "common/log_print.h"
#include "common/number_format.h"
#include "common/sleeper.h"
#include "common/stop_flag.h"
#include "model/curl_request.h"
#include "model/http_exchange.h"
#include "model/step_reply.h"
#include "platform/curl_functions.h"

namespace tenvik {

namespace {

// The wait doubles with each failed attempt: 0.5, 1, 2, 4, 8 seconds, then stays at 8. With the
// default two retries only 0.5 and 1 are reached.
constexpr double kFirstBackOffSeconds = 0.5;
constexpr double kLongestBackOffSeconds = 8.0;
// A step reply takes kilobytes; a server that never stops sending must not
// fill the memory.
constexpr std::size_t kLongestReplyBytes = 32 * 1024 * 1024;

// One HTTP exchange: either a transport failure or a status with its body.
struct Exchange {
    CURLcode transport = CURLE_OK;
    std::string transport_error;
    std::optional<ProxyUse> proxy;
    // Read from libcurl only after CURLE_OK and 0 otherwise, so transport has to be tested first.
    long status = 0;
    std::string body;
    // Tells our own abort at the size limit from other write errors, which come back with the same
    // CURLcode.
    bool body_too_long = false;
    // Empty when the latest response named no usable wait; the computed back-off applies then.
    std::optional<double> retry_after_seconds;
};

// libcurl calls this for each piece of the body. A piece that would pass the limit is dropped
// whole, while a body of exactly 32 MiB is still taken. The resulting write error is not among the
// codes should_retry repeats.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* sink) {
    auto* exchange = static_cast<Exchange*>(sink);
    std::size_t length = size * count;
    if (exchange->body.size() + length > kLongestReplyBytes) {
        exchange->body_too_long = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    exchange->body.append(data, length);
    return length;
}

std::string lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "retry-after-ms" (milliseconds), else "Retry-After" as seconds or an HTTP date.
std::optional<double> parse_retry_after(const std::string& name, const std::string& value) {
    // std::stod throws when the text does not start with a number or is out of range; the value
    // may still be a date then, so the exception is dropped.
    try {
        std::size_t used = 0;
        double number = std::stod(value, &used);
        // The number must fill the whole value, so a date that starts with digits is not taken for
        // seconds. stod also accepts "inf" and "nan", which isfinite turns away. A
        // "retry-after-ms" of 1500 gives 1.5, a "retry-after" of 3 gives 3.
        if (used == value.size() && std::isfinite(number) && number >= 0) {
            return name == "retry-after-ms" ? number / 1000.0 : number;
        }
    } catch (const std::exception&) {
    }
    if (name != "retry-after") return std::nullopt;
    time_t when = curl_functions().getdate(value.c_str(), nullptr);
    if (when < 0) return std::nullopt;
    // A date already past gives 0 rather than a negative wait.
    return std::max(0.0, std::difftime(when, std::time(nullptr)));
}

// libcurl passes one header line per call, with its line end and without a terminating zero, hence
// the explicit length and the trimming. Any return value other than the full size would abort the
// transfer, so headers of no interest are also reported as consumed.
std::size_t collect_header(char* data, std::size_t size, std::size_t count, void* sink) {
    auto* exchange = static_cast<Exchange*>(sink);
    std::string line(data, size * count);
    // Each response (also an interim one) starts afresh.
    if (line.starts_with("HTTP/")) exchange->retry_after_seconds.reset();
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = lower(line.substr(0, colon));
        if (name == "retry-after" || name == "retry-after-ms") {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            // For a value of blanks alone the search gives npos, and npos + 1 wraps to 0, so the
            // value becomes empty.
            value.erase(value.find_last_not_of(" \t\r\n") + 1);
            if (auto seconds = parse_retry_after(name, value)) {
                // The millisecond form is the more precise one.
                if (name == "retry-after-ms" || !exchange->retry_after_seconds) exchange->retry_after_seconds = seconds;
            }
        }
    }
    return size * count;
}

// Expects an exchange that did not succeed. A transport error decides by its code alone; the
// status counts only after CURLE_OK. A rejected certificate falls to the default and is not tried
// again, unlike a failed TLS handshake.
bool should_retry(const Exchange& exchange) {
    switch (exchange.transport) {
        case CURLE_OK: break;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return true;
        default: return false;
    }
    long status = exchange.status;
    return status == 408 || status == 409 || status == 429 || status >= 500;
}

// The size limit is tested first because such an exchange also carries a transport error, whose
// text would hide the cause. The text may quote the server's message, so callers pass it through
// without_key. With attempts at 1 the count is left out.
std::string describe_failure(const Exchange& exchange, const std::string& endpoint, int attempts) {
    std::string text;
    if (exchange.body_too_long) {
        text = "模型服务的回复超过" + std::to_string(kLongestReplyBytes / (1024 * 1024)) + " MiB的上限，已停止接收";
    } else if (exchange.transport != CURLE_OK) {
        std::string reason =
            exchange.transport_error.empty() ? curl_functions().easy_strerror(exchange.transport) : exchange.transport_error;
        // The code alone is not enough: a refused connection looks the same without a proxy, so a
        // proxy must have been noted as well.
        text = exchange.proxy && failed_at_proxy(exchange.transport)
                   ? proxy_unreachable_text(*exchange.proxy) + "，请求没有到达模型服务 " + endpoint + ": " + reason
                   : "无法连接模型服务 " + endpoint + ": " + reason;
    } else {
        text = "模型服务返回 HTTP " + std::to_string(exchange.status);
        std::string message = server_error_message(exchange.body);
        if (!message.empty()) text += ": " + message;
    }
    if (attempts > 1) text += "（共尝试" + std::to_string(attempts) + "次）";
    return text;
}

// Gives nullopt only when the message has no content or a null one; every other departure from the
// expected shape throws. These exceptions leave complete at once, without another attempt.
std::optional<std::string> first_choice_text(const std::string& body) {
    // With exceptions off, a syntax error gives a discarded value, which the next test reports in
    // our own words.
    Json reply = Json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) throw std::runtime_error("模型服务的回复不是有效的JSON对象");
    auto choices = reply.find("choices");
    if (choices == reply.end() || !choices->is_array() || choices->empty()) {
        throw std::runtime_error("模型服务的回复中没有任何选项（choices为空）");
    }
    const Json& choice = choices->front();
    auto message = choice.is_object() ? choice.find("message") : choice.end();
    if (!choice.is_object() || message == choice.end() || !message->is_object()) {
        throw std::runtime_error("模型服务的回复中第一个选项没有消息");
    }
    auto content = message->find("content");
    if (content == message->end() || content->is_null()) return std::nullopt;
    if (!content->is_string()) throw std::runtime_error("模型服务的回复内容不是文本");
    return content->get<std::string>();
}

// Says, at every interval, that the attempt's reply is still awaited.
class StillWaitingNotice {
public:
    // Keeps a reference to the limits, which must outlive the notice; the clock starts here, so
    // each attempt counts its waiting from zero.
    StillWaitingNotice(int attempt, const ChatClientLimits& limits)
        : attempt_(attempt), limits_(limits), started_(monotonic_seconds()) {}

    void tell_when_due() {
        // An interval of zero or less turns the notices off.
        if (limits_.still_waiting_notice_seconds <= 0) return;
        double waited = monotonic_seconds() - started_;
        // Each notice is due at the next multiple of the interval: 30, 60, 90 seconds for an
        // interval of 30. The line names that multiple, not the exact time waited.
        if (waited < limits_.still_waiting_notice_seconds * (notices_ + 1)) return;
        ++notices_;
        log_print("仍在等待模型回复：第" + std::to_string(attempt_) + "次尝试已等待" +
                  format_seconds(limits_.still_waiting_notice_seconds * notices_) + "秒（每次最长" +
                  format_seconds(limits_.total_seconds) + "秒）");
    }

private:
    int attempt_;
    const ChatClientLimits& limits_;
    double started_;
    int notices_ = 0;
};

// curl_easy_perform, except that a stop request abandons the exchange at once:
// the transfer is driven here, and the wait for the network is cut into short
// polls between which the stop flag is tested and the wait is told.
CURLcode perform_unless_stopped(CURL* handle, StillWaitingNotice& notice) {
    constexpr int kStopCheckMilliseconds = 20;
    std::unique_ptr<CURLM, decltype(curl_functions().multi_cleanup)> multi(curl_functions().multi_init(), curl_functions().multi_cleanup);
    if (!multi || curl_functions().multi_add_handle(multi.get(), handle) != CURLM_OK) {
        throw std::runtime_error("无法初始化HTTP客户端");
    }
    // The easy handle leaves the multi handle before either is cleaned up.
    struct Attachment {
        CURLM* multi;
        CURL* easy;
        ~Attachment() { curl_functions().multi_remove_handle(multi, easy); }
    } attachment{multi.get(), handle};
    // Starting at 1 makes the loop run at least once; multi_perform then sets the number of
    // transfers still going, and 0 ends the loop without another poll.
    for (int running = 1; running > 0;) {
        // The exception unwinds through the attachment and the multi handle, which detaches the
        // easy handle and drops the unfinished transfer.
        throw_if_stop_requested();
        CURLMcode state = curl_functions().multi_perform(multi.get(), &running);
        if (state == CURLM_OK && running > 0) {
            state = curl_functions().multi_poll(multi.get(), nullptr, 0, kStopCheckMilliseconds, nullptr);
        }
        if (state != CURLM_OK) throw std::runtime_error(std::string("HTTP传输失败: ") + curl_functions().multi_strerror(state));
        notice.tell_when_due();
    }
    int queued = 0;
    // The codes above concern the multi handle only; how the transfer itself ended comes as a
    // CURLMSG_DONE message. The result is copied out before the handle is detached, which would
    // invalidate the message.
    for (CURLMsg* message; (message = curl_functions().multi_info_read(multi.get(), &queued)) != nullptr;) {
        if (message->msg == CURLMSG_DONE) return message->data.result;
    }
    throw std::runtime_error("HTTP传输没有结果");
}

}  // namespace

Json build_chat_request(const VisionRequest& request) {
    Json image_part = {{"type", "image_url"}, {"image_url", {{"url", request.image_data_url}}}};
    Json text_part = {{"type", "text"}, {"text", request.user_content}};
    Json body{{"model", request.model},
              {"messages",
               Json::array({Json{{"role", "system"}, {"content", request.system_content}},
                            Json{{"role", "user"}, {"content", Json::array({image_part, text_part})}}})}};
    // For the kind none the body has no "response_format" entry at all.
    switch (request.form.response_format) {
        case ResponseFormatKind::json_schema:
            body["response_format"] = {
                {"type", "json_schema"},
                {"json_schema", {{"name", "MathResponse"}, {"strict", true}, {"schema", math_response_schema()}}}};
            break;
        case ResponseFormatKind::json_object: body["response_format"] = {{"type", "json_object"}}; break;
        case ResponseFormatKind::none: break;
    }
    if (request.form.send_thinking) body["thinking"] = {{"type", request.thinking_type}};
    return body;
}

ChatClient::ChatClient(std::string api_key, std::string base_url, ChatClientLimits limits)
    : api_key_(std::move(api_key)), limits_(limits) {
    // A line break in the key would smuggle extra header lines into the request.
    if (std::any_of(api_key_.begin(), api_key_.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
        // Tabs and DEL are turned away as well; bytes above 0x7F pass, since the test reads them
        // as unsigned.
        throw std::runtime_error("API Key中含有换行或其他控制字符，无法发送");
    }
    while (!base_url.empty() && base_url.back() == '/') base_url.pop_back();
    // Trailing slashes are gone by now, so a base ending in "/v1//" gives "/v1/chat/completions".
    endpoint_ = base_url + "/chat/completions";
    initialise_curl_once();
}

// Attempts count from 0, so retries = 2 allows attempts 0, 1 and 2. The loop is left only by
// returning the text or by an exception.
std::optional<std::string> ChatClient::complete(const Json& body, const RetryListener& on_retry) const {
    // libcurl reads the body from this string without copying it, so it has to outlive every
    // attempt.
    const std::string payload = body.dump();
    for (int attempt = 0;; ++attempt) {
        // A new record per attempt keeps a failed attempt's body out of the next one. It is
        // declared before the request, so it outlives the handle that points to it.
        Exchange exchange;
        CurlRequest request({.url = endpoint_,
                             .api_key = api_key_,
                             .json_body = &payload,
                             .user_agent = "tenvik",
                             .connect_seconds = limits_.connect_seconds,
                             .total_seconds = limits_.total_seconds});
        if (!request.ready()) throw std::runtime_error("无法初始化HTTP客户端");
        CURL* handle = request.handle();
        curl_functions().easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
        curl_functions().easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
        curl_functions().easy_setopt(handle, CURLOPT_HEADERFUNCTION, collect_header);
        curl_functions().easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);

        StillWaitingNotice notice(attempt + 1, limits_);
        exchange.transport = perform_unless_stopped(handle, notice);
        exchange.transport_error = request.error_text();
        exchange.proxy = request.proxy_used();
        if (exchange.transport == CURLE_OK) curl_functions().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.status);

        if (exchange.transport == CURLE_OK && exchange.status >= 200 && exchange.status < 300) {
            // A success status with an unusable body throws from here and is not retried.
            return first_choice_text(exchange.body);
        }
        if (!should_retry(exchange) || attempt >= limits_.retries) {
            // A server may echo the key in its error message, so the finished text is masked
            // before it leaves.
            std::string text = without_key(describe_failure(exchange, endpoint_, attempt + 1), api_key_);
            // Only a complete response counts as the server's refusal; transport failures and
            // oversized replies stay plain runtime errors.
            if (exchange.transport == CURLE_OK && !exchange.body_too_long) throw ModelServerRefusal(text, exchange.status);
            throw std::runtime_error(text);
        }
        double back_off = std::min(kFirstBackOffSeconds * std::pow(2.0, attempt), kLongestBackOffSeconds);
        // The server's wait replaces the computed one even when it is shorter, and is cut to the
        // limit: with the default of 60, a request for 300 seconds waits 60.
        if (exchange.retry_after_seconds) {
            back_off = std::min(*exchange.retry_after_seconds, limits_.longest_retry_after_seconds);
        }
        // describe_failure gets 1 here to leave out its count, since this line names the attempt
        // itself.
        std::string retry_line = "模型请求第" + std::to_string(attempt + 1) + "次尝试失败（" +
                                 without_key(describe_failure(exchange, endpoint_, 1), api_key_) + "），" +
                                 format_seconds(back_off) + "秒后进行第" + std::to_string(attempt + 2) + "次尝试（最多" +
                                 std::to_string(limits_.retries + 1) + "次）";
        log_print(retry_line);
        if (on_retry) on_retry(retry_line);
        sleep_seconds(back_off);
        // Tested again after the wait so that no new attempt starts once a stop was requested.
        throw_if_stop_requested();
    }
}

}  // namespace tenvik
