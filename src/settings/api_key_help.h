#pragma once

#include <string>

namespace tenvik {

// One line telling a user without any API key the three ways to provide one,
// with the credential store's own command for this system.
std::string how_to_provide_api_key();

}  // namespace tenvik
