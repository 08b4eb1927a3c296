#pragma once

#include <string>

#include "common/json.h"

namespace tenvik {

// Reads a whole file as UTF-8 text and parses it as JSON. Throws a
// std::runtime_error whose text names the path and the position of a syntax
// error but never quotes the file's content, which may hold a secret.
Json read_json_file(const std::string& path);

}  // namespace tenvik
