/*
 * Loads a prompt file as UTF-8 text with uniform line endings and no surrounding whitespace, and
 * throws with the caller's name for the file when that fails.
 */
#include "model/prompt_file.h"

#include <stdexcept>
#include <string_view>

#include "common/file_read.h"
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
        // "\r\n" and a lone "\r" each give one line feed: "a\r\nb\rc" becomes "a\nb\nc".
        normalised += '\n';
        if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    }
    return normalised;
}

}  // namespace

std::string read_prompt_file(const std::string& path, const std::string& what) {
    WholeFile file = read_whole_file(path);
    switch (file.failure) {
        case WholeFile::Failure::none: break;
        case WholeFile::Failure::is_folder:
        case WholeFile::Failure::cannot_read: throw std::runtime_error("无法读取" + what + ": " + path);
        case WholeFile::Failure::cannot_open: throw std::runtime_error("无法打开" + what + ": " + path);
    }
    const std::string& text = file.bytes;
    if (!is_valid_utf8(text)) throw std::runtime_error(what + "不是有效的UTF-8文本: " + path);
    // The std::string is built before the temporary from with_line_feeds is destroyed, so a view
    // into it would still be valid.
    return std::string(trim_unicode_whitespace(with_line_feeds(text)));
}

}  // namespace tenvik
