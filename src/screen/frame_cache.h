#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace tenvik {

// Images the process writes as PNG files are kept, keyed by the path and the
// file's identity after the write, so that reading one back needs no decode
// while the file is still the one written. A few of the latest are kept.
// Safe to use from several threads.

// Writes the image in the format of the path's extension as OpenCV's imwrite
// writes it with these parameters (see image_codec.h for the formats): false
// when the encoder fails; an extension no encoder serves throws, and a file
// that cannot be written throws a std::runtime_error naming it and the
// system's reason in Chinese. A kept image shares its pixels: the caller must
// not change them afterwards.
bool write_image(const std::string& path, const cv::Mat& image, const std::vector<int>& parameters = {});

// The image at path as OpenCV's imread in colour mode gives it, empty when it
// cannot be read or is neither PNG nor JPEG. It may share its pixels with the cache: copy it before
// drawing on it.
cv::Mat read_image(const std::string& path);

// The size of that image; nullopt when it cannot be read.
std::optional<cv::Size> image_size(const std::string& path);

}  // namespace tenvik
