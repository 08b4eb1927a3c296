#pragma once

#include <string>

namespace tenvik {

// Flushes the fully written, closed file `written` to disk and renames it over
// `target` in one step, so that `target` is either the old or the new file,
// never a partial one. Throws with a clear text on failure; `target` is then
// untouched and `written` is left for the caller to remove.
void replace_file_durably(const std::string& written, const std::string& target);

}  // namespace tenvik
