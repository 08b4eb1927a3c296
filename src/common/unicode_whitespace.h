#pragma once

#include <cstddef>
#include <string_view>

namespace tenvik {

// Whitespace in the Unicode sense, the same characters as "\s" of the reply
// patterns (PCRE2 with Unicode properties): tab to carriage return, the
// separators Zs, Zl, Zp, U+0085 and U+180E.
bool is_unicode_whitespace(char32_t code_point);

// End of the whitespace run that starts at `from` in UTF-8 text.
std::size_t skip_whitespace_forward(std::string_view text, std::size_t from);

// Start of the whitespace run that ends at `end` in UTF-8 text.
std::size_t skip_whitespace_backward(std::string_view text, std::size_t end);

// The text without whitespace at either end; bytes that are not well-formed
// UTF-8 count as non-whitespace.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace tenvik
