#pragma once

#include <string>
#include <vector>

namespace tenvik {

// The key names of a hotkey text: split at runs of whitespace by the same
// rule that trims replies (is_unicode_whitespace), then renamed for the running system — on "Darwin"
// "win" and "meta" become "command" and "cmd" becomes "command"; elsewhere
// "meta" becomes "win". Names are compared exactly.
std::vector<std::string> hotkey_keys(const std::string& text, const std::string& system_name);

}  // namespace tenvik
