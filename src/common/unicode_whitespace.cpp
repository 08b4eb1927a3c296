/*
 * Finds whitespace runs at the ends of UTF-8 text, decoding one character at a time through the
 * utf8 helpers. Malformed bytes end a run, and trimming returns a view into the caller's text, not
 * a copy.
 */
#include "common/unicode_whitespace.h"

#include "common/utf8.h"

namespace tenvik {

bool is_unicode_whitespace(char32_t code_point) {
    if (code_point >= 0x09 && code_point <= 0x0d) return true;
    if (code_point >= 0x2000 && code_point <= 0x200a) return true;
    switch (code_point) {
        case 0x20: case 0x85: case 0xa0: case 0x1680: case 0x180e: case 0x2028: case 0x2029: case 0x202f:
        case 0x205f: case 0x3000:
            return true;
        default:
            return false;
    }
}

std::size_t skip_whitespace_forward(std::string_view text, std::size_t from) {
    while (from < text.size()) {
        std::size_t length = utf8_sequence_length(text, from);
        // A length of 0 marks malformed bytes and must be tested before decoding.
        if (length == 0 || !is_unicode_whitespace(utf8_code_point(text, from, length))) break;
        from += length;
    }
    return from;
}

std::size_t skip_whitespace_backward(std::string_view text, std::size_t end) {
    while (end > 0) {
        // Step back to the lead byte of the last character (at most three continuation bytes).
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80) --start;
        std::size_t length = utf8_sequence_length(text, start);
        // The character must end exactly at end. For "a" followed by a stray 0x80, start falls on
        // "a" with length 1 against a span of 2, so the run stops.
        if (length != end - start || !is_unicode_whitespace(utf8_code_point(text, start, length))) break;
        end = start;
    }
    return end;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = skip_whitespace_forward(text, 0);
    std::size_t end = skip_whitespace_backward(text, text.size());
    // For two blanks begin is 2 and end is 0, hence the comparison before subtracting.
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace tenvik
