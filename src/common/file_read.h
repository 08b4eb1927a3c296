#pragma once

#include <string>

namespace tenvik {

// A whole file's bytes, or why they could not be had; callers turn the
// failure into their own message or neutral value.
struct WholeFile {
    enum class Failure { none, is_folder, cannot_open, cannot_read };
    Failure failure = Failure::none;
    std::string reason;  // the system's reason for cannot_open
    std::string bytes;
};

// Reads the file at a UTF-8 path in one piece. A folder is reported as such:
// some systems open one like an empty file.
WholeFile read_whole_file(const std::string& path);

}  // namespace tenvik
