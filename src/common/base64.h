#pragma once

#include <string>
#include <string_view>

namespace tenvik {

// Standard alphabet, "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace tenvik
