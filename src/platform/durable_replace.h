#pragma once

#include <string>

namespace tenvik {

// Flushes the fully written, closed file `written` to disk and renames it over
// `target` in one step, so that `target` is either the old or the new file,
// never a partial one. Throws with a clear text on failure; `target` is then
// untouched and `written` is left for the caller to remove.
void replace_file_durably(const std::string& written, const std::string& target);

// Rewrites the existing file `path` in place with `text`: truncate, write,
// flush to disk. For when no new file can be made beside it; unlike the
// replacement above, a failure part-way can leave the file cut short. Never
// creates the file. Throws with the system's reason.
void rewrite_file_in_place_durably(const std::string& path, const std::string& text);

}  // namespace tenvik
