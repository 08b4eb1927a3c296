// How long "stop" takes to be obeyed. Three figures, each over a few rounds:
//  - stop -> idle: the control window's stop pressed while its run waits for a
//    slow model reply, pauses in page_loading, or moves the pointer over 10 s
//    (move_duration 10); measured in the process, from the press to the
//    window's idle state. Real worker, run loop and X11 facility.
//  - stop key -> idle: the same, with the stop key (ctrl+alt+shift+f12)
//    pressed through XTest instead of the button, during a slow reply and
//    during a 10 s pointer move; from the key press to the idle state.
//  - close -> exit: control_app started as a program, a run waiting for a slow
//    reply, both windows asked to close; measured from the close request to
//    the end of the process.
// Everything runs on Xvfb screens of its own, against the fake model service,
// without a keyring.
//   build/bench/bench_stop_latency [rounds]
#include <QApplication>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent_core.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/child_process.h"
#include "support/fake_chat_server.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/virtual_display.h"
#include "support/user_hands.h"
#include "support/x11_window.h"
#include "ui/ai_window.h"

namespace {

using namespace tenvik;
using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Keeps the runs' many log lines off the terminal; writes from any thread.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

void print_figures(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-48s rounds %zu  median %7.1f ms  max %7.1f ms\n", what, values.size(), values[values.size() / 2],
                values.back());
}

Json answer(const std::string& action, double delay) {
    Json reply{{"current_status", "继续"}, {"whether_completed", "False"}, {"element_info", "按钮"},
               {"coordinates", Json::array({600, 600})}, {"action", action}, {"type_information", ""}};
    return Json{{"content", reply.dump()}, {"delay", delay}};
}

void write_settings(const testing::TemporaryDirectory& work, const testing::FakeChatServer& server,
                    double move_duration) {
    Json config = DEFAULT_CONFIG;
    config["api_config"]["base_url"] = server.base_url();
    config["mouse_config"]["move_duration"] = move_duration;
    testing::write_file(work.file("config.json"), config.dump(4));
    testing::write_file(work.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
}

bool wait_until(const std::function<bool()>& condition, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void press_stop_button(AIWindow& window) { window.stop_ai(); }

void press_stop_key(AIWindow&) { testing::press_keys_as_user({"ctrl", "alt", "shift", "f12"}); }

// `stop` pressed `settle` seconds after the run's request reached the model
// service, whose answer is `reply`.
std::vector<double> stop_to_idle(const Json& reply, double move_duration, double settle, int rounds,
                                 void (*stop)(AIWindow&) = press_stop_button) {
    testing::TemporaryDirectory work;
    testing::WorkingDirectory inside(work.path());
    testing::FakeChatServer server(Json::array({reply}));
    write_settings(work, server, move_duration);
    init_settings_at_startup();
    AIWindow window;
    window.api_key_input->setText("sk-bench");
    window.input_text->setPlainText("bench");
    std::vector<double> figures;
    for (int round = 1; round <= rounds; ++round) {
        window.start_ai();
        if (!wait_until([&] { return static_cast<int>(server.request_count()) >= round; }, 30)) {
            throw std::runtime_error("the run sent no request");
        }
        wait_until([] { return false; }, settle);
        auto pressed = Clock::now();
        stop(window);
        if (!wait_until([&] { return !window.is_ai_controlling; }, 60)) throw std::runtime_error("the run did not end");
        figures.push_back(milliseconds_since(pressed));
    }
    return figures;
}

std::string find_window(const std::string& title) {
    std::istringstream ids(
        testing::run_command({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).output);
    std::string id;
    ids >> id;
    return id;
}

void xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing::run_command(argv);
}

std::vector<double> close_to_exit(const std::string& program, int rounds) {
    testing::VirtualDisplay display(1920, 1080);
    std::vector<double> figures;
    for (int round = 0; round < rounds; ++round) {
        testing::TemporaryDirectory work;
        testing::FakeChatServer server(Json::array({answer("click", 60)}));
        write_settings(work, server, 0.1);
        pid_t app;
        {
            testing::WorkingDirectory inside(work.path());
            app = testing::start_process({program});
        }
        std::string window, log_window;
        auto both_shown = [&] { return !(window = find_window("Tenvik电脑")).empty() && !(log_window = find_window("后台日志")).empty(); };
        for (int waited = 0; waited < 3000 && !both_shown(); ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // painted
        xdotool({"mousemove", "--window", window, "210", "95", "click", "1", "type", "--delay", "2", "sk-bench"});
        xdotool({"mousemove", "--window", window, "260", "185", "click", "1", "type", "--delay", "2", "bench"});
        xdotool({"mousemove", "--window", window, "135", "285", "click", "1"});
        for (int waited = 0; waited < 3000 && server.request_count() == 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (server.request_count() == 0) {
            testing::stop_process(app);
            throw std::runtime_error("control_app sent no request");
        }
        auto closed = Clock::now();
        testing::ask_window_to_close(window);
        testing::ask_window_to_close(log_window);
        while (::waitpid(app, nullptr, WNOHANG) != app) {
            if (milliseconds_since(closed) > 60000) {
                testing::stop_process(app);
                throw std::runtime_error("control_app did not end");
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        figures.push_back(milliseconds_since(closed));
    }
    return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* binary_dir = std::getenv("TENVIK_BINARY_DIR");
    std::string program = std::string(binary_dir ? binary_dir : BENCH_BINARY_DIR) + "/src/ui/control_app";
    testing::EnvironmentOverride no_keyring("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    try {
        std::vector<double> slow_reply, page_loading, slow_move, key_slow_reply, key_slow_move;
        {
            testing::VirtualDisplay display(1920, 1080);
            Discard discard;
            std::streambuf* terminal = std::cout.rdbuf(&discard);
            std::streambuf* terminal_errors = std::cerr.rdbuf(&discard);
            {
                QApplication application(argc, argv);
                slow_reply = stop_to_idle(answer("click", 60), 0.1, 0.3, rounds);
                page_loading = stop_to_idle(answer("page_loading", 0), 0.1, 0.5, rounds);
                slow_move = stop_to_idle(answer("click", 0), 10, 1.0, rounds);
                key_slow_reply = stop_to_idle(answer("click", 60), 0.1, 0.3, rounds, press_stop_key);
                key_slow_move = stop_to_idle(answer("click", 0), 10, 1.0, rounds, press_stop_key);
            }
            // Its display connection goes before the display does.
            set_desktop_automation(nullptr);
            std::cout.rdbuf(terminal);
            std::cerr.rdbuf(terminal_errors);
        }
        print_figures("stop -> idle, waiting for a slow model reply", slow_reply);
        print_figures("stop -> idle, in the 3 s page_loading pause", page_loading);
        print_figures("stop -> idle, in a 10 s pointer move", slow_move);
        print_figures("stop key -> idle, waiting for a slow model reply", key_slow_reply);
        print_figures("stop key -> idle, in a 10 s pointer move", key_slow_move);
        print_figures("close both windows -> process exit", close_to_exit(program, rounds));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_stop_latency: %s\n", e.what());
        return 1;
    }
    return 0;
}
