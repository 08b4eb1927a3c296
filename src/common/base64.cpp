/*
 * Encodes bytes as base64 in one pass, filling a presized buffer that already holds the padding.
 */
#include "common/base64.h"

#include <cstdint>

namespace tenvik {

std::string base64_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // A screenshot is about a megabyte per step: write into place, not by appending.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    // Indexes past the end read as zero, so a short last group still shifts correctly; the
    // unsigned char cast stops bytes from 0x80 up sign-extending.
    auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) : 0u;
    };
    char* target = out.data();
    for (std::size_t i = 0; i < bytes.size(); i += 3, target += 4) {
        std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        std::size_t present = bytes.size() - i;
        target[0] = kAlphabet[group >> 18];
        target[1] = kAlphabet[(group >> 12) & 63];
        // A lone last byte 0x4d writes "TQ" and leaves "==".
        if (present > 1) target[2] = kAlphabet[(group >> 6) & 63];
        if (present > 2) target[3] = kAlphabet[group & 63];
    }
    return out;
}

}  // namespace tenvik
