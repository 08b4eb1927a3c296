#include "log/log_stream.h"

#include <exception>

#include "log/log_signal_handler.h"

namespace tenvik {

LogStream::LogStream(LogSignalHandler& signal_handler) : signal_handler_(signal_handler) {}

void LogStream::write(std::string_view text) {
    std::lock_guard guard(lock_);
    buffer_.append(text);
    const std::size_t last_feed = buffer_.rfind('\n');
    if (last_feed == std::string::npos) return;

    // The complete lines leave the buffer before any is delivered, so a write
    // arriving during a delivery finds the buffer consistent.
    std::string complete = buffer_.substr(0, last_feed + 1);
    buffer_.erase(0, last_feed + 1);

    std::size_t start = 0;
    for (std::size_t feed = complete.find('\n'); feed != std::string::npos; feed = complete.find('\n', start)) {
        if (feed > start) deliver(std::string_view(complete).substr(start, feed - start + 1));
        start = feed + 1;
    }
}

void LogStream::flush() {
    std::lock_guard guard(lock_);
    if (buffer_.empty()) return;
    std::string pending = std::move(buffer_);
    buffer_.clear();
    if (!deliver(pending)) buffer_.insert(0, pending);
}

// A failed delivery loses only its own piece and never reaches the writer.
bool LogStream::deliver(std::string_view text) noexcept {
    try {
        signal_handler_.deliver(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tenvik
