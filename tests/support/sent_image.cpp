/*
 * Recovers the picture from a model request by finding its image part, undoing the Base64 and
 * decoding the PNG.
 */
#include "support/sent_image.h"

#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace tenvik::testing {

std::string base64_decode(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        // Each character adds six bits, and a byte leaves once eight are waiting: "TWFu" gives
        // "Man", with 4, 2 and then 0 bits left over. Used bits stay in the buffer until shifted
        // out; the mask hides them.
        buffer = buffer << 6 | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return bytes;
}

cv::Mat sent_image(const Json& request_body) {
    const std::string prefix = "data:image/png;base64,";
    for (const Json& part : request_body["messages"][1]["content"]) {
        if (part.value("type", "") != "image_url") continue;
        std::string url = part["image_url"]["url"];
        // Only the first image part counts; another kind of URL there gives an empty image.
        if (!url.starts_with(prefix)) return {};
        std::string png = base64_decode(url.substr(prefix.size()));
        return cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_COLOR);
    }
    return {};
}

}  // namespace tenvik::testing
