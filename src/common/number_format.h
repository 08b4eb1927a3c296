#pragma once

#include <string>

namespace tenvik {

// Shortest text that reads back to the same double; whole values keep ".0",
// magnitudes below 1e-4 (but not zero) or from 1e16 take the exponent form
// with a sign and at least two exponent digits; non-finite values are
// inf, -inf and nan.
std::string format_real(double value);

// A count of seconds as people write it: a whole number without a fraction
// (30, not 30.0), any other as format_real does.
std::string format_seconds(double seconds);

// Two decimals, as "{x:.2f}".
std::string format_fixed2(double value);

}  // namespace tenvik
