#pragma once

#include <optional>
#include <string>

#include "model/curl_request.h"

namespace tenvik {

// Why an exchange got no HTTP answer.
enum class TransportFailure { none, refused, name_not_resolved, tls, timed_out, other };

struct HttpAnswer {
    TransportFailure failure = TransportFailure::none;
    std::string failure_text;  // libcurl's description when there was no answer
    // Set when the exchange went through a proxy from the environment and
    // failed at that proxy, not at the server.
    std::optional<ProxyUse> failed_proxy;
    long status = 0;
    std::string body;
};

// One HTTP exchange without retries, for diagnosis: GET when body is nullopt,
// POST of a JSON body otherwise, with the key as a bearer token, TLS
// verification on, the environment's proxies except for this machine's own
// servers. Never throws for the network; the key is not part of any text it gives.
HttpAnswer http_exchange(const std::string& url, const std::string& api_key, const std::optional<std::string>& body,
                         double total_seconds);

// The text with every occurrence of the key replaced by "***", so that a
// server that echoes the key does not make us show it.
std::string without_key(std::string text, const std::string& key);

// The server's own error message in an OpenAI-style body: error.message, or error as text; "" without one.
std::string server_error_message(const std::string& body);

}  // namespace tenvik
