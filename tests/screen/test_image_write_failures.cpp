// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "screen/target_marking.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

// A marked copy that cannot be written is false, and told with the file and
// the system's reason in Chinese (no English line from an image library).
// /dev/full answers every write with "no space left", as a full disk does.
TEST(ImageWriteFailures, AMarkedCopyThatCannotBeWrittenIsToldWithItsFileAndReason) {
    testing::TemporaryDirectory directory;
    const std::string input = directory.file("screen.png");
    cv::imwrite(input, cv::Mat(72, 128, CV_8UC3, cv::Scalar(0, 0, 0)));
    std::ofstream(directory.file("blocker")) << "a file where a directory belongs";
    std::filesystem::create_symlink("/dev/full", directory.file("full.png"));
    struct Case {
        std::string output;
        std::string reason;
    };
    const Case cases[] = {
        {directory.file("blocker/screen_label1.png"), "路径中有一段不是文件夹"},
        {directory.file("full.png"), "磁盘空间不足"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        testing::CoutCapture output;
        EXPECT_FALSE(mark_coordinate_on_image(Json::array({64, 36}), input, c.output));
        EXPECT_EQ(output.lines(),
                  std::vector<std::string>{"标记图片保存失败: 无法写入文件 " + c.output + ": " + c.reason});
    }
}

}  // namespace
}  // namespace tenvik
