#pragma once

#include <string>
#include <vector>

namespace tenvik {

// The key names of a hotkey text: split at runs of whitespace by the same
// rule that trims replies (is_unicode_whitespace), then renamed for the running system — on "Darwin"
// "win" and "meta" become "command" and "cmd" becomes "command"; elsewhere
// "meta" becomes "win". Names are compared exactly.
std::vector<std::string> hotkey_keys(const std::string& text, const std::string& system_name);

// The keys to press for such names, in order: a name that joins key names
// with "+" or "-" stands for them ("ctrl+a", split_joined_key_names), and
// each is renamed as above. Throws std::invalid_argument naming a name that
// is no key.
std::vector<std::string> hotkey_chord(const std::vector<std::string>& names, const std::string& system_name);

}  // namespace tenvik
