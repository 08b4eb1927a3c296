// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "screen/frame_cache.h"
#include "support/file_times.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// Noise with a few shapes, the same for the same seed.
cv::Mat scene(int width, int height, int seed, int type = CV_8UC3) {
    // The constructor takes rows before columns, so height comes first, while the rectangle below
    // is given as x, y, width, height.
    cv::Mat image(height, width, type);
    cv::RNG random(seed);
    // The upper bound is exclusive, so 256 yields samples from 0 to 255.
    random.fill(image, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    // A thickness of -1 fills the shape: for 120x80 a block of 60x26 at (30, 20).
    cv::rectangle(image, {width / 4, height / 4, width / 2, height / 3}, cv::Scalar::all(200), -1);
    return image;
}

// Size and type are compared first because cv::norm raises an error on a mismatch. Two empty
// images count as equal, which the case of the removed file relies on.
bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

class FrameCacheTest : public ::testing::Test {
protected:
    // Declared before path_, whose initialiser calls it; members are built in this order.
    testing::TemporaryDirectory directory_;
    std::string path_ = directory_.file("screen.png");
    cv::Mat written_ = scene(120, 80, 1);
    cv::Mat other_ = scene(120, 80, 2);
};

TEST_F(FrameCacheTest, AFileStillAsWrittenIsReadFromTheKeptImage) {
    ASSERT_TRUE(write_image(path_, written_, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    EXPECT_TRUE(same_pixels(cv::imread(path_, cv::IMREAD_COLOR), written_));

    // A decode would now fail: what comes back was kept, not read.
    testing::spoil_keeping_identity(path_);
    // Proves that the spoiling worked. If the file still decoded, the read below could pass
    // without a kept image.
    ASSERT_TRUE(cv::imread(path_, cv::IMREAD_COLOR).empty());
    EXPECT_TRUE(same_pixels(read_image(path_), written_));
    EXPECT_EQ(image_size(path_), cv::Size(120, 80));
}

TEST_F(FrameCacheTest, AFileChangedBehindTheCachesBackIsDecodedAfresh) {
    // Uncompressed, two pictures of one size make files of one size.
    const std::vector<int> uncompressed = {cv::IMWRITE_PNG_COMPRESSION, 0};
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        // Empty when nothing should be readable afterwards; the size is then expected to be absent
        // too.
        cv::Mat expected;
    };
    const Case cases[] = {
        {"rewritten in place by another program",
         [&](const std::string& path) { cv::imwrite(path, scene(90, 70, 3)); }, scene(90, 70, 3)},
        {"replaced by another file",
         [&](const std::string& path) {
             // Written under another name and renamed over the path, so the path then leads to a
             // different file rather than to the old one with new contents.
             std::string replacement = directory_.file("replacement.png");
             cv::imwrite(replacement, other_, uncompressed);
             fs::rename(replacement, path);
         },
         other_},
        {"same file and size, only the time moved on by a microsecond",
         [&](const std::string& path) {
             // Taken before the overwrite, so that the time set afterwards differs from the
             // original by that small step alone.
             std::int64_t modified = testing::modification_time(path);
             std::uintmax_t size = fs::file_size(path);
             cv::imwrite(path, other_, uncompressed);
             // With the size unchanged, only the time can give the change away. A failure here
             // leaves just the lambda, not the test.
             ASSERT_EQ(fs::file_size(path), size);
             testing::set_modification_time(path, modified + 1000);
         },
         other_},
        {"removed", [](const std::string& path) { fs::remove(path); }, cv::Mat()},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so every change starts from a freshly written file.
        ASSERT_TRUE(write_image(path_, written_, uncompressed)) << c.name;
        c.change(path_);
        EXPECT_TRUE(same_pixels(read_image(path_), c.expected)) << c.name;
        std::optional<cv::Size> expected_size;
        if (!c.expected.empty()) expected_size = c.expected.size();
        EXPECT_EQ(image_size(path_), expected_size) << c.name;
    }
}

TEST_F(FrameCacheTest, WhatADecodeWouldChangeIsReadAsTheDecodeGivesIt) {
    struct Case {
        const char* file;
        cv::Mat image;
    };
    // Reading as colour turns one or four channels into three, and JPEG loses detail, so handing
    // back the image as it was passed to write_image would differ from a decode.
    const Case cases[] = {
        {"grey.png", scene(64, 48, 4, CV_8UC1)},
        {"with_alpha.png", scene(64, 48, 5, CV_8UC4)},
        {"lossy.jpg", scene(64, 48, 6)},
    };
    for (const Case& c : cases) {
        std::string path = directory_.file(c.file);
        // The Windows build's OpenCV writes PNG only.
        if (!cv::haveImageWriter(path)) continue;
        ASSERT_TRUE(write_image(path, c.image)) << c.file;
        cv::Mat read = read_image(path);
        EXPECT_TRUE(same_pixels(read, cv::imread(path, cv::IMREAD_COLOR))) << c.file;
        EXPECT_EQ(read.type(), CV_8UC3) << c.file;
    }
}

TEST_F(FrameCacheTest, AFailedWriteLeavesNothingKept) {
    ASSERT_TRUE(write_image(path_, written_));
    // After this only a kept image could satisfy a read, so an empty result shows that the failed
    // write dropped the one from the first write.
    testing::spoil_keeping_identity(path_);
    // An image with nothing in it cannot be written: the spoilt file is what remains.
    EXPECT_ANY_THROW(write_image(path_, cv::Mat()));
    EXPECT_TRUE(read_image(path_).empty());
    EXPECT_FALSE(image_size(path_));
}

}  // namespace
}  // namespace tenvik
