#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace tenvik {

// PNG, and JPEG where the build has libjpeg, encoded and decoded byte for byte
// as OpenCV 4.6's image codecs do with the same libpng and libjpeg, so that
// the programs need not load OpenCV's codec library and all it links.

// OpenCV's code for the PNG compression parameter, so that a parameter list
// means here what it means to OpenCV's imencode.
inline constexpr int kPngCompressionParameter = 16;

// The image encoded as imencode(extension, image, parameters) encodes it.
// Encoders serve ".png", and ".jpg", ".jpeg", ".jpe" with JPEG (the
// alphanumerics after the last "." count, in any case). Only the PNG
// compression parameter (0 to 9) is looked at. An image of
// another depth than 8 or 16 bits (8 for JPEG) is converted to 8 bits first.
// Throws a std::runtime_error for an empty image, a channel count other than
// 1, 3 or 4, or an extension no encoder serves; nullopt when the encoder
// itself fails.
std::optional<std::vector<unsigned char>> encode_image(const std::string& extension, const cv::Mat& image,
                                                       const std::vector<int>& parameters = {});

// The PNG or JPEG bytes decoded as imread in colour mode decodes its file: 8
// bits, 3 channels in BGR order, turned upright by its EXIF orientation.
// Empty when the bytes are neither or do not decode; throws a
// std::runtime_error for an image larger than imread accepts.
cv::Mat decode_image(std::span<const unsigned char> bytes);

// What a codec's decoder gives: the BGR image (empty when it failed) and the
// EXIF block it carries.
struct DecodedImage {
    cv::Mat image;
    std::vector<unsigned char> exif;
};

// Throws a std::runtime_error for a size imread refuses before allocating it.
void require_readable_size(int width, int height);

}  // namespace tenvik
