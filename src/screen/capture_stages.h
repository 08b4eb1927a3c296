#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "platform/screen_types.h"

namespace tenvik {

// The stages of capture_screen_and_save after the screenshot, one function
// each, so that a benchmark times the product's own work.

// The facility's RGB screenshot as an 8-bit BGR image. Throws when its size
// and its pixel data disagree.
cv::Mat screenshot_to_bgr(RgbImage& screenshot);

// Shrinks the image so that its longer edge is at most max_png; returns the
// scale, 1 when nothing was shrunk.
double shrink_to_longest_edge(cv::Mat& image, int max_png);

// Writes the screenshot file, with the fast PNG compression when optimising.
bool write_screenshot(const std::string& path, const cv::Mat& image, bool optimize_for_speed);

}  // namespace tenvik
