/*
 * Handles paths as UTF-8 strings and converts to std::filesystem only where its rules or the disk
 * are needed. Splitting works on the text alone; the other functions go through native_path, and
 * absolute_path comes back through path_text. File system errors arrive as error codes, not
 * exceptions.
 */
#include "common/paths.h"

#include <filesystem>
#include <system_error>

namespace tenvik {

namespace fs = std::filesystem;

namespace {

// The system's own separator separates too: on Windows a path may be
// written with "\" as well as "/".
std::size_t last_separator(const std::string& path) {
    return path.find_last_of(fs::path::preferred_separator == '\\' ? "/\\" : "/");
}

}  // namespace

fs::path native_path(const std::string& path) {
    // The char8_t type is what tells fs::path that the bytes are UTF-8.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string path_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string path_join(const std::vector<std::string>& parts) {
    std::string result;
    for (const std::string& part : parts) {
        // {"a", "/b", "c"} gives "/b/c". An empty last part leaves a trailing "/": {"a", ""} gives
        // "a/".
        if (path_is_absolute(part) || result.empty()) {
            result = part;
        } else if (result.back() == '/') {
            result += part;
        } else {
            result += "/" + part;
        }
    }
    return result;
}

std::string path_parent(const std::string& path) {
    std::size_t separator = last_separator(path);
    if (separator == std::string::npos) return "";
    // "/a" has the parent "/", as a path without a directory part above the root.
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

std::string path_last_component(const std::string& path) {
    std::size_t separator = last_separator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// On Windows "/a" has no drive and is_absolute() is false, so a leading "/" is accepted
// separately.
bool path_is_absolute(const std::string& path) { return native_path(path).is_absolute() || path.starts_with('/'); }

std::string absolute_path(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(native_path(path), error);
    // Without a working directory to build on, the path is normalised as given.
    if (error) absolute = native_path(path);
    // "/a/b/../c/" normalises to "/a/c/", and the loop below cuts it to "/a/c"; its size test
    // keeps the root "/".
    std::string text = path_text(absolute.lexically_normal());
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

bool path_exists(const std::string& path) {
    std::error_code error;
    return fs::exists(native_path(path), error) && !error;
}

}  // namespace tenvik
