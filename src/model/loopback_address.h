#pragma once

#include <string>

namespace tenvik {

// True when the URL's host is this machine: "localhost" (or a name under
// ".localhost"), an address in 127.0.0.0/8, or ::1. A URL that cannot be
// parsed is not.
bool is_loopback_url(const std::string& url);

}  // namespace tenvik
