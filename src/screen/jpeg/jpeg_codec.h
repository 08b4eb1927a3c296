#pragma once

#include <optional>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

#include "screen/image_codec.h"

namespace tenvik {

// An 8-bit image of 1, 3 or 4 channels (BGR order, alpha dropped) as OpenCV
// 4.6's JPEG encoder writes it by default: quality 95, baseline, libjpeg's
// other defaults. nullopt when libjpeg fails.
std::optional<std::vector<unsigned char>> encode_jpeg(const cv::Mat& image);

// The JPEG decoded as OpenCV 4.6 decodes it for a colour read (CMYK turned
// into BGR its way), with the EXIF block of its first APP1 segment.
DecodedImage decode_jpeg(std::span<const unsigned char> bytes);

}  // namespace tenvik
