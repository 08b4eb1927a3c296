/*
 * Turns doubles into text. format_real takes the shortest digits from std::to_chars and places the
 * decimal point itself; format_seconds falls back on it, while format_fixed2 leaves the rounding
 * to snprintf.
 */
#include "common/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tenvik {

namespace {

// 1234.5 is held as digits "12345" with exponent 4, and 0.025 as "25" with exponent -1.
struct ShortestDigits {
    bool negative = false;
    std::string digits;  // without sign and point, no leading zeros
    int exponent = 0;    // value = 0.d1d2d3... * 10^exponent, i.e. decimal point after `exponent` digits
};

// Splits the shortest round-trip scientific form into digits and exponent.
ShortestDigits shortest_digits(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    ShortestDigits out;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        out.negative = true;
        ++pos;
    }
    std::size_t e_pos = text.find('e', pos);
    for (std::size_t i = pos; i < e_pos; ++i) {
        if (text[i] != '.') out.digits += text[i];
    }
    int sci_exponent = std::atoi(text.c_str() + e_pos + 1);
    // The scientific form has its point after the first digit, this one before it: 1.2345e+03
    // gives 3 + 1 = 4.
    out.exponent = sci_exponent + 1;
    return out;
}

}  // namespace

std::string format_real(double value) {
    // Infinities and nan have no exponent part for shortest_digits to find, so they must leave
    // first.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Zero is below 1e-4 and would otherwise come out as 0e+00.
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    ShortestDigits d = shortest_digits(value);
    std::string sign = d.negative ? "-" : "";
    double magnitude = std::fabs(value);
    if (magnitude < 1e-4 || magnitude >= 1e16) {
        std::string mantissa = d.digits.substr(0, 1);
        if (d.digits.size() > 1) mantissa += "." + d.digits.substr(1);
        // Back to the scientific exponent: 1.5e-7 has digits "15" and exponent -6, giving
        // "1.5e-07".
        int exponent = d.exponent - 1;
        char exponent_text[16];
        std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return sign + mantissa + exponent_text;
    }
    std::string text;
    if (d.exponent <= 0) {
        // 0.025 becomes "0." + "0" + "25".
        text = "0." + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
    } else if (static_cast<std::size_t>(d.exponent) >= d.digits.size()) {
        // 1200 has digits "12" and exponent 4, so two zeros are added: "1200.0".
        text = d.digits + std::string(static_cast<std::size_t>(d.exponent) - d.digits.size(), '0') + ".0";
    } else {
        text = d.digits.substr(0, static_cast<std::size_t>(d.exponent)) + "." +
               d.digits.substr(static_cast<std::size_t>(d.exponent));
    }
    return sign + text;
}

std::string format_seconds(double seconds) {
    // The bound keeps the cast within long long; 1e15 itself goes to format_real.
    bool whole = std::isfinite(seconds) && seconds == std::floor(seconds) && std::fabs(seconds) < 1e15;
    return whole ? std::to_string(static_cast<long long>(seconds)) : format_real(seconds);
}

std::string format_fixed2(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest double has 309 digits before the point, which fits with sign and decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace tenvik
