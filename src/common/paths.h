#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tenvik {

// The file system's path for a UTF-8 path text. Every text is UTF-8, but a
// path made from a plain string would be read in the C library's locale on
// Windows, which turns any non-ASCII name into another one.
std::filesystem::path native_path(const std::string& path);

// The UTF-8 text of a file system path, the reverse of native_path. A path's
// own string() would convert through the C library's locale on Windows.
std::string path_text(const std::filesystem::path& path);

// Joins with "/", adding none after a part that already ends with one; an
// absolute part replaces everything before it.
std::string path_join(const std::vector<std::string>& parts);

// The text before the last separator ("" when there is none). Separators are
// "/" and, on Windows, "\" too.
std::string path_parent(const std::string& path);

// The text after the last separator (empty when the path ends with one).
std::string path_last_component(const std::string& path);

bool path_is_absolute(const std::string& path);

// The path made absolute against the working directory and normalised
// ("." and ".." resolved textually, no trailing "/"), without following links.
std::string absolute_path(const std::string& path);

// True when a file or directory is present; undeterminable counts as absent.
bool path_exists(const std::string& path);

}  // namespace tenvik
