#include "model/curl_request.h"

#include <mutex>

#include "model/loopback_address.h"

namespace tenvik {

void initialise_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_functions().global_init(CURL_GLOBAL_DEFAULT); });
}

CurlRequest::CurlRequest(const CurlRequestSettings& settings)
    : handle_(nullptr, curl_functions().easy_cleanup), headers_(nullptr, curl_functions().slist_free_all) {
    initialise_curl_once();
    handle_.reset(curl_functions().easy_init());
    if (!handle_) return;
    const std::string authorization = "Authorization: Bearer " + settings.api_key;
    curl_slist* headers = nullptr;
    if (settings.json_body) headers = curl_functions().slist_append(headers, "Content-Type: application/json");
    headers = curl_functions().slist_append(headers, "Accept: application/json");
    headers = curl_functions().slist_append(headers, authorization.c_str());
    headers_.reset(headers);

    CURL* handle = handle_.get();
    curl_functions().easy_setopt(handle, CURLOPT_URL, settings.url.c_str());
    curl_functions().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_functions().easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
    if (settings.json_body) {
        curl_functions().easy_setopt(handle, CURLOPT_POSTFIELDS, settings.json_body->c_str());
        curl_functions().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                     static_cast<curl_off_t>(settings.json_body->size()));
    }
    curl_functions().easy_setopt(handle, CURLOPT_USERAGENT, settings.user_agent);
    curl_functions().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_functions().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_functions().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_seconds * 1000));
    curl_functions().easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_seconds * 1000));
    curl_functions().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_functions().easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer_);
    // A proxy from the environment cannot reach this machine's own server.
    if (is_loopback_url(settings.url)) curl_functions().easy_setopt(handle, CURLOPT_PROXY, "");
}

}  // namespace tenvik
