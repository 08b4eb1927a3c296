/*
 * Chooses the codec for an image and prepares the data around it: encoding goes by the extension,
 * decoding by the leading bytes, both through the table in codecs(). encode_image rejects
 * unsuitable images and reduces the depth before the codec runs, while decode_image applies the
 * orientation from the EXIF block its decoder returned. require_readable_size serves the decoders,
 * which call it before they allocate pixels.
 */
#include "screen/image_codec.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "screen/exif_orientation.h"
#include "screen/png_codec.h"
#ifdef TENVIK_JPEG
#include "screen/jpeg/jpeg_codec.h"
#endif

namespace tenvik {

namespace {

// imread's limits on what it decodes.
constexpr long long kLargestEdge = 1 << 20;
// A limit of its own, as two sides at the edge limit would make 2^40 pixels; 32768 x 32768 just
// passes.
constexpr long long kMostPixels = 1 << 30;

using Encoder = std::function<std::optional<std::vector<unsigned char>>(const cv::Mat&, const std::vector<int>&)>;
using Decoder = std::function<DecodedImage(std::span<const unsigned char>)>;

struct Codec {
    std::vector<std::string_view> extensions;  // in lower case, without the dot
    std::string_view signature;
    bool sixteen_bit;  // whether it writes 16-bit images as they are
    Encoder encode;
    Decoder decode;
};

// Parameters come as code and value pairs; a trailing code without a value is ignored and the last
// compression pair wins. A level of 12 is clamped to 9, and without a pair the level stays unset
// for encode_png.
std::optional<std::vector<unsigned char>> encode_png_with(const cv::Mat& image, const std::vector<int>& parameters) {
    std::optional<int> level;
    for (std::size_t i = 0; i + 1 < parameters.size(); i += 2) {
        if (parameters[i] == kPngCompressionParameter) level = std::clamp(parameters[i + 1], 0, 9);
    }
    return encode_png(image, level);
}

const std::vector<Codec>& codecs() {
    // Built once on first use and constant afterwards, so the pointers codec_for_extension returns
    // into it stay valid.
    static const std::vector<Codec> all = {
        {{"png"}, std::string_view("\x89PNG\r\n\x1a\n", 8), true, encode_png_with, decode_png},
#ifdef TENVIK_JPEG
        {{"jpeg", "jpg", "jpe"}, "\xFF\xD8\xFF", false,
         [](const cv::Mat& image, const std::vector<int>&) { return encode_jpeg(image); }, decode_jpeg},
#endif
    };
    return all;
}

bool is_ascii_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// As OpenCV matches it: the alphanumerics after the last ".", in any case.
const Codec* codec_for_extension(const std::string& extension) {
    std::size_t dot = extension.rfind('.');
    if (dot == std::string::npos) return nullptr;
    std::string name;
    // Stops at the first other character, so ".PNG" and ".png~" both give "png".
    for (std::size_t i = dot + 1; i < extension.size() && is_ascii_alphanumeric(extension[i]); ++i) {
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(extension[i])));
    }
    for (const Codec& codec : codecs()) {
        if (std::find(codec.extensions.begin(), codec.extensions.end(), name) != codec.extensions.end()) return &codec;
    }
    return nullptr;
}

}  // namespace

std::optional<std::vector<unsigned char>> encode_image(const std::string& extension, const cv::Mat& image,
                                                       const std::vector<int>& parameters) {
    if (image.empty()) throw std::runtime_error("图片为空，无法编码");
    const int channels = image.channels();
    if (channels != 1 && channels != 3 && channels != 4) {
        throw std::runtime_error("无法编码通道数为 " + std::to_string(channels) + " 的图片");
    }
    const Codec* codec = codec_for_extension(extension);
    if (!codec) throw std::runtime_error("没有可写入扩展名 \"" + extension + "\" 的图片编码器");
    const int depth = image.depth();
    if (depth == CV_8U || (depth == CV_16U && codec->sixteen_bit)) return codec->encode(image, parameters);
    cv::Mat eight_bit;
    // No scale factor is given, so values saturate instead of being rescaled: a 16-bit 300 becomes
    // 255.
    image.convertTo(eight_bit, CV_8U);
    return codec->encode(eight_bit, parameters);
}

cv::Mat decode_image(std::span<const unsigned char> bytes) {
    std::string_view start(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const Codec& codec : codecs()) {
        if (!start.starts_with(codec.signature)) continue;
        DecodedImage decoded = codec.decode(bytes);
        // Done here for both formats, so the decoders return the pixels as stored along with the
        // raw EXIF block.
        if (!decoded.image.empty()) apply_exif_orientation(exif_orientation(decoded.exif), decoded.image);
        return decoded.image;
    }
    return {};
}

void require_readable_size(int width, int height) {
    if (width <= 0 || height <= 0 || width > kLargestEdge || height > kLargestEdge ||
        static_cast<long long>(width) * height > kMostPixels) {
        throw std::runtime_error("图片尺寸 " + std::to_string(width) + " x " + std::to_string(height) +
                                 " 超出可读取的范围");
    }
}

}  // namespace tenvik
