#include "common/base64.h"

#include <cstdint>

namespace tenvik {

std::string base64_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[index]) << 16 |
                              static_cast<std::uint8_t>(bytes[index + 1]) << 8 |
                              static_cast<std::uint8_t>(bytes[index + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) encoded += kAlphabet[(group >> shift) & 0x3F];
    }
    std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[index]) << 16;
        if (rest == 2) group |= static_cast<std::uint8_t>(bytes[index + 1]) << 8;
        encoded += kAlphabet[(group >> 18) & 0x3F];
        encoded += kAlphabet[(group >> 12) & 0x3F];
        encoded += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        encoded += '=';
    }
    return encoded;
}

}  // namespace tenvik
