// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "screen/frame_cache.h"
#include "screen/marked_copy_writer.h"
#include "screen/target_marking.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

// Checks that a copy queued on MarkedCopyWriter is drawn from the screenshot as it stood at
// start(), and that a failed marking leaves nothing behind. The tests write screenshots of one
// flat colour, so a pixel or a byte comparison tells which one a copy came from. Results are read
// only after the writer is destroyed or wait() returns, since a copy may still be in progress
// before that.
cv::Mat plain(int blue, int green, int red) { return cv::Mat(720, 1280, CV_8UC3, cv::Scalar(blue, green, red)); }

class MarkedCopyWriterTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return directory_.file(name); }
    std::string bytes(const std::string& name) const { return testing::read_file(file(name)); }

    testing::TemporaryDirectory directory_;
};

TEST_F(MarkedCopyWriterTest, MarksTheScreenshotAsItWasWhenStartedEvenIfTheNextCaptureFollowsAtOnce) {
    const Json point = Json::array({640, 360});
    ASSERT_TRUE(write_image(file("screen.png"), plain(40, 80, 120), {cv::IMWRITE_PNG_COMPRESSION, 1}));
    // Keeps the first picture under a name that is not overwritten, so the reference copy can be
    // made from it after screen.png has changed.
    cv::imwrite(file("first.png"), plain(40, 80, 120), {cv::IMWRITE_PNG_COMPRESSION, 1});
    {
        MarkedCopyWriter writer;
        writer.start(point, file("screen.png"), file("labels/screen_label1.png"));
        // The next step's capture replaces the screenshot while the copy may still be drawn.
        ASSERT_TRUE(write_image(file("screen.png"), plain(200, 10, 10), {cv::IMWRITE_PNG_COMPRESSION, 1}));
        writer.start(point, file("screen.png"), file("labels/screen_label2.png"));
    }  // gone: both copies written

    ASSERT_TRUE(mark_coordinate_on_image(point, file("first.png"), file("expected1.png")));
    // Equal bytes mean the same pixels and mark: a copy taken from the second capture would have
    // another background.
    EXPECT_EQ(bytes("labels/screen_label1.png"), bytes("expected1.png"));
    cv::Mat second = cv::imread(file("labels/screen_label2.png"), cv::IMREAD_COLOR);
    ASSERT_FALSE(second.empty());
    // The corner lies far from the mark at (640, 360), so it still shows the plain background of
    // the second capture, in BGR order.
    EXPECT_EQ(second.at<cv::Vec3b>(0, 0), cv::Vec3b(200, 10, 10));
}

TEST_F(MarkedCopyWriterTest, FailuresStayAsQuietAsTheMarkingsOwn) {
    MarkedCopyWriter writer;
    // No screenshot, and a point outside it: nothing written, nothing thrown.
    writer.start(Json::array({640, 360}), file("missing.png"), file("labels/screen_label1.png"));
    ASSERT_TRUE(write_image(file("screen.png"), plain(0, 0, 0)));
    writer.start(Json::array({5000, 5000}), file("screen.png"), file("labels/screen_label2.png"));
    // Without this wait the folder could be absent merely because the work had not finished yet.
    writer.wait();
    EXPECT_FALSE(std::filesystem::exists(file("labels")));
}

}  // namespace
}  // namespace tenvik
