#pragma once

#include <span>

#include <opencv2/core.hpp>

namespace tenvik {

// The orientation value (1 to 8) of the EXIF block of a PNG's eXIf chunk or a
// JPEG's first APP1 segment, 0 when there is none. Read as OpenCV 4.6 reads
// it, including its leniencies: only the first directory is looked at, and a
// malformed entry ends the search, keeping what came before it.
int exif_orientation(std::span<const unsigned char> exif);

// Turns the image upright for that orientation; other values leave it alone.
void apply_exif_orientation(int orientation, cv::Mat& image);

}  // namespace tenvik
