// ctest-labels: unit python
//
// The programs link OpenCV statically, built with only what they use: its
// shrink, its marks and the PNG files written from them must be the pixels
// and bytes Debian's own OpenCV (python3-opencv) makes of the same screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "screen/capture_stages.h"
#include "screen/image_codec.h"
#include "screen/target_marking.h"
#include "support/child_process.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

using testing::read_file;

// Noise over a gradient, so that every interpolation weight and every SIMD
// lane meets values of its own.
cv::Mat screenshot(int width, int height) {
    cv::Mat noise(height, width, CV_8UC3);
    cv::RNG(20240611).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(x * 255 / width, y * 255 / height, (x + y) % 256);
    cv::addWeighted(image, 0.5, noise, 0.5, 0, image);
    return image;
}

std::size_t differing_pixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return a.total() + b.total();
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return static_cast<std::size_t>(cv::countNonZero(difference.reshape(1)));
}

TEST(DebianOpenCvIdentity, ShrunkScreenshotsAndMarkedCopiesMatchDebiansOpenCv) {
    // Screens and edges of the settings' range: both halves of odd sizes, steep
    // and slight shrinking.
    struct Screen {
        int width, height;
        std::vector<int> max_edges;
    };
    const std::vector<Screen> screens{{1920, 1080, {1280, 1000, 333}}, {2880, 1800, {1280, 1919}},
                                      {1366, 768, {1280, 17}}, {1081, 1921, {1280, 640}}};
    testing::TemporaryDirectory folder;
    std::vector<std::string> command{"/usr/bin/python3", TENVIK_TEST_SUPPORT_DIR "/debian_opencv_reference.py"};
    std::vector<cv::Mat> images;
    for (const Screen& screen : screens) {
        const std::string name = std::to_string(screen.width) + "x" + std::to_string(screen.height);
        std::filesystem::create_directory(folder.path() / name);
        images.push_back(screenshot(screen.width, screen.height));
        ASSERT_TRUE(write_screenshot(folder.file(name + "/screen.png"), images.back(), true));
        std::string argument = folder.file(name + "/screen.png") + ":";
        for (int max_edge : screen.max_edges) argument += std::to_string(max_edge) + ",";
        argument.pop_back();
        command.push_back(argument);
    }
    testing::CommandResult reference = testing::run_command(command);
    ASSERT_EQ(reference.exit_code, 0) << reference.output;

    for (std::size_t i = 0; i < screens.size(); ++i) {
        const std::string name = std::to_string(screens[i].width) + "x" + std::to_string(screens[i].height);
        SCOPED_TRACE(name);
        for (int max_edge : screens[i].max_edges) {
            SCOPED_TRACE("longest edge " + std::to_string(max_edge));
            cv::Mat shrunk = images[i].clone();
            shrink_to_longest_edge(shrunk, max_edge);
            const std::string ours = folder.file(name + "/ours-" + std::to_string(max_edge) + ".png");
            ASSERT_TRUE(write_screenshot(ours, shrunk, true));
            const std::string debians = read_file(folder.file(name + "/shrunk-" + std::to_string(max_edge) + ".png"));
            EXPECT_EQ(differing_pixels(decode_image({reinterpret_cast<const unsigned char*>(debians.data()),
                                                     debians.size()}),
                                       shrunk),
                      0u);
            EXPECT_TRUE(read_file(ours) == debians) << "the PNG files differ";
        }
        ASSERT_TRUE(mark_coordinate_on_image(Json::array({Json::array({100, 200}), Json::array({500, 300})}),
                                             folder.file(name + "/screen.png"), folder.file(name + "/ours-marked.png")));
        EXPECT_TRUE(read_file(folder.file(name + "/ours-marked.png")) == read_file(folder.file(name + "/marked.png")))
            << "the marked copies differ";
    }
}

}  // namespace
}  // namespace tenvik
