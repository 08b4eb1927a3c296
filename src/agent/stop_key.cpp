#include "agent/stop_key.h"

#include <mutex>
#include <stdexcept>

#include "agent/run_safety.h"
#include "common/log_print.h"
#include "common/stop_flag.h"
#include "platform/global_key_chord.h"

namespace tenvik {

namespace {

std::mutex listener_mutex;
std::function<void()> stop_key_listener;

void stop_key_pressed(const std::string& chord_text) {
    log_print("收到停止快捷键 " + chord_text + "，正在停止运行...");
    {
        std::lock_guard lock(listener_mutex);
        // Told first, so that the window's stopping state is queued ahead of the run's end.
        if (stop_key_listener) stop_key_listener();
    }
    should_exit = true;
}

}  // namespace

StopKeyWatch::StopKeyWatch(const std::string& chord_setting) {
    if (chord_setting.empty()) return;
    try {
        KeyChord chord = parse_key_chord(chord_setting);
        chord_ = take_global_key_chord(chord, [text = chord.text] { stop_key_pressed(text); });
    } catch (const GlobalKeyChordUnavailable& e) {
        // The same on every run of this process: said once.
        static std::once_flag said;
        std::call_once(said, [&] { log_print(e.what()); });
    } catch (const std::exception& e) {
        log_print("停止快捷键不可用，本次运行不用它: " + std::string(e.what()));
    }
}

StopKeyWatch::~StopKeyWatch() = default;

void set_stop_key_listener(std::function<void()> listener) {
    std::lock_guard lock(listener_mutex);
    stop_key_listener = std::move(listener);
}

void refuse_stop_key(const std::vector<std::string>& keys) {
    const std::string& setting = run_safety().stop_key;
    if (setting.empty()) return;
    KeyChord chord;
    try {
        chord = parse_key_chord(setting);
    } catch (const std::invalid_argument&) {
        return;  // a chord that cannot be parsed was never taken; the run's start logged why
    }
    if (keys_press_chord(keys, chord))
        throw std::runtime_error("拒绝执行热键操作: 它会按下停止运行的快捷键 " + setting);
}

}  // namespace tenvik
