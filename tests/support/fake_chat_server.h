#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "support/scoped_directory.h"

namespace tenvik::testing {

// Runs tests/support/fake_chat_server.py on 127.0.0.1 while it lives. The
// script is the list of answers that file describes, one per request, the last
// repeating. Requests to 127.0.0.1 bypass any proxy of the environment.
class FakeChatServer {
public:
    explicit FakeChatServer(const Json& script);
    ~FakeChatServer();
    FakeChatServer(const FakeChatServer&) = delete;
    FakeChatServer& operator=(const FakeChatServer&) = delete;

    // "http://127.0.0.1:<port>/api/v3"
    std::string base_url() const;

    // The recorded request bodies, parsed, in order of arrival.
    std::vector<Json> request_bodies() const;
    // Per request, the text part of the user message: what the run loop asked.
    std::vector<std::string> user_texts() const;
    // Per request: {"method", "path", "headers"} (lower-case header names).
    std::vector<Json> request_meta() const;
    // The number of requests that have arrived so far; unlike the records
    // above, safe to ask while a request is still being recorded.
    std::size_t request_count() const;

private:
    std::vector<Json> recorded(const std::string& suffix) const;

    TemporaryDirectory directory_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string previous_no_proxy_;
    bool had_no_proxy_ = false;
};

}  // namespace tenvik::testing
