#pragma once

#include <string>

#include "common/json.h"

namespace tenvik {

// The settings file's text: 4-space indentation, one member or element per
// line, ": " after keys, non-ASCII text as itself, reals in their shortest
// round-trip form with ".0" when whole, no line end after the last brace.
// `line_end` separates the lines.
std::string format_settings_text(const Json& document, const std::string& line_end);

// The platform's text line end: "\r\n" on Windows, "\n" elsewhere.
std::string platform_line_end();

// Rewrites the file with the document in the format above, atomically: the
// text goes to a temporary file beside it, reaches the disk and then replaces
// the original in one rename. On failure (thrown, with the system's reason)
// the original is untouched. When the folder refuses the temporary file, the
// file is rewritten in place instead, and the log says so.
void write_settings_file(const std::string& path, const Json& document);

}  // namespace tenvik
