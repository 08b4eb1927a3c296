/*
 * Decides from the URL text alone whether its host is this machine, with no name lookup: libcurl's
 * URL parser extracts the host, which is lower-cased, stripped of one trailing dot and compared
 * with the loopback forms.
 */
#include "model/loopback_address.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/curl_functions.h"

namespace tenvik {

namespace {

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool is_loopback_ipv4(const std::string& host) {
    // Four dotted decimal parts, the first 127.
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = host.find('.', start);
        std::string part = host.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The limit of three digits comes before std::stoi, so the conversion cannot overflow. An
        // empty part, as in "127..0.1", fails here too.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
        if (std::stoi(part) > 255 || (parts == 0 && part != "127")) return false;
        ++parts;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts == 4;
}

}  // namespace

bool is_loopback_url(const std::string& url) {
    std::unique_ptr<CURLU, decltype(curl_functions().url_cleanup)> parsed(curl_functions().url(), curl_functions().url_cleanup);
    if (!parsed || curl_functions().url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* host_part = nullptr;
    if (curl_functions().url_get(parsed.get(), CURLUPART_HOST, &host_part, 0) != CURLUE_OK || !host_part) return false;
    std::string host = lower_case(host_part);
    // The host string belongs to libcurl and goes back through its own free, after the copy above.
    curl_functions().free(host_part);
    if (host.ends_with(".")) host.pop_back();
    return host == "localhost" || host.ends_with(".localhost") || host == "[::1]" || is_loopback_ipv4(host);
}

}  // namespace tenvik
