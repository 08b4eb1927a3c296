#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>

namespace tenvik {

class LogStream;

// The buffer under std::cout or std::cerr once a console has been made. It is
// installed once and never swapped out again, so a writer on any thread always
// reaches a live buffer; under its lock it passes each write either to the
// console's LogStream or to the buffer that was there before. Taking the
// console away waits for a write in progress, so after give_back nothing more
// reaches that console.
class StandardStreamSwitch : public std::streambuf {
public:
    // The switches of the two standard streams, installed on first use.
    static StandardStreamSwitch& for_stdout();
    static StandardStreamSwitch& for_stderr();

    StandardStreamSwitch(const StandardStreamSwitch&) = delete;
    StandardStreamSwitch& operator=(const StandardStreamSwitch&) = delete;

    // The buffer the stream had before the switch was installed.
    std::streambuf* original() const { return original_; }

    void take_over(LogStream& console);
    // Returns the stream to its original buffer, unless another console took it over since.
    void give_back(LogStream& console);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    explicit StandardStreamSwitch(std::ostream& stream);
    void hold_back_while_console_backlogged(std::unique_lock<std::recursive_mutex>& guard);

    std::streambuf* const original_;
    // A unit-buffered stream (std::cerr) stays so towards its original buffer.
    const bool sync_original_after_write_;
    // Recursive so that output produced while delivering on the GUI thread cannot deadlock.
    std::recursive_mutex lock_;
    LogStream* console_ = nullptr;
};

}  // namespace tenvik
