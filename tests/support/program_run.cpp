/*
 * Reads the program's captured output back from its files, which works the same while it runs and
 * after it has ended.
 */
#include "support/program_run.h"

#include <chrono>
#include <thread>

namespace tenvik::testing {

bool ProgramRun::wait_for_output(const std::string& prefix, double timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (true) {
        // Each round reads the file afresh from its start, so earlier lines count too. An
        // unfinished last line can also match, before its line feed is written.
        for (const std::string& line : output_lines()) {
            if (line.starts_with(prefix)) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ProgramRun::output() const { return read_file(capture_.file("stdout")); }

std::string ProgramRun::error_output() const { return read_file(capture_.file("stderr")); }

// "a\r\nb" gives "a" and "b": the carriage return is dropped only from lines that ended in a line
// feed.
std::vector<std::string> ProgramRun::output_lines() const {
    std::vector<std::string> lines;
    std::string all = output();
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(all.substr(start, end - start));
        if (lines.back().ends_with('\r')) lines.back().pop_back();
    }
    if (start < all.size()) lines.push_back(all.substr(start));
    return lines;
}

}  // namespace tenvik::testing
