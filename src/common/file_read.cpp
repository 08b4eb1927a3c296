/*
 * Loads a file into memory and hands failures back in the result instead of throwing them.
 */
#include "common/file_read.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/paths.h"

namespace tenvik {

WholeFile read_whole_file(const std::string& path) {
    WholeFile whole;
    std::error_code error;
    if (std::filesystem::is_directory(native_path(path), error)) {
        whole.failure = WholeFile::Failure::is_folder;
        return whole;
    }
    std::ifstream file(native_path(path), std::ios::binary);
    if (!file) {
        whole.failure = WholeFile::Failure::cannot_open;
        whole.reason = std::strerror(errno);
        return whole;
    }
    std::ostringstream content;
    // An empty file inserts nothing and sets failbit on content, which is not tested, so it comes
    // back as empty bytes with Failure::none.
    content << file.rdbuf();
    if (file.bad()) {
        whole.failure = WholeFile::Failure::cannot_read;
        return whole;
    }
    whole.bytes = std::move(content).str();
    return whole;
}

}  // namespace tenvik
