#pragma once

#include <string>

#include "common/json.h"

namespace tenvik {

// The one-line text form of a decoded value, as it enters the history:
// texts quoted and escaped, True/False/None, reals by format_real.
std::string to_text_form(const Json& value);

// A value inserted into a message: a text unchanged, anything else in its text form
// (so null is "None" and 2.0 stays "2.0").
std::string format_value(const Json& value);

}  // namespace tenvik
