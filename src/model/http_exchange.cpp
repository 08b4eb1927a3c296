#include "agent/http_exchange.h"

#include <memory>
#include <mutex>

#include "agent/loopback_address.h"
#include "common/json.h"
#include "platform/curl_functions.h"

namespace tenvik {

namespace {

constexpr std::size_t kLongestBody = 4 * 1024 * 1024;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
    auto* body = static_cast<std::string*>(sink);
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

void initialise_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_functions().global_init(CURL_GLOBAL_DEFAULT); });
}

HttpAnswer http_exchange(const std::string& url, const std::string& api_key, const std::optional<std::string>& body,
                         double total_seconds) {
    HttpAnswer answer;
    initialise_curl_once();
    std::unique_ptr<CURL, decltype(curl_functions().easy_cleanup)> curl(curl_functions().easy_init(), curl_functions().easy_cleanup);
    if (!curl) {
        answer.failure = TransportFailure::other;
        answer.failure_text = "无法初始化HTTP客户端";
        return answer;
    }
    const std::string authorization = "Authorization: Bearer " + api_key;
    curl_slist* headers = curl_functions().slist_append(nullptr, "Accept: application/json");
    headers = curl_functions().slist_append(headers, authorization.c_str());
    if (body) headers = curl_functions().slist_append(headers, "Content-Type: application/json");
    std::unique_ptr<curl_slist, decltype(curl_functions().slist_free_all)> header_list(headers, curl_functions().slist_free_all);
    char error_buffer[CURL_ERROR_SIZE] = {};

    CURL* handle = curl.get();
    curl_functions().easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_functions().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_functions().easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
    if (body) {
        curl_functions().easy_setopt(handle, CURLOPT_POSTFIELDS, body->c_str());
        curl_functions().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl_functions().easy_setopt(handle, CURLOPT_USERAGENT, "tenvik-model-check");
    curl_functions().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_functions().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_functions().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_functions().easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(total_seconds * 1000));
    curl_functions().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_functions().easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
    curl_functions().easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_functions().easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);
    if (is_loopback_url(url)) curl_functions().easy_setopt(handle, CURLOPT_PROXY, "");

    CURLcode code = curl_functions().easy_perform(handle);
    answer.failure = classify(code);
    if (code != CURLE_OK) {
        answer.failure_text = error_buffer[0] ? error_buffer : curl_functions().easy_strerror(code);
        return answer;
    }
    curl_functions().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

std::string without_key(std::string text, const std::string& key) {
    const std::string mask = "***";
    if (key.empty()) return text;
    // The search goes on after the mask, which may itself contain the key ("*").
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + mask.size())) {
        text.replace(at, key.size(), mask);
    }
    return text;
}

std::string server_error_message(const std::string& body) {
    Json reply = Json::parse(body, nullptr, false);
    if (!reply.is_object()) return "";
    auto error = reply.find("error");
    if (error == reply.end()) return "";
    if (error->is_string()) return error->get<std::string>();
    if (error->is_object()) {
        auto message = error->find("message");
        if (message != error->end() && message->is_string()) return message->get<std::string>();
    }
    return "";
}

}  // namespace tenvik
