#include "agent/console_pause.h"

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/log_print.h"
#include "common/stop_flag.h"
#include "common/unicode_whitespace.h"
#include "platform/console_text.h"

namespace tenvik {

namespace {

struct AnsweredLine {
    std::optional<std::string> line;
    std::atomic<bool> answered{false};
};

}  // namespace

void continue_at_console() {
    if (!input_is_terminal())
        throw std::runtime_error("运行已暂停，但标准输入不是终端，没有人能让它继续，运行结束");
    log_print("按回车继续运行，输入 q 并回车结束运行");
    // Read on a thread of its own, so that a stop key or an interrupt ends the
    // wait at once; a stopped run leaves the read behind, and the entry ends.
    auto answer = std::make_shared<AnsweredLine>();
    std::thread([answer] {
        answer->line = read_input_line();
        answer->answered = true;
        should_exit.wake_waiters();
    }).detach();
    if (should_exit.wait_until([&] { return answer->answered.load(); })) throw StopRequested();
    if (!answer->line || trim_unicode_whitespace(*answer->line) == "q") {
        should_exit = true;
        throw StopRequested();
    }
}

}  // namespace tenvik
