/*
 * Serves scripted HTTP answers over loopback and records what was asked. One thread accepts
 * connections and gives each its own thread, which reads requests, records each and picks its
 * answer under mutex_, then sends the answer with the lock released. Every wait for a client's
 * connection or data is cut into short polls of stopping_, so that the destructor can join all
 * threads.
 */
#include "support/fake_chat_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

namespace tenvik::testing {

namespace {

// The longest a thread waits for a connection or for data before it looks at stopping_ again.
constexpr int kPollMilliseconds = 50;

Json completion(const Json& content) {
    return Json{{"id", "chatcmpl-fake"},
                {"object", "chat.completion"},
                {"created", static_cast<long long>(std::time(nullptr))},
                {"model", "fake-model"},
                {"choices", Json::array({Json{{"index", 0},
                                              {"message", {{"role", "assistant"}, {"content", content}, {"refusal", nullptr}}},
                                              {"finish_reason", "stop"},
                                              {"logprobs", nullptr}}})},
                {"usage", {{"prompt_tokens", 1}, {"completion_tokens", 1}, {"total_tokens", 2}}}};
}

// The first member found wins, in the order raw, body, error, content. The status is not decided
// here: an answer with only "error" still goes out with status 200.
std::string answer_body(const Json& answer) {
    if (answer.contains("raw")) return answer["raw"].get<std::string>();
    if (answer.contains("body")) return answer["body"].dump();
    if (answer.contains("error")) {
        return Json{{"error", {{"message", answer["error"]}, {"type", "invalid_request_error"}, {"code", nullptr}}}}
            .dump();
    }
    // The default applies only when "content" is absent, so an explicit null stays null in the
    // message.
    return completion(answer.value("content", Json(""))).dump();
}

std::string lower(std::string text) {
    // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// Members are initialised in the order of their declaration, so port_ already holds its 0 when
// listen_on_loopback receives it, and base_url() can use what is there afterwards.
FakeChatServer::FakeChatServer(const Json& script)
    : answers_(script.is_object() ? script.value("answers", Json::array()) : script),
      routes_(script.is_object() ? script.value("routes", Json()) : Json()),
      refused_members_(script.is_object() ? script.value("refuse", Json::array()) : Json::array()),
      no_proxy_("no_proxy", "127.0.0.1,localhost"), listener_(listen_on_loopback(port_)) {
    // Started in the body, once every member the thread uses has been constructed.
    acceptor_ = std::thread([this] { accept_connections(); });
}

// The acceptor is joined first because it alone adds to conversations_; after that the list can be
// walked without the lock. The listener is closed last, when no thread polls it any more.
FakeChatServer::~FakeChatServer() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& conversation : conversations_) conversation.join();
    close_socket(listener_);
}

std::string FakeChatServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v3"; }

void FakeChatServer::accept_connections() {
    while (!stopping_) {
        std::optional<SocketHandle> connection = accept_within(listener_, kPollMilliseconds);
        if (!connection) continue;
        std::lock_guard lock(mutex_);
        // The handle is copied into the thread, which owns it from here and closes it however the
        // conversation ends.
        conversations_.emplace_back([this, socket = *connection] {
            converse(socket);
            close_socket(socket);
        });
    }
}

void FakeChatServer::converse(SocketHandle connection) {
    // Kept across requests on one connection: bytes of the next request that arrive early stay
    // here for the next round.
    std::string buffer;
    Request request;
    while (read_request(connection, buffer, request)) {
        Json reply;
        {
            // Recording and choosing under one lock keeps the order of requests_ in step with the
            // order in which answers are used up, even with several connections.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            reply = next_answer(request.meta["path"].get<std::string>(), request.body);
        }
        // A client that gave up waiting has closed its end; nothing more to say.
        if (!answer(connection, reply)) return;
        if (lower(request.meta["headers"].value("connection", "")) == "close") return;
    }
}

bool FakeChatServer::read_request(SocketHandle connection, std::string& buffer, Request& request) {
    // A poll that times out just repeats; false means that the peer closed, receiving failed or
    // the server is stopping.
    auto receive_more = [&] {
        while (!stopping_) {
            if (!readable_within(connection, kPollMilliseconds)) continue;
            char chunk[65536];
            long received = receive_some(connection, chunk, sizeof chunk);
            if (received <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(received));
            return true;
        }
        return false;
    };
    std::size_t header_end;
    while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!receive_more()) return false;
    }
    std::string head = buffer.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    std::size_t first_space = request_line.find(' ');
    std::size_t second_space = request_line.find(' ', first_space + 1);
    Json headers = Json::object();
    // Here at is the position of the line break before a header line. For "GET /v1/models
    // HTTP/1.1\r\nHost: a" it starts at 23, the line is read from 25, and next is npos, which ends
    // the loop after headers["host"] = "a".
    for (std::size_t at = line_end; at != std::string::npos && at < head.size();) {
        std::size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) headers[lower(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
        at = next;
    }
    // Without a Content-Length the body counts as empty.
    std::size_t length = headers.contains("content-length") ? std::stoul(headers["content-length"].get<std::string>()) : 0;
    std::size_t body_start = header_end + 4;
    while (buffer.size() < body_start + length) {
        if (!receive_more()) return false;
    }
    request.body = buffer.substr(body_start, length);
    request.meta = Json{{"method", request_line.substr(0, first_space)},
                        {"path", request_line.substr(first_space + 1, second_space - first_space - 1)},
                        {"headers", headers}};
    // Removes just this request, leaving whatever followed it in the buffer.
    buffer.erase(0, body_start + length);
    return true;
}

Json FakeChatServer::next_answer(const std::string& path, const std::string& body) {
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object and
    // so matches no refusal.
    Json parsed = Json::parse(body, nullptr, false);
    for (const Json& refused : refused_members_) {
        std::string member = refused["member"];
        if (!parsed.is_object() || !parsed.contains(member)) continue;
        // An entry with a type refuses only that type: with "json_schema", a member whose type is
        // "json_object" passes.
        if (refused.contains("type") && parsed[member].value("type", Json()) != refused["type"]) continue;
        return Json{{"status", 400}, {"error", "unknown field `" + member + "`"}};
    }
    const Json* list = &answers_;
    std::string key;
    if (!routes_.is_null()) {
        if (!routes_.contains(path)) return Json{{"status", 404}, {"error", "Not Found"}};
        list = &routes_[path];
        key = path;
    }
    // Counting starts at 1, so with two answers the requests 1, 2 and 3 get indexes 0, 1 and 1. An
    // empty list gives an empty object, which is answered as a completion with content "".
    std::size_t number = ++answered_[key];
    return list->empty() ? Json::object() : (*list)[std::min(number, list->size()) - 1];
}

bool FakeChatServer::answer(SocketHandle connection, const Json& answer) {
    if (answer.contains("delay")) pause(answer["delay"].get<double>());
    bool endless = answer.value("endless", false);
    std::string body = endless ? "" : answer_body(answer);
    std::string head = "HTTP/1.1 " + std::to_string(answer.value("status", 200)) + " Fake\r\n" +
                       "Content-Type: application/json\r\n" +
                       (endless ? std::string("Transfer-Encoding: chunked\r\n")
                                : "Content-Length: " + std::to_string(body.size()) + "\r\n");
    Json headers = answer.value("headers", Json::object());
    // Script headers are added after the built-in ones and do not replace one of the same name.
    for (const auto& [name, value] : headers.items()) {
        head += name + ": " + value.get<std::string>() + "\r\n";
    }
    if (!send_all(connection, head + "\r\n" + body)) return false;
    if (!endless) return true;
    // The chunk size is hexadecimal: 10000 announces the 65536 blanks that follow. The zero-size
    // chunk that would end the body is never sent.
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    while (!stopping_) {
        if (!send_all(connection, chunk)) return false;
    }
    return false;
}

// Sleeps in steps of 10 ms so that a long delay does not hold up the destructor.
void FakeChatServer::pause(double seconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<Json> FakeChatServer::request_bodies() const {
    std::lock_guard lock(mutex_);
    std::vector<Json> bodies;
    for (const Request& request : requests_) bodies.push_back(request.body.empty() ? Json() : Json::parse(request.body));
    return bodies;
}

std::vector<std::string> FakeChatServer::user_texts() const {
    std::vector<std::string> texts;
    // request_bodies() takes mutex_ itself; locking here as well would deadlock. The at() calls
    // throw when a request lacks a second message with a second content part.
    for (const Json& body : request_bodies()) {
        texts.push_back(body.at("messages").at(1).at("content").at(1).at("text").get<std::string>());
    }
    return texts;
}

std::vector<Json> FakeChatServer::request_meta() const {
    std::lock_guard lock(mutex_);
    std::vector<Json> meta;
    for (const Request& request : requests_) meta.push_back(request.meta);
    return meta;
}

std::size_t FakeChatServer::request_count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

}  // namespace tenvik::testing
