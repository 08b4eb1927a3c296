#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace tenvik {

// Decodes a model reply tolerantly (fences, prose around the object, doubled
// braces), logging each step; nullopt when it cannot be decoded.
std::optional<Json> parse_json(const std::string& json_str);

}  // namespace tenvik
