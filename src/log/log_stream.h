#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace tenvik {

class LogSignalHandler;

// Stands in for standard output or standard error while the console is open:
// assembles what is written into lines and hands every non-blank line to the
// console. Any thread may write; each stream guards its pending line itself.
class LogStream {
public:
    explicit LogStream(LogSignalHandler& signal_handler);
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    void write(std::string_view text);
    // Hands over the pending part of a line as it is, without a line end.
    void flush();

    LogSignalHandler& signal_handler() const { return signal_handler_; }

private:
    bool deliver(std::string_view text) noexcept;

    LogSignalHandler& signal_handler_;
    // Recursive so that a slot printing on the GUI thread cannot deadlock its own stream.
    std::recursive_mutex lock_;
    std::string buffer_;
};

}  // namespace tenvik
