/*
 * Validates, decodes, counts and encodes UTF-8. utf8_sequence_length does the checking: its
 * nonzero result is the length that utf8_code_point relies on and the step by which
 * utf8_valid_prefix_length advances. Decoding, counting and encoding do no validation of their
 * own.
 */
#include "common/utf8.h"

namespace tenvik {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t offset) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
    // Read before any size test, so offset must lie inside the text.
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The allowed range of the second byte excludes overlong forms, surrogates and values above U+10FFFF.
    unsigned char second_min = 0x80, second_max = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Below 0xa0 the value would be under 0x800, which fits in two bytes.
        if (lead == 0xe0) second_min = 0xa0;
        // From 0xa0 on, the value would be a surrogate, U+D800 to U+DFFF.
        if (lead == 0xed) second_max = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) second_min = 0x90;
        if (lead == 0xf4) second_max = 0x8f;
    } else {
        // Continuation bytes, 0xc0 and 0xc1 (overlong forms only) and 0xf5 upwards cannot lead.
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (offset + length > text.size()) return 0;
    if (byte(1) < second_min || byte(1) > second_max) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(byte(i))) return 0;
    }
    return length;
}

char32_t utf8_code_point(std::string_view text, std::size_t offset, std::size_t length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
    // The mask below would keep only six bits of an ASCII byte.
    if (length == 1) return byte(0);
    // The mask drops the length bits of the lead. For e4 b8 ad it is 0x0f: 0x4, then 0x138, then
    // 0x4e2d, "中".
    char32_t code_point = byte(0) & (0xff >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (byte(i) & 0x3f);
    return code_point;
}

std::size_t utf8_code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // Counts lead bytes, so malformed text gives a number too, not an error.
        if (!is_continuation(static_cast<unsigned char>(c))) ++count;
    }
    return count;
}

std::size_t utf8_valid_prefix_length(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t length = utf8_sequence_length(text, offset);
        if (length == 0) break;
        offset += length;
    }
    return offset;
}

// The reverse of utf8_code_point: each branch takes the shortest form for the value, so 0x4e2d
// gives e4 b8 ad.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xc0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xe0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
}

}  // namespace tenvik
