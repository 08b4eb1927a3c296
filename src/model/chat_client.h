#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/json.h"
#include "model/request_form.h"

namespace tenvik {

// What one step asks the vision model.
struct VisionRequest {
    Json model;
    std::string system_content;
    std::string image_data_url;
    std::string user_content;
    Json thinking_type;  // unused when the form sends no `thinking`
    RequestForm form;
};

// The Chat Completions body: model, the system and user messages (image part
// first, text part second), the MathResponse structured response format, and
// `thinking` at the top level. Nothing else. The form may ask for the plain
// JSON-object format or none, and leave out `thinking`.
Json build_chat_request(const VisionRequest& request);

// The model server answered with an HTTP status other than success: what()
// names the status and the server's message, `status` is the status.
class ModelServerRefusal : public std::runtime_error {
public:
    ModelServerRefusal(const std::string& text, long status) : std::runtime_error(text), status(status) {}
    long status;
};

struct ChatClientLimits {
    double connect_seconds = 10;
    double total_seconds = 120;
    int retries = 2;
    // Longest wait a Retry-After header may ask for.
    double longest_retry_after_seconds = 60;
    // While a reply is awaited, a line says so this often.
    double still_waiting_notice_seconds = 30;
};

// Told the line logged for each attempt that failed and is tried again.
using RetryListener = std::function<void(const std::string& line)>;

// An OpenAI-compatible Chat Completions client over HTTPS with certificate
// verification, proxies from the environment (never for a server on this
// machine), and up to `retries` retries with
// back-off on connection failures and HTTP 408, 409, 429 and 5xx.
class ChatClient {
public:
    // Throws when the key could not be sent as a header (line breaks or other
    // control characters in it).
    ChatClient(std::string api_key, std::string base_url, ChatClientLimits limits = {});

    // POSTs the body to {base_url}/chat/completions and gives the text content
    // of the first choice's message, nullopt when that message has no text.
    // Throws std::runtime_error naming what failed (HTTP status and the
    // provider's error message where there is one; never the key; a
    // ModelServerRefusal when the server answered with a failing status), also when
    // the reply holds no choice or is not a completion. Throws StopRequested
    // as soon as should_exit is set, during the exchange or a back-off.
    // Logs each attempt that is tried again (which, why, the wait before the
    // next) and, while a reply is awaited, a line every
    // still_waiting_notice_seconds.
    std::optional<std::string> complete(const Json& body, const RetryListener& on_retry = {}) const;

private:
    std::string api_key_;
    std::string endpoint_;
    ChatClientLimits limits_;
};

}  // namespace tenvik
