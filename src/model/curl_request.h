#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/curl_functions.h"

namespace tenvik {

// libcurl's global set-up, once per process, before the first transfer.
void initialise_curl_once();

// A proxy from the environment that an exchange goes through.
struct ProxyUse {
    std::string variable;  // HTTPS_PROXY, https_proxy, ALL_PROXY, ...
    std::string address;   // as set, without a user name and password
};

// "无法连接代理服务器 http://127.0.0.1:1（环境变量 HTTPS_PROXY）"
std::string proxy_unreachable_text(const ProxyUse& proxy);

// Whether a transfer through a proxy failed at the proxy itself: no
// connection to it, or its name not resolved. Through a proxy the only
// connection libcurl opens is the one to the proxy.
bool failed_at_proxy(CURLcode code);

// What every request to the model server has in common.
struct CurlRequestSettings {
    std::string url;
    std::string api_key;
    const std::string* json_body = nullptr;  // POST when given (kept alive by the caller), GET otherwise
    const char* user_agent = "tenvik";
    double connect_seconds = 10;
    double total_seconds = 120;
};

// An easy handle set up for one exchange with the model server: the key as a
// bearer token, JSON accepted (and sent), HTTP and HTTPS only, TLS
// verification on, the time limits, no signals, libcurl's error text kept, and
// the environment's proxies except for this machine's own servers. The caller
// adds where the answer goes and performs it.
class CurlRequest {
public:
    explicit CurlRequest(const CurlRequestSettings& settings);
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // False when libcurl could not make a handle; nothing else is usable then.
    bool ready() const { return handle_ != nullptr; }
    CURL* handle() const { return handle_.get(); }
    // libcurl's own description of the last failure, "" when it gave none.
    const char* error_text() const { return error_buffer_; }
    // The environment's proxy that the last transfer went through, if any.
    const std::optional<ProxyUse>& proxy_used() const { return proxy_used_; }

private:
    static int note_proxy(CURL*, curl_infotype type, char* data, std::size_t size, void* request);

    std::optional<ProxyUse> proxy_used_;
    std::unique_ptr<CURL, decltype(CurlFunctions::easy_cleanup)> handle_;
    std::unique_ptr<curl_slist, decltype(CurlFunctions::slist_free_all)> headers_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace tenvik
