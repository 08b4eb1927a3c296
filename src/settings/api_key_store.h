#pragma once

#include <string>

namespace tenvik {

// The provider's API key: the key of this session when the credential store
// could not hold it, else from the credential store, else from the settings
// file; "" when there is none. A non-empty key in the settings file that
// differs from the stored one is the newer: it replaces the stored key and is
// the result. Never fails towards the caller.
std::string load_api_key();

// Stores the key field's whole text in the credential store (an empty text
// removes the entry) and blanks a key left in the settings file. When the
// store refuses, the text is kept in memory for this session instead and a
// warning says so once. Never fails towards the caller.
void save_api_key(const std::string& text);

}  // namespace tenvik
