#pragma once

#include <memory>
#include <string>

#include "platform/curl_functions.h"

namespace tenvik {

// libcurl's global set-up, once per process, before the first transfer.
void initialise_curl_once();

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

private:
    std::unique_ptr<CURL, decltype(CurlFunctions::easy_cleanup)> handle_;
    std::unique_ptr<curl_slist, decltype(CurlFunctions::slist_free_all)> headers_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace tenvik
