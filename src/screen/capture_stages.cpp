/*
 * Converts a raw RGB screenshot to a BGR matrix, shrinks it to a longest edge and writes it to
 * disk, as separate steps that share no state and pass the image along as a cv::Mat.
 */
#include "screen/capture_stages.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <vector>

#include "screen/frame_cache.h"
#include "screen/image_codec.h"

namespace tenvik {

cv::Mat screenshot_to_bgr(RgbImage& screenshot) {
    if (screenshot.width <= 0 || screenshot.height <= 0 ||
        screenshot.pixels.size() != static_cast<std::size_t>(screenshot.width) * screenshot.height * 3) {
        throw std::runtime_error("截屏结果的尺寸与像素数据不符");
    }
    // This matrix only borrows the screenshot's pixels, which is why the size had to match
    // exactly; cvtColor then fills a buffer of its own, so the result outlives the screenshot.
    cv::Mat rgb(screenshot.height, screenshot.width, CV_8UC3, screenshot.pixels.data());
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

double shrink_to_longest_edge(cv::Mat& image, int max_png) {
    int max_edge = std::max(image.rows, image.cols);
    if (max_edge <= max_png) return 1.0;
    // One factor for both sides keeps the proportions: 3840x2160 with max_png 1920 gives 0.5 and
    // 1920x1080.
    double scale = static_cast<double>(max_png) / max_edge;
    cv::Mat shrunk;
    cv::resize(image, shrunk, cv::Size(), scale, scale);
    image = shrunk;
    return scale;
}

bool write_screenshot(const std::string& path, const cv::Mat& image, bool optimize_for_speed) {
    std::vector<int> parameters;
    // Parameters are pairs of key and value; an empty list leaves the choice to write_image.
    if (optimize_for_speed) parameters = {kPngCompressionParameter, 1};
    return write_image(path, image, parameters);
}

}  // namespace tenvik
