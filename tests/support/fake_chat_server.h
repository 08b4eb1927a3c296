#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "support/loopback_socket.h"
#include "support/scoped_environment.h"

namespace tenvik::testing {

// A fake OpenAI-compatible Chat Completions server on 127.0.0.1, in the test's
// own process, while it lives. Requests to 127.0.0.1 bypass any proxy of the
// environment meanwhile.
//
// The script is a list of answers, used one per request in order; when the
// list runs out the last answer repeats. Each answer is an object with:
//   "status":  HTTP status, default 200
//   "headers": extra response headers, e.g. {"Retry-After": "1"}
//   "delay":   seconds to wait before answering
//   "endless": true for a body that never ends (chunks of blanks until the
//              client hangs up)
// and at most one of:
//   "content": a completion with one choice whose message content is this
//              (a string, or null for a message without text)
//   "error":   {"error": {"message": <this>, "type": "invalid_request_error"}}
//   "body":    any JSON value, sent as it is (e.g. {"choices": []})
//   "raw":     text sent as it is (e.g. a malformed body)
// Without any of them the answer is a completion with content "".
//
// The script may instead be an object:
//   "answers": the list above, or
//   "routes":  {<path>: [answers...], ...}: each path (e.g.
//              "/api/v3/chat/completions", "/v1/models") has its own list,
//              used in order, the last repeating; any other path gets 404;
//   "refuse":  [{"member": <name>, "type": <optional response_format type>}]:
//              a request body carrying such a member is answered with 400
//              "unknown field" and uses up no answer, like a server that
//              does not know it.
class FakeChatServer {
public:
    explicit FakeChatServer(const Json& script);
    ~FakeChatServer();
    FakeChatServer(const FakeChatServer&) = delete;
    FakeChatServer& operator=(const FakeChatServer&) = delete;

    // "http://127.0.0.1:<port>/api/v3"
    std::string base_url() const;

    // The recorded request bodies, parsed (null for an empty one), in order of arrival.
    std::vector<Json> request_bodies() const;
    // Per request, the text part of the user message: what the run loop asked.
    std::vector<std::string> user_texts() const;
    // Per request: {"method", "path", "headers"} (lower-case header names).
    std::vector<Json> request_meta() const;
    // The number of requests that have arrived so far.
    std::size_t request_count() const;

private:
    struct Request {
        std::string body;
        Json meta;
    };

    void accept_connections();
    void converse(SocketHandle connection);
    // Reads one request; false when the peer closed or the server stops.
    bool read_request(SocketHandle connection, std::string& buffer, Request& request);
    // Sends the answer; false when the client hung up.
    bool answer(SocketHandle connection, const Json& answer);
    // The answer for the next request to this path; called with mutex_ held.
    Json next_answer(const std::string& path, const std::string& body);
    // Waits, or less when the server stops.
    void pause(double seconds) const;

    Json answers_;
    Json routes_;  // null unless the script routes by path
    Json refused_members_;
    std::map<std::string, std::size_t> answered_;  // per path (all under "" without routes), guarded by mutex_
    EnvironmentOverride no_proxy_;
    int port_ = 0;
    SocketHandle listener_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::thread> conversations_;
    std::thread acceptor_;
};

}  // namespace tenvik::testing
