#pragma once

#include <stdexcept>
#include <string_view>

#include "common/json.h"

namespace tenvik {

// What the decoder says about text that is not one JSON value; what() names the
// fault and where it is ("Expecting value: line 1 column 1 (char 0)").
class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deeper nesting is refused, so that nothing recursive downstream (the text
// form, the destructor) runs away on a hostile reply.
inline constexpr int max_json_nesting = 512;

// Reads the whole text as exactly one JSON value (RFC 8259): only blank, tab,
// line feed and carriage return around it, no raw control character inside a
// string, well-formed UTF-8 only (so no byte order mark), no unpaired
// surrogate escapes. Also takes the words NaN, Infinity and -Infinity as reals.
// Numbers without fraction or exponent are integers (beyond 64 bits: reals).
// Objects keep member order; a repeated name keeps its first place and its
// last value.
Json decode_json_value(std::string_view text);

}  // namespace tenvik
