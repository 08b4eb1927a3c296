/*
 * Loads JSON from disk and turns read failures and syntax errors into exceptions with Chinese
 * messages. The bytes from read_whole_file are kept after parsing fails, so that the error's byte
 * offset can be converted to a line and column.
 */
#include "common/json_file.h"

#include <algorithm>
#include <stdexcept>

#include "common/file_read.h"

namespace tenvik {

namespace {

// "第3行第12列" for the byte a parse error names (counted from 1), columns in
// characters as an editor shows them.
std::string line_and_column(const std::string& bytes, std::size_t byte) {
    // The byte before the named one is the last to count; a 0 must not wrap around, and an error
    // at the end of input may point past the bytes. For "{", a line feed, two blanks and "x", byte
    // 5 gives end 4 and so 第2行第3列.
    std::size_t end = std::min(byte > 0 ? byte - 1 : 0, bytes.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t at = 0; at < end; ++at) {
        unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            // A three-byte character such as "中" moves the column once, at its lead byte.
            ++column;
        }
    }
    return "第" + std::to_string(line) + "行第" + std::to_string(column) + "列";
}

}  // namespace

Json read_json_file(const std::string& path) {
    WholeFile file = read_whole_file(path);
    switch (file.failure) {
        case WholeFile::Failure::none: break;
        case WholeFile::Failure::is_folder: throw std::runtime_error("无法读取 " + path + ": 这是一个文件夹，不是文件");
        case WholeFile::Failure::cannot_open: throw std::runtime_error("无法打开文件 " + path + ": " + file.reason);
        case WholeFile::Failure::cannot_read: throw std::runtime_error("无法读取文件: " + path);
    }
    try {
        return Json::parse(file.bytes);
    } catch (const Json::parse_error& error) {
        throw std::runtime_error("文件不是有效的JSON（" + line_and_column(file.bytes, error.byte) + "附近）: " + path);
    }
}

}  // namespace tenvik
