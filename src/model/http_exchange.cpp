/*
 * Performs a single blocking request to the model server, without retries, and reports transport
 * failures in the returned HttpAnswer instead of throwing. collect gathers the body and classify
 * sorts libcurl's result code into a few kinds of failure; an HTTP error status still counts as a
 * completed exchange. Beside it, without_key masks the key in a text and server_error_message
 * reads the error out of a reply body.
 */
#include "model/http_exchange.h"

#include "common/json.h"
#include "model/curl_request.h"

namespace tenvik {

namespace {

constexpr std::size_t kLongestBody = 4 * 1024 * 1024;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
    auto* body = static_cast<std::string*>(sink);
    // Returning 0 for a piece that would pass the limit ends the transfer with a write error,
    // which classify reports as other. The pieces already gathered stay in the body.
    if (body->size() + size * count > kLongestBody) return 0;
    body->append(data, size * count);
    return size * count;
}

TransportFailure classify(CURLcode code) {
    switch (code) {
        case CURLE_OK: return TransportFailure::none;
        case CURLE_COULDNT_CONNECT: return TransportFailure::refused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return TransportFailure::name_not_resolved;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return TransportFailure::tls;
        case CURLE_OPERATION_TIMEDOUT: return TransportFailure::timed_out;
        default: return TransportFailure::other;
    }
}

}  // namespace

HttpAnswer http_exchange(const std::string& url, const std::string& api_key, const std::optional<std::string>& body,
                         double total_seconds) {
    HttpAnswer answer;
    CurlRequest request({.url = url,
                         .api_key = api_key,
                         .json_body = body ? &*body : nullptr,
                         .user_agent = "tenvik-model-check",
                         .connect_seconds = 10,
                         .total_seconds = total_seconds});
    if (!request.ready()) {
        answer.failure = TransportFailure::other;
        answer.failure_text = "无法初始化HTTP客户端";
        return answer;
    }
    curl_functions().easy_setopt(request.handle(), CURLOPT_WRITEFUNCTION, collect);
    curl_functions().easy_setopt(request.handle(), CURLOPT_WRITEDATA, &answer.body);

    CURLcode code = curl_functions().easy_perform(request.handle());
    answer.failure = classify(code);
    if (code != CURLE_OK) {
        // The error buffer holds an empty string when libcurl gave no details; the general text
        // for the code stands in then.
        answer.failure_text = request.error_text()[0] ? request.error_text() : curl_functions().easy_strerror(code);
        if (request.proxy_used() && failed_at_proxy(code)) answer.failed_proxy = request.proxy_used();
        return answer;
    }
    curl_functions().easy_getinfo(request.handle(), CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

std::string without_key(std::string text, const std::string& key) {
    const std::string mask = "***";
    // An empty key would match at every position, and the loop would insert masks without end.
    if (key.empty()) return text;
    // The search goes on after the mask, which may itself contain the key ("*").
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + mask.size())) {
        text.replace(at, key.size(), mask);
    }
    return text;
}

std::string server_error_message(const std::string& body) {
    Json reply = Json::parse(body, nullptr, false);
    // A body that is not JSON parses to a discarded value, which is no object either, so it also
    // gives "".
    if (!reply.is_object()) return "";
    auto error = reply.find("error");
    if (error == reply.end()) return "";
    // Two shapes are understood: "error" as a string, or as an object with a string "message".
    // Anything else gives "".
    if (error->is_string()) return error->get<std::string>();
    if (error->is_object()) {
        auto message = error->find("message");
        if (message != error->end() && message->is_string()) return message->get<std::string>();
    }
    return "";
}

}  // namespace tenvik
