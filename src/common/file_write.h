#pragma once

#include <string>
#include <string_view>

namespace tenvik {

// The system's reason for a failed file operation, in Chinese: "没有写入权限",
// "磁盘空间不足", "文件夹不存在", ... (an errno value).
std::string system_error_reason(int error_number);

enum class LineEnds { kept, platform };

// Writes the bytes as the whole content of the file. Throws a
// std::runtime_error naming the file and the system's reason in Chinese; a
// full disk is found also when it shows only at the final flush.
void write_whole_file(const std::string& path, std::string_view bytes, LineEnds line_ends = LineEnds::kept);

}  // namespace tenvik
