#pragma once

#include <nlohmann/json.hpp>

namespace tenvik {

// Keeps member order and the first place of a repeated member; integers stay
// distinct from reals. Every decoded reply and every settings section is one.
using Json = nlohmann::ordered_json;

}  // namespace tenvik
