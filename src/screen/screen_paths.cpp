/*
 * Settles which path a screenshot uses and makes the directory that path needs.
 */
#include "screen/screen_paths.h"

#include <filesystem>

#include "common/paths.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

std::string resolve_screen_path(const std::optional<std::string>& path, const std::string& default_name) {
    if (!path) return path_join({get_default_imgs_path(), default_name});
    if (path_is_absolute(*path)) return *path;
    // Outside a packaged macOS application a relative path stays as given, and so depends on the
    // working directory.
    return is_mac_app() ? get_resource_file_path(*path) : *path;
}

std::string create_parent_directory(const std::string& path) {
    std::string directory = path_parent(path);
    if (directory.empty() || path_exists(directory)) return "";
    std::filesystem::create_directories(native_path(directory));
    return directory;
}

}  // namespace tenvik
