#pragma once

#include <optional>
#include <string_view>

namespace tenvik {

// Scans text left to right for non-overlapping matches of the reply object
// pattern and returns the longest, counted in characters (the first of equal
// length). Nothing when no match exists, and also when the matcher reached its
// work limits: a reply built to make the pattern backtrack then simply counts
// as having no match.
std::optional<std::string_view> longest_object_match(std::string_view text);

}  // namespace tenvik
