#pragma once

#include <optional>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

#include "screen/image_codec.h"

namespace tenvik {

// An 8- or 16-bit image of 1, 3 or 4 channels (BGR order) as OpenCV 4.6's PNG
// encoder writes it: with a compression level, zlib's default strategy;
// without, its fast default (level 1, the Sub filter, run-length strategy).
// nullopt when libpng fails.
std::optional<std::vector<unsigned char>> encode_png(const cv::Mat& image, std::optional<int> compression_level);

// The PNG decoded as OpenCV 4.6 decodes it for a colour read.
DecodedImage decode_png(std::span<const unsigned char> bytes);

}  // namespace tenvik
