#include "agent/hotkey_keys.h"

namespace tenvik {

namespace {

bool is_whitespace(char32_t code) {
    return (code >= 0x09 && code <= 0x0d) || (code >= 0x1c && code <= 0x20) || code == 0x85 || code == 0xa0 ||
           code == 0x1680 || (code >= 0x2000 && code <= 0x200a) || code == 0x2028 || code == 0x2029 ||
           code == 0x202f || code == 0x205f || code == 0x3000;
}

// The code point starting at text[at] and its length in bytes; a malformed
// sequence counts as one byte that is not whitespace.
std::pair<char32_t, std::size_t> code_point_at(const std::string& text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || at + length > text.size()) return {0xfffd, 1};
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return {0xfffd, 1};
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    return {code, length};
}

std::vector<std::string> split_at_whitespace(const std::string& text) {
    std::vector<std::string> words;
    std::string current;
    for (std::size_t at = 0; at < text.size();) {
        auto [code, length] = code_point_at(text, at);
        if (is_whitespace(code)) {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current.append(text, at, length);
        }
        at += length;
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

}  // namespace

std::vector<std::string> hotkey_keys(const std::string& text, const std::string& system_name) {
    std::vector<std::string> keys = split_at_whitespace(text);
    for (auto& key : keys) {
        if (system_name == "Darwin") {
            if (key == "win" || key == "meta") key = "command";
            if (key == "cmd") key = "command";
        } else if (key == "meta") {
            key = "win";
        }
    }
    return keys;
}

}  // namespace tenvik
