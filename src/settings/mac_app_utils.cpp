/*
 * Finds the data files a packaged macOS application carries in its bundle. A lookup takes a
 * snapshot of the executable path and working directory, tests both for bundle markers, derives a
 * resource directory from the one that matched, and probes the disk for candidates. Outside a
 * bundle, or when no candidate exists, a requested path comes back unchanged. The replaceable
 * location is the only shared state that changes, and a mutex guards it.
 */
#include "settings/mac_app_utils.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/paths.h"
#include "platform/os_name.h"
#include "platform/process_info.h"

namespace tenvik {

namespace {

const std::string kMacOsName = "Darwin";
const std::string kExecutableMarker = ".app/Contents/MacOS";
const std::string kResourcesMarker = ".app/Contents/Resources";
const std::string kBundleMarker = ".app/Contents";
const std::string kSettingsFileName = "config.json";
const std::string kResources = "Resources";
const std::string kDataSubfolder = "tenvik_AI";

std::mutex location_mutex;
std::optional<ProcessLocation> location_override;

// Returns a copy, so one lookup works on a consistent pair of paths even if the override changes
// meanwhile.
ProcessLocation current_location() {
    {
        std::lock_guard lock(location_mutex);
        if (location_override) return *location_override;
    }
    std::error_code error;
    std::string working_directory = path_text(std::filesystem::current_path(error));
    // A working directory that cannot be read becomes empty, which matches no bundle marker.
    return {executable_path(), error ? "" : working_directory};
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

bool holds_settings_file(const std::string& directory) {
    return path_exists(path_join({directory, kSettingsFileName}));
}

// The first candidate holding the settings file, else base.
std::string resource_directory_among(const std::string& base, const std::string& named_child) {
    if (holds_settings_file(base)) return base;
    for (const std::string& candidate :
         {base, path_join({base, named_child}), path_join({path_parent(base), kResources})}) {
        if (holds_settings_file(candidate)) return candidate;
    }
    return base;
}

// Group 1 of the greedy search "(.+\.app)/Contents", where "." stops at a line
// feed: within the first line that holds ".app/Contents" after at least one
// character, everything from the line's start up to the last such ".app".
std::optional<std::string> bundle_path_in(const std::string& directory) {
    std::size_t line_start = 0;
    // With `<=`, an empty last line is still examined; line_start then passes the size and ends
    // the loop.
    while (line_start <= directory.size()) {
        std::size_t line_end = directory.find('\n', line_start);
        if (line_end == std::string::npos) line_end = directory.size();
        std::string line = directory.substr(line_start, line_end - line_start);
        std::size_t pos = line.rfind(kBundleMarker);
        // Adding 4 keeps ".app" and drops "/Contents": in "/Apps/T.app/Contents/MacOS" the marker
        // starts at 7, which gives the first 11 characters, "/Apps/T.app".
        if (pos != std::string::npos && pos > 0) return line.substr(0, pos + 4);
        line_start = line_end + 1;
    }
    return std::nullopt;
}

bool is_mac_app_at(const ProcessLocation& location) {
    if (os_name() != kMacOsName) return false;
    if (location.executable_path.find(kExecutableMarker) != std::string::npos) return true;
    return location.working_directory.find(kBundleMarker) != std::string::npos;
}

std::string app_resource_path_at(const ProcessLocation& location) {
    if (!is_mac_app_at(location)) return "";
    const std::string& executable = location.executable_path;
    if (executable.find(kExecutableMarker) != std::string::npos) {
        // The executable's name stays at the end: "/Apps/T.app/Contents/MacOS/T" becomes
        // "/Apps/T.app/Contents/Resources/T".
        std::string base = replace_all(executable, kExecutableMarker, kResourcesMarker);
        return resource_directory_among(base, path_last_component(executable));
    }
    const std::string& working_directory = location.working_directory;
    if (working_directory.find(kBundleMarker) != std::string::npos) {
        std::optional<std::string> bundle = bundle_path_in(working_directory);
        // Reachable although the marker was found: bundle_path_in also wants a character before it
        // on its line.
        if (!bundle) return "";
        std::string base = path_join({*bundle, "Contents", kResources});
        return resource_directory_among(base, path_last_component(working_directory));
    }
    return "";
}

}  // namespace

void set_process_location(std::optional<ProcessLocation> location) {
    std::lock_guard lock(location_mutex);
    location_override = std::move(location);
}

bool is_mac_app() { return is_mac_app_at(current_location()); }

std::string get_app_resource_path() { return app_resource_path_at(current_location()); }

std::string get_resource_file_path(const std::string& relative_path) {
    ProcessLocation location = current_location();
    if (!is_mac_app_at(location)) return relative_path;
    std::string resource_path = app_resource_path_at(location);
    if (resource_path.empty()) return relative_path;
    // A base derived from the executable ends in the program's name, so its parent is the
    // Resources folder; one derived from the working directory is that folder already.
    std::string resources_dir = resource_path.ends_with(kResources) ? resource_path : path_parent(resource_path);
    // The first existing candidate wins, so a file directly in the Resources folder hides one of
    // the same name in the data subfolder.
    for (const std::string& candidate : {path_join({resources_dir, relative_path}),
                                         path_join({resources_dir, kDataSubfolder, relative_path}),
                                         path_join({resource_path, relative_path})}) {
        if (path_exists(candidate)) return candidate;
    }
    return relative_path;
}

std::string get_default_imgs_path() { return get_resource_file_path("imgs"); }

}  // namespace tenvik
