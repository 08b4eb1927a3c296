#include "support/fake_chat_server.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

namespace tenvik::testing {

namespace fs = std::filesystem;

FakeChatServer::FakeChatServer(const Json& script) {
    fs::create_directories(directory_.path() / "requests");
    write_file(directory_.path() / "script.json", script.dump());
    fs::path port_file = directory_.path() / "port";
    pid_ = start_process({"/usr/bin/python3", TENVIK_TEST_SUPPORT_DIR "/fake_chat_server.py", "--script",
                          directory_.file("script.json"), "--record-dir", directory_.file("requests"), "--port-file",
                          port_file.string()});
    for (int waited = 0; waited < 1000 && !fs::exists(port_file); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!fs::exists(port_file)) {
        stop_process(pid_);
        throw std::runtime_error("the fake chat server did not start");
    }
    port_ = std::stoi(read_file(port_file));

    const char* no_proxy = std::getenv("no_proxy");
    had_no_proxy_ = no_proxy != nullptr;
    if (no_proxy != nullptr) previous_no_proxy_ = no_proxy;
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
}

FakeChatServer::~FakeChatServer() {
    stop_process(pid_);
    if (had_no_proxy_) {
        ::setenv("no_proxy", previous_no_proxy_.c_str(), 1);
    } else {
        ::unsetenv("no_proxy");
    }
}

std::string FakeChatServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v3"; }

std::vector<Json> FakeChatServer::recorded(const std::string& suffix) const {
    std::vector<Json> result;
    for (int number = 1;; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "request-%03d%s", number, suffix.c_str());
        fs::path path = directory_.path() / "requests" / name;
        if (!fs::exists(path)) return result;
        result.push_back(Json::parse(read_file(path)));
    }
}

std::vector<Json> FakeChatServer::request_bodies() const { return recorded(".json"); }

std::vector<std::string> FakeChatServer::user_texts() const {
    std::vector<std::string> texts;
    for (const Json& body : request_bodies()) {
        texts.push_back(body.at("messages").at(1).at("content").at(1).at("text").get<std::string>());
    }
    return texts;
}

std::vector<Json> FakeChatServer::request_meta() const { return recorded(".meta.json"); }

std::size_t FakeChatServer::request_count() const {
    // A request's body file comes first and may still be being written.
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(directory_.path() / "requests")) {
        std::string name = entry.path().filename().string();
        count += name.ends_with(".json") && !name.ends_with(".meta.json");
    }
    return count;
}

}  // namespace tenvik::testing
