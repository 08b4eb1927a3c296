#include "agent/prompt_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "common/unicode_whitespace.h"
#include "common/utf8.h"

namespace tenvik {

namespace {

std::string with_line_feeds(std::string_view text) {
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r') {
            normalised += text[at];
            continue;
        }
        normalised += '\n';
        if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    }
    return normalised;
}

}  // namespace

std::string read_prompt_file(const std::string& path, const std::string& what) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("无法打开" + what + ": " + path);
    std::stringstream content;
    content << file.rdbuf();
    if (file.bad()) throw std::runtime_error("无法读取" + what + ": " + path);
    std::string text = content.str();
    if (!is_valid_utf8(text)) throw std::runtime_error(what + "不是有效的UTF-8文本: " + path);
    return std::string(trim_unicode_whitespace(with_line_feeds(text)));
}

}  // namespace tenvik
