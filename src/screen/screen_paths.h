#pragma once

#include <optional>
#include <string>

namespace tenvik {

// A screenshot path as the screen module uses it: none becomes the default
// images directory joined with default_name; a relative path is looked up in
// the application bundle on a packaged macOS application.
std::string resolve_screen_path(const std::optional<std::string>& path, const std::string& default_name);

// Creates the directory part of the path with its parents when missing.
// Returns the directory created, or "" when nothing had to be made.
std::string create_parent_directory(const std::string& path);

}  // namespace tenvik
