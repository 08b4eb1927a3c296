/*
 * Prepares libcurl easy handles for requests to the model server and finds out which environment
 * proxy a transfer uses. The constructor turns the settings into headers and options; the caller
 * adds its callbacks and performs the transfer, during which note_proxy picks the proxy out of
 * libcurl's debug text. The handle keeps pointers to this object, its error buffer and the
 * caller's JSON body, so all of them must stay in place until the transfer is over.
 */
#include "model/curl_request.h"

#include <mutex>
#include <string_view>

#include "model/loopback_address.h"

namespace tenvik {

namespace {

// libcurl says which variable gave the proxy: "Uses proxy env variable NAME == 'VALUE'".
const std::string kProxyNote = "Uses proxy env variable ";

// The address without "user:password@", which must not be shown.
std::string without_credentials(std::string address) {
    std::size_t host_start = address.find("://");
    host_start = host_start == std::string::npos ? 0 : host_start + 3;
    std::size_t at = address.find('@', host_start);
    // An "@" counts only before the first "/" of the part behind the scheme: "user:pw@host:8080"
    // becomes "host:8080", while an "@" in a path is left alone.
    if (at != std::string::npos && address.find('/', host_start) > at) address.erase(host_start, at + 1 - host_start);
    return address;
}

}  // namespace

std::string proxy_unreachable_text(const ProxyUse& proxy) {
    return "无法连接代理服务器 " + proxy.address + "（环境变量 " + proxy.variable + "）";
}

bool failed_at_proxy(CURLcode code) { return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_PROXY; }

// Static because libcurl takes a plain function; the object comes back through the last argument.
// The text has no terminating zero, and libcurl expects 0 as the return value in every case.
int CurlRequest::note_proxy(CURL*, curl_infotype type, char* data, std::size_t size, void* request) {
    if (type != CURLINFO_TEXT) return 0;
    std::string_view text(data, size);
    if (!text.starts_with(kProxyNote)) return 0;
    text.remove_prefix(kProxyNote.size());
    std::size_t separator = text.find(" == '");
    std::size_t end = text.rfind('\'');
    // The separator " == '" is five characters long. If the opening quote is the only one, end is
    // separator + 4 and the line is ignored.
    if (separator == std::string_view::npos || end == std::string_view::npos || end < separator + 5) return 0;
    static_cast<CurlRequest*>(request)->proxy_used_ =
        ProxyUse{std::string(text.substr(0, separator)),
                 without_credentials(std::string(text.substr(separator + 5, end - separator - 5)))};
    return 0;
}

void initialise_curl_once() {
    static std::once_flag once;
    // call_once makes simultaneous first callers wait until the set-up is finished.
    std::call_once(once, [] { curl_functions().global_init(CURL_GLOBAL_DEFAULT); });
}

CurlRequest::CurlRequest(const CurlRequestSettings& settings)
    : handle_(nullptr, curl_functions().easy_cleanup), headers_(nullptr, curl_functions().slist_free_all) {
    initialise_curl_once();
    handle_.reset(curl_functions().easy_init());
    if (!handle_) return;
    const std::string authorization = "Authorization: Bearer " + settings.api_key;
    curl_slist* headers = nullptr;
    // Without a body there is no content type to declare, and the request stays a GET.
    if (settings.json_body) headers = curl_functions().slist_append(headers, "Content-Type: application/json");
    headers = curl_functions().slist_append(headers, "Accept: application/json");
    headers = curl_functions().slist_append(headers, authorization.c_str());
    // libcurl does not copy the list, so the object owns it for as long as the handle may use it.
    headers_.reset(headers);

    CURL* handle = handle_.get();
    curl_functions().easy_setopt(handle, CURLOPT_URL, settings.url.c_str());
    curl_functions().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_functions().easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
    if (settings.json_body) {
        // Setting the fields also turns the request into a POST. The size is given explicitly, so
        // libcurl need not look for a terminating zero.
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
    // libcurl tells which proxy variable it uses only in its running commentary;
    // only that line is kept (the commentary holds the request's headers too).
    curl_functions().easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &CurlRequest::note_proxy);
    curl_functions().easy_setopt(handle, CURLOPT_DEBUGDATA, this);
    curl_functions().easy_setopt(handle, CURLOPT_VERBOSE, 1L);
}

}  // namespace tenvik
