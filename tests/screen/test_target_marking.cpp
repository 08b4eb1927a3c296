// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "screen/target_marking.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

// A black screenshot, so that every red pixel of the copy was drawn.
class TargetMarkingTest : public ::testing::Test {
protected:
    // Runs after the members below are initialised, so input_ already points into the fresh
    // directory.
    void SetUp() override { cv::imwrite(input_, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0))); }

    bool mark(const Json& coordinates) { return mark_coordinate_on_image(coordinates, input_, output_); }
    cv::Mat marked() const { return cv::imread(output_, cv::IMREAD_COLOR); }
    // at() takes the row first, hence y before x. The exact match with BGR red holds because PNG
    // is lossless.
    static bool red(const cv::Mat& image, int x, int y) { return image.at<cv::Vec3b>(y, x) == cv::Vec3b(0, 0, 255); }

    // The bounding box of the red pixels in a region, leaving out the dots.
    static cv::Rect red_box(const cv::Mat& image, const cv::Rect& region, const std::vector<cv::Point>& dots) {
        cv::Mat mask;
        cv::inRange(image, cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 255), mask);
        // Radius 11 erases a default dot, which reaches 10 pixels from its centre, so that only
        // label pixels are left to measure.
        for (const auto& dot : dots) cv::circle(mask, dot, 11, cv::Scalar(0), -1);
        // The region is clipped first because OpenCV throws on a submatrix outside the image.
        // boundingRect answers relative to that submatrix, so its top-left corner is added back to
        // get image coordinates.
        return cv::boundingRect(mask(region & cv::Rect(0, 0, image.cols, image.rows))) +
               (region & cv::Rect(0, 0, image.cols, image.rows)).tl();
    }

    // Where a label written with its bottom-left corner at `corner` must appear.
    static void expect_label(const cv::Mat& image, const std::string& text, cv::Point corner,
                             const std::vector<cv::Point>& dots) {
        int baseline = 0;
        cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, 1, 2, &baseline);
        // getTextSize leaves the part below the baseline out of the height, so it is added here,
        // with 5 pixels of margin on each side. If no red is found, the box has width 0 and the
        // width check below fails.
        cv::Rect around(corner.x - 5, corner.y - size.height - 5, size.width + 10, size.height + baseline + 10);
        cv::Rect box = red_box(image, around, dots);
        EXPECT_NEAR(box.x, corner.x, 3) << text;
        EXPECT_NEAR(box.width, size.width, 10) << text;  // the advance adds a few pixels
        EXPECT_NEAR(box.y, corner.y - size.height, 6) << text;  // brackets reach above capitals
    }

    // Must stay declared before the two paths: members are initialised in declaration order and
    // both paths are built from it.
    testing::TemporaryDirectory directory_;
    std::string input_ = directory_.file("screen.png");
    std::string output_ = directory_.file("labels/screen_label1.png");
};

TEST_F(TargetMarkingTest, SinglePointGetsAFilledDotAndAPlainLabel) {
    ASSERT_TRUE(mark(Json::array({640, 360})));
    cv::Mat image = marked();
    ASSERT_FALSE(image.empty());
    // The offset (-7, 7) is about 9.9 pixels from the centre, so it is red only if the dot is
    // filled and round with radius 10.
    for (auto [dx, dy] : {std::pair{0, 0}, {10, 0}, {0, -10}, {-7, 7}}) EXPECT_TRUE(red(image, 640 + dx, 360 + dy));
    EXPECT_FALSE(red(image, 652, 360));
    // A single label starts 30 pixels left of its point and 20 above it: (640 - 30, 360 - 20) is
    // (610, 340).
    expect_label(image, "(640, 360)", {610, 340}, {{640, 360}});
    // The screenshot itself stays as it was.
    EXPECT_EQ(cv::countNonZero(cv::imread(input_, cv::IMREAD_GRAYSCALE)), 0);
}

// The first label keeps the offset (-30, -20), giving (70, 80). The second has (+10, -20), giving
// (1010, 580), so its start lies 40 pixels further right relative to its point.
TEST_F(TargetMarkingTest, SeveralPointsAreNumberedAndShiftedApart) {
    ASSERT_TRUE(mark(Json::parse("[[100, 100], [1000, 600]]")));
    cv::Mat image = marked();
    EXPECT_TRUE(red(image, 100, 100));
    EXPECT_TRUE(red(image, 1000, 600));
    expect_label(image, "P1 (100, 100)", {70, 80}, {{100, 100}});
    expect_label(image, "P2 (1000, 600)", {1010, 580}, {{1000, 600}});
}

// A point outside is dropped before labels are chosen: with one of two left, the label has no "P1"
// prefix.
TEST_F(TargetMarkingTest, OnlyPointsInsideTheImageCount) {
    ASSERT_TRUE(mark(Json::parse("[[100, 100], [5000, 100]]")));
    expect_label(marked(), "(100, 100)", {70, 80}, {{100, 100}});

    // Clears the copy made above, so that a file found in the loop can only come from a call that
    // should have written none.
    std::filesystem::remove(output_);
    for (const char* outside : {"[1280, 10]", "[10, 720]", "[-1, 10]", "[[1280, 10]]"}) {
        EXPECT_FALSE(mark(Json::parse(outside))) << outside;
        EXPECT_FALSE(std::filesystem::exists(output_)) << outside;
    }
    // The last valid pixel of a 1280 x 720 image; 1280 and 720 themselves are already outside.
    EXPECT_TRUE(mark(Json::array({1279, 719})));
}

TEST_F(TargetMarkingTest, ShapesOfCoordinates) {
    struct Case {
        const char* coordinates;
        bool marked;
        std::vector<cv::Point> dots;
    };
    // List entries that are not pairs are skipped, but a pair holding text rejects the whole
    // input, even with a valid [1, 2] before it. Truncation comes before the range check: -0.5
    // becomes 0 and counts as inside.
    const Case cases[] = {
        {"[[10, 20]]", true, {{10, 20}}},
        {"[[10, 20], [30]]", true, {{10, 20}}},
        {"[[10, 20], 7, [30, 40, 50], [60, 70]]", true, {{10, 20}, {60, 70}}},
        {"[1, 2, 3]", false, {}},
        {"[]", false, {}},
        {"5", false, {}},
        {"[[1, 2], [\"x\", 3]]", false, {}},
        {"[-0.5, 12.9]", true, {{0, 12}}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(output_);
        EXPECT_EQ(mark(Json::parse(c.coordinates)), c.marked) << c.coordinates;
        EXPECT_EQ(std::filesystem::exists(output_), c.marked) << c.coordinates;
        if (!c.marked) continue;
        cv::Mat image = marked();
        for (const auto& dot : c.dots) EXPECT_TRUE(red(image, dot.x, dot.y)) << c.coordinates;
    }
}

TEST_F(TargetMarkingTest, TruncationDecidesTheLabelText) {
    // Reals are truncated, and the label shows the integers.
    ASSERT_TRUE(mark(Json::parse("[300.9, 400.2]")));
    expect_label(marked(), "(300, 400)", {270, 380}, {{300, 400}});
}

TEST_F(TargetMarkingTest, LabelNearTheCornerIsClippedAndStillSucceeds) {
    // With the usual offset the label would start at (-25, -15), outside the image, while the dot
    // still fits partly.
    ASSERT_TRUE(mark(Json::array({5, 5})));
    EXPECT_TRUE(red(marked(), 5, 5));
}

TEST_F(TargetMarkingTest, DotUsesItsColourRadiusAndThicknessWhileLabelsStayRed) {
    ASSERT_TRUE(mark_coordinate_on_image(Json::array({640, 360}), input_, output_, 20, BgrColor{255, 0, 0}, 2));
    cv::Mat image = marked();
    // 640 + 20 is 660, a point on the ring of radius 20.
    EXPECT_EQ(image.at<cv::Vec3b>(360, 660), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(image.at<cv::Vec3b>(360, 640), cv::Vec3b(0, 0, 0));  // an outline, not filled
    // No dots are passed for erasing, because the blue ring never enters the red mask.
    expect_label(image, "(640, 360)", {610, 340}, {});
}

TEST_F(TargetMarkingTest, OutputDirectoryNamedLikeAFileIsCreated) {
    // mark() and marked() read output_ when called, so changing it here redirects both.
    output_ = directory_.file("imgs/screen_label.png/screen_label3.png");
    ASSERT_TRUE(mark(Json::array({640, 360})));
    EXPECT_TRUE(std::filesystem::is_directory(directory_.file("imgs/screen_label.png")));
    EXPECT_FALSE(marked().empty());
}

TEST_F(TargetMarkingTest, MissingOrUnreadableInputWritesNothing) {
    std::filesystem::remove(input_);
    EXPECT_FALSE(mark(Json::array({640, 360})));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(input_) << "not an image";
    EXPECT_FALSE(mark(Json::array({640, 360})));
    EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST_F(TargetMarkingTest, UnwritableOutputIsFalse) {
    std::ofstream(directory_.file("blocker")) << "a file where a directory belongs";
    output_ = directory_.file("blocker/screen_label1.png");
    // The parent is a regular file, so no folder can be made there; the result must be false, not
    // an exception.
    EXPECT_FALSE(mark(Json::array({640, 360})));
}

}  // namespace
}  // namespace tenvik
