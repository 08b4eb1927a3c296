// ctest-labels: x11
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <string>

#include "common/number_format.h"
#include "platform/desktop_automation.h"
#include "screen/screen_capture.h"
#include "support/output_capture.h"
#include "support/scoped_environment.h"
#include "support/screen_content.h"
#include "support/scoped_directory.h"
#include "support/virtual_display.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

constexpr testing::Rgb kBackground{10, 20, 200};
constexpr testing::Rgb kMarker{250, 30, 40};

// A screen of its own with a known picture: a uniform background and a marker
// rectangle over the second quarter of each axis. The facility talks to it
// until the end of the scope, and lets go of it before the server stops.
class OwnScreen {
public:
    OwnScreen(int width, int height) : display_(width, height) {
        testing::fill_screen_rectangle(0, 0, width, height, kBackground);
        testing::fill_screen_rectangle(width / 4, height / 4, width / 4, height / 4, kMarker);
        set_desktop_automation(make_native_desktop_automation());
    }
    ~OwnScreen() { set_desktop_automation(nullptr); }

    // A pixel of the written file, at a point given as a fraction of the screen.
    static cv::Vec3b pixel_at(const cv::Mat& image, double fx, double fy) {
        return image.at<cv::Vec3b>(static_cast<int>(fy * image.rows), static_cast<int>(fx * image.cols));
    }
    static cv::Vec3b bgr(testing::Rgb colour) { return {colour.blue, colour.green, colour.red}; }

private:
    testing::VirtualDisplay display_;
};

struct SizeCase {
    int screen_width;
    int screen_height;
    int file_width;
    int file_height;
    double scale;
};

TEST(CaptureScreenAndSave, ShrinksToTheLongestEdgeWithAnExactScale) {
    const SizeCase cases[] = {
        {1920, 1080, 1280, 720, 0.6666666666666666},
        {2880, 1800, 1280, 800, 0.4444444444444444},
        {1080, 1920, 720, 1280, 0.6666666666666666},
        {1280, 800, 1280, 800, 1.0},
    };
    testing::TemporaryDirectory directory;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen_width) + "x" + std::to_string(c.screen_height));
        OwnScreen screen(c.screen_width, c.screen_height);
        const std::string path = directory.file("new/folder/" + std::to_string(c.screen_width) + ".png");
        testing::CoutCapture output;

        auto [success, scale] = capture_screen_and_save(path);

        EXPECT_TRUE(success);
        EXPECT_EQ(scale, c.scale);
        EXPECT_EQ(output.text(), "");  // the missing folder is created silently
        cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(image.cols, c.file_width);
        EXPECT_EQ(image.rows, c.file_height);
        EXPECT_EQ(image.channels(), 3);
        // Colours in BGR order, and the marker where it was drawn after the shrink.
        EXPECT_EQ(OwnScreen::pixel_at(image, 0.375, 0.375), OwnScreen::bgr(kMarker));
        EXPECT_EQ(OwnScreen::pixel_at(image, 0.75, 0.75), OwnScreen::bgr(kBackground));
        EXPECT_EQ(OwnScreen::pixel_at(image, 0.125, 0.375), OwnScreen::bgr(kBackground));
    }
}

TEST(CaptureScreenAndSave, WithoutOptimisingKeepsFullSizeAndReports) {
    OwnScreen screen(2880, 1800);
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory working_directory(directory.path());
    testing::CoutCapture output;

    auto [success, scale] = capture_screen_and_save("shots/day/screen.png", false);

    EXPECT_TRUE(success);
    EXPECT_EQ(scale, 1.0);
    cv::Mat image = cv::imread("shots/day/screen.png");
    EXPECT_EQ(image.cols, 2880);
    EXPECT_EQ(image.rows, 1800);
    EXPECT_EQ(OwnScreen::pixel_at(image, 0.375, 0.375), OwnScreen::bgr(kMarker));
    const std::string absolute = (fs::current_path() / "shots/day/screen.png").string();
    const double kilobytes = static_cast<double>(fs::file_size("shots/day/screen.png")) / 1024;
    auto lines = output.lines();
    ASSERT_EQ(lines.size(), 7u) << output.text();
    EXPECT_EQ(lines[0], "创建文件夹: shots/day");
    EXPECT_EQ(lines[1], "正在执行截屏...");
    EXPECT_EQ(lines[2], "截屏成功！");
    EXPECT_EQ(lines[3], "保存路径: " + absolute);
    EXPECT_EQ(lines[4], "图像尺寸: 2880 x 1800 像素");
    EXPECT_EQ(lines[5], "文件大小: " + format_fixed2(kilobytes) + " KB");
    EXPECT_TRUE(std::regex_match(lines[6], std::regex("处理耗时: [0-9]+\\.[0-9]{2} 秒"))) << lines[6];
}

TEST(CaptureScreenAndSave, DefaultPathAndBareNameUseTheWorkingDirectory) {
    OwnScreen screen(1920, 1080);
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory working_directory(directory.path());
    testing::CoutCapture output;

    EXPECT_EQ(capture_screen_and_save(), std::make_pair(true, 0.6666666666666666));
    EXPECT_EQ(cv::imread("imgs/screen.png").size(), cv::Size(1280, 720));

    // Existing folders are not announced, and a bare name needs none.
    EXPECT_EQ(capture_screen_and_save("bare.png", false).first, true);
    EXPECT_EQ(cv::imread("bare.png").size(), cv::Size(1920, 1080));
    EXPECT_EQ(output.lines().at(0), "正在执行截屏...");
}

// A file that cannot be written is told with its name and the system's reason in Chinese.
TEST(CaptureScreenAndSave, FailuresPrintTheirMessageAndReturnFalse) {
    OwnScreen screen(1920, 1080);
    testing::TemporaryDirectory directory;
    testing::write_file(directory.file("blocker"), "a file where a folder should be");
    // A full disk: the device that answers every write with "no space left".
    fs::create_symlink("/dev/full", directory.file("full.png"));

    struct FailureCase {
        std::string path;
        std::string line;
    };
    const FailureCase cases[] = {
        {directory.file("blocker/screen.png"),
         "截屏过程中发生错误: 无法写入文件 " + directory.file("blocker/screen.png") + ": 路径中有一段不是文件夹\n"},
        {directory.file("full.png"), "截屏过程中发生错误: 无法写入文件 " + directory.file("full.png") + ": 磁盘空间不足\n"},
        {directory.file("screen.unknown"), "截屏过程中发生错误: "},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.path);
        testing::CoutCapture output;
        // The scale reached so far comes back: the shrink happened before the write.
        EXPECT_EQ(capture_screen_and_save(c.path), std::make_pair(false, 0.6666666666666666));
        EXPECT_TRUE(output.text().starts_with(c.line)) << output.text();
        EXPECT_EQ(output.text().find("截屏成功"), std::string::npos);
    }

    // A folder that cannot be created is the caller's failure.
    testing::CoutCapture output;
    EXPECT_THROW(capture_screen_and_save(directory.file("blocker/sub/screen.png")), fs::filesystem_error);
}

TEST(CaptureScreenAndSave, NoDisplayIsReportedNotFatal) {
    std::pair<bool, double> result;
    testing::TemporaryDirectory directory;
    testing::CoutCapture output;
    {
        testing::EnvironmentOverride no_display("DISPLAY", std::nullopt);
        set_desktop_automation(make_native_desktop_automation());
        result = capture_screen_and_save(directory.file("screen.png"));
        set_desktop_automation(nullptr);
    }
    EXPECT_EQ(result, std::make_pair(false, 1.0));
    ASSERT_EQ(output.lines().size(), 1u) << output.text();
    EXPECT_TRUE(output.lines()[0].starts_with("截屏过程中发生错误: ")) << output.lines()[0];
    EXPECT_NE(output.lines()[0].find("DISPLAY"), std::string::npos) << output.lines()[0];
    EXPECT_FALSE(fs::exists(directory.file("screen.png")));
}

}  // namespace
}  // namespace tenvik
