/*
 * Turns hotkey text into key names in two stages. The first splits at whitespace and renames whole
 * words for the running system; the second splits joined names and renames again, since a word
 * such as "meta+a" matches no rename until it is in parts. Both keep the order of the text, and
 * repeated names stay.
 */
#include "agent/hotkey_keys.h"

#include <string_view>

#include "common/unicode_whitespace.h"
#include "common/utf8.h"
#include "platform/key_chord.h"

namespace tenvik {

namespace {

// End of the run of non-whitespace that starts at `from`; a byte that is not
// well-formed UTF-8 belongs to the name.
std::size_t skip_name(std::string_view text, std::size_t from) {
    while (from < text.size()) {
        std::size_t length = utf8_sequence_length(text, from);
        if (length != 0 && is_unicode_whitespace(utf8_code_point(text, from, length))) break;
        // A length of 0 marks a malformed byte: stepping over that one byte keeps it in the name
        // and keeps the loop moving.
        from += length == 0 ? 1 : length;
    }
    return from;
}

std::vector<std::string> split_at_whitespace(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = skip_whitespace_forward(text, 0); at < text.size();) {
        std::size_t end = skip_name(text, at);
        words.emplace_back(text.substr(at, end - at));
        at = skip_whitespace_forward(text, end);
    }
    return words;
}

std::string renamed_for(std::string key, const std::string& system_name) {
    if (system_name == "Darwin") {
        if (key == "win" || key == "meta") key = "command";
        if (key == "cmd") key = "command";
    } else if (key == "meta") {
        key = "win";
    }
    return key;
}

}  // namespace

std::vector<std::string> hotkey_keys(const std::string& text, const std::string& system_name) {
    std::vector<std::string> keys;
    for (std::string& word : split_at_whitespace(text)) keys.push_back(renamed_for(std::move(word), system_name));
    return keys;
}

std::vector<std::string> hotkey_chord(const std::vector<std::string>& names, const std::string& system_name) {
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        // Off Darwin, "meta+a" arrives here unchanged and leaves as "win", "a".
        for (std::string& key : split_joined_key_names(name)) keys.push_back(renamed_for(std::move(key), system_name));
    }
    return keys;
}

}  // namespace tenvik
