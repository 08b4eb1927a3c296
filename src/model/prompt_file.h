#pragma once

#include <string>

namespace tenvik {

// A prompt data file's whole text as UTF-8, every CR LF and lone CR made a
// line feed, whitespace trimmed at both ends. Throws a text naming the file
// (as `what`, e.g. "系统提示词文件") when it cannot be opened or read or is not
// valid UTF-8.
std::string read_prompt_file(const std::string& path, const std::string& what);

}  // namespace tenvik
