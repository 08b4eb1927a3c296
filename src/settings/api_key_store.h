#pragma once

#include <string>

namespace tenvik {

// The provider's API key: from the credential store, else from the settings
// file; "" when there is none. Never fails towards the caller.
std::string load_api_key();

// Stores the key field's whole text in the credential store (an empty text
// removes the entry) and blanks a key left in the settings file. Never fails
// towards the caller.
void save_api_key(const std::string& text);

}  // namespace tenvik
