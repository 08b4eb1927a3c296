#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tenvik {

// Length in bytes of the well-formed UTF-8 sequence at `offset` (1 to 4), or 0
// when the bytes there are not one (stray continuation, overlong form, encoded
// surrogate, beyond U+10FFFF, cut short). `offset` must be inside `text`.
std::size_t utf8_sequence_length(std::string_view text, std::size_t offset);

// The code point of a sequence that utf8_sequence_length accepted.
char32_t utf8_code_point(std::string_view text, std::size_t offset, std::size_t length);

// Number of code points in well-formed UTF-8 text.
std::size_t utf8_code_point_count(std::string_view text);

// Offset of the first byte of text that is not well-formed UTF-8, or text.size().
std::size_t utf8_valid_prefix_length(std::string_view text);

// True when the whole text is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view text) { return utf8_valid_prefix_length(text) == text.size(); }

// Appends the UTF-8 form of a code point (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tenvik
