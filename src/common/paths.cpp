#include "common/paths.h"

#include <filesystem>
#include <system_error>

namespace tenvik {

namespace fs = std::filesystem;

fs::path native_path(const std::string& path) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string path_join(const std::vector<std::string>& parts) {
    std::string result;
    for (const std::string& part : parts) {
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
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    std::string parent = path.substr(0, slash);
    // "/a" has the parent "/", as a path without a directory part above the root.
    return parent.empty() ? "/" : parent;
}

std::string path_last_component(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool path_is_absolute(const std::string& path) { return native_path(path).is_absolute() || path.starts_with('/'); }

std::string absolute_path(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(native_path(path), error);
    if (error) absolute = native_path(path);
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

bool path_exists(const std::string& path) {
    std::error_code error;
    return fs::exists(native_path(path), error) && !error;
}

}  // namespace tenvik
