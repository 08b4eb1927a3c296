/*
 * Makes text harmless to print on a terminal by walking it one UTF-8 sequence at a time, copying
 * ordinary characters and spelling out control characters and undecodable bytes as backslash
 * escapes.
 */
#include "common/character_escapes.h"

#include <cstdio>

#include "common/utf8.h"

namespace tenvik {

namespace {

// Tab and line feed only lay text out; every other control can move the
// cursor, rewrite what was shown or start an escape sequence.
bool is_terminal_control(char32_t code_point) {
    if (code_point == U'\t' || code_point == U'\n') return false;
    return code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f);
}

}  // namespace

std::string escaped_code_point(char32_t code_point) {
    switch (code_point) {
        case U'\t': return "\\t";
        case U'\n': return "\\n";
        case U'\r': return "\\r";
        default: break;
    }
    char buffer[16];
    if (code_point < 0x100) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(code_point));
    } else if (code_point < 0x10000) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(code_point));
    } else {
        std::snprintf(buffer, sizeof buffer, "\\U%08x", static_cast<unsigned>(code_point));
    }
    return buffer;
}

std::string escape_terminal_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = utf8_sequence_length(text, at);
        // Zero means no sequence could be read here, so one byte is escaped and the scan resumes
        // at the next; a stray byte 0x85 and the character U+0085 both come out as \x85.
        if (length == 0) {
            out += escaped_code_point(static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        // Testing the decoded character, not its bytes, catches U+009B, stored as c2 9b.
        char32_t code_point = utf8_code_point(text, at, length);
        if (is_terminal_control(code_point)) {
            out += escaped_code_point(code_point);
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

}  // namespace tenvik
