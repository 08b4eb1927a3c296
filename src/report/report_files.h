#pragma once

#include <functional>
#include <string>

namespace tenvik {

// Puts a new file at `target` in one step: `write` fills a temporary file
// beside it, which then replaces `target` by a rename, so that a reader (or
// a killed run) sees the old file or the new one, never a part. Throws on failure.
void replace_file_atomically(const std::string& target, const std::function<void(const std::string&)>& write);

void write_text_file_atomically(const std::string& target, const std::string& text);
void copy_file_atomically(const std::string& source, const std::string& target);

// True when the file is a PNG written to its end: the signature in front and
// the closing IEND chunk at the back. A marked copy that another thread is
// still writing is not taken.
bool is_complete_png(const std::string& path);

}  // namespace tenvik
