#pragma once

#include <string>
#include <string_view>

namespace tenvik {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text without Unicode whitespace at both ends (ASCII blanks and control
// separators, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000). Expects valid UTF-8.
std::string strip_whitespace(std::string_view text);

}  // namespace tenvik
