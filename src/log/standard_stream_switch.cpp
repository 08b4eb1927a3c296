#include "log/standard_stream_switch.h"

#include <chrono>
#include <iostream>
#include <string_view>
#include <thread>

#include "log/log_signal_handler.h"
#include "log/log_stream.h"

namespace tenvik {
namespace {

// A writer waits at most this long for a backlogged console; then writers stop
// waiting until the GUI thread takes pending output again, since it may be
// waiting for the writer itself.
constexpr auto LONGEST_HOLD_BACK = std::chrono::seconds(1);
constexpr auto HOLD_BACK_STEP = std::chrono::milliseconds(1);

}  // namespace

StandardStreamSwitch::StandardStreamSwitch(std::ostream& stream)
    : original_(stream.rdbuf()), sync_original_after_write_((stream.flags() & std::ios_base::unitbuf) != 0) {
    // Unit buffering would flush after every << and hand the console line
    // fragments; the console assembles lines itself.
    stream.unsetf(std::ios_base::unitbuf);
    stream.rdbuf(this);
}

// Never destroyed: the standard streams may be written and flushed until the
// very end of the process, after every static object is gone.
StandardStreamSwitch& StandardStreamSwitch::for_stdout() {
    static StandardStreamSwitch* const instance = new StandardStreamSwitch(std::cout);
    return *instance;
}

StandardStreamSwitch& StandardStreamSwitch::for_stderr() {
    static StandardStreamSwitch* const instance = new StandardStreamSwitch(std::cerr);
    return *instance;
}

void StandardStreamSwitch::take_over(LogStream& console) {
    std::lock_guard guard(lock_);
    console_ = &console;
}

void StandardStreamSwitch::give_back(LogStream& console) {
    std::lock_guard guard(lock_);
    if (console_ == &console) console_ = nullptr;
}

StandardStreamSwitch::int_type StandardStreamSwitch::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char single = traits_type::to_char_type(ch);
    return xsputn(&single, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize StandardStreamSwitch::xsputn(const char* text, std::streamsize count) {
    std::unique_lock guard(lock_);
    if (console_) {
        console_->write(std::string_view(text, static_cast<std::size_t>(count)));
        hold_back_while_console_backlogged(guard);
        return count;
    }
    const std::streamsize written = original_->sputn(text, count);
    if (sync_original_after_write_) original_->pubsync();
    return written;
}

// Keeps memory bounded when a worker prints faster than the view can follow.
// The lock is free while the writer waits, so the GUI thread can still print
// and give the streams back; a console given back meanwhile ends the wait.
void StandardStreamSwitch::hold_back_while_console_backlogged(std::unique_lock<std::recursive_mutex>& guard) {
    const auto give_up = std::chrono::steady_clock::now() + LONGEST_HOLD_BACK;
    while (console_ && console_->signal_handler().backlogged()) {
        if (std::chrono::steady_clock::now() >= give_up) {
            console_->signal_handler().stop_holding_back();
            return;
        }
        guard.unlock();
        std::this_thread::sleep_for(HOLD_BACK_STEP);
        guard.lock();
    }
}

int StandardStreamSwitch::sync() {
    std::lock_guard guard(lock_);
    if (console_) {
        console_->flush();
        return 0;
    }
    return original_->pubsync();
}

}  // namespace tenvik
