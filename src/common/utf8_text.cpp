/*
 * Both functions step through text one decoded character at a time: validation stops at the first
 * position that does not decode, while trimming records where content begins and ends and copies
 * that span.
 */
#include "common/utf8_text.h"

#include <cstdint>
#include <optional>

namespace tenvik {

namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The code point starting at `at`, or nullopt when the bytes there are not UTF-8.
std::optional<Decoded> decode_at(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    if (lead < 0x80) return Decoded{lead, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Stray continuation bytes (0x80 to 0xBF) get length 0; the size check keeps the loop below
    // from reading past the end.
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return std::nullopt;
    // The mask keeps the lead's payload bits: for E3 80 80, 0xE3 & 0x0F is 3, and two six-bit
    // shifts make 0x3000.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        code_point = code_point << 6 | (byte(at + i) & 0x3F);
    }
    // Indexed by length, so an overlong form falls short: C0 80 decodes to 0, below the 0x80 that
    // two bytes require.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < kSmallest[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{code_point, length};
}

bool is_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        auto decoded = decode_at(text, at);
        if (!decoded) return false;
        at += decoded->length;
    }
    return true;
}

std::string strip_whitespace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last character that is not whitespace
    bool seen_content = false;
    for (std::size_t at = 0; at < text.size();) {
        auto decoded = decode_at(text, at);
        // An undecodable byte counts as one byte of content, so the loop still advances and the
        // byte is kept.
        std::size_t length = decoded ? decoded->length : 1;
        bool blank = decoded && is_whitespace(decoded->code_point);
        if (!blank) {
            if (!seen_content) begin = at;
            seen_content = true;
            end = at + length;
        }
        at += length;
    }
    return seen_content ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace tenvik
