// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <string_view>

#include "common/base64.h"
#include "model/model_query.h"
#include "platform/desktop_automation.h"
#include "screen/cv_shot_doubao.h"
#include "screen/frame_cache.h"
#include "screen/marked_copy_writer.h"
#include "support/file_times.h"
#include "support/output_capture.h"
#include "support/recording_automation.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// A fixed, desktop-like RGB screen: windows, text and some noise.
RgbImage fixed_screen(int width, int height) {
    cv::Mat rgb(height, width, CV_8UC3, cv::Scalar(48, 96, 160));
    // The seed is fixed, so each run draws the same windows and noise and a failure can be
    // repeated.
    cv::RNG random(13);
    for (int window = 0; window < 12; ++window) {
        // The top-left corner is always inside the screen, but a window may reach past the right
        // or bottom edge: at width 1920, x stays below 1720 while the width can be up to 899.
        // Drawing clips to the image, so this needs no check.
        cv::Rect frame(random.uniform(0, width - 200), random.uniform(0, height - 150), random.uniform(200, 900),
                       random.uniform(150, 700));
        cv::rectangle(rgb, frame, cv::Scalar(random.uniform(0, 256), random.uniform(0, 256), random.uniform(0, 256)),
                      -1);
        for (int line = 0; line < 8; ++line)
            cv::putText(rgb, "Tenvik 1234 abc", frame.tl() + cv::Point(10, 30 + 25 * line), cv::FONT_HERSHEY_SIMPLEX,
                        0.6, cv::Scalar(20, 20, 20), 1, cv::LINE_AA);
    }
    cv::Mat noise(height / 4, width / 4, CV_8UC3);
    random.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    // The region shares its pixels with rgb, and the noise has the same size and type, so the copy
    // lands in the screen itself.
    noise.copyTo(rgb(cv::Rect(0, 0, width / 4, height / 4)));
    // Taking the bytes from datastart to dataend works because this matrix owns its memory and has
    // no padding between rows: exactly width * height * 3 bytes.
    return RgbImage{width, height, std::vector<unsigned char>(rgb.datastart, rgb.dataend)};
}

// The same artefacts made the straightforward way: every read decodes the file.
struct Straightforward {
    std::string data_url;
    cv::Size size;
};

Straightforward straightforward_step(const RgbImage& screen, const std::string& path, const std::string& marked,
                                     const Json& point) {
    cv::Mat bgr;
    // The matrix borrows the screen's pixels instead of copying them. The const_cast is only for
    // the constructor's signature; the conversion reads them and writes to bgr.
    cv::cvtColor(cv::Mat(screen.height, screen.width, CV_8UC3, const_cast<unsigned char*>(screen.pixels.data())), bgr,
                 cv::COLOR_RGB2BGR);
    // Brings the longer side to 1280: 1920x1080 becomes 1280x720, and 2880x1800 becomes 1280x800.
    double scale = 1280.0 / std::max(screen.width, screen.height);
    cv::Mat shrunk;
    cv::resize(bgr, shrunk, cv::Size(), scale, scale);
    // The test compares whole files, so the compression level counts as much as the pixels do.
    cv::imwrite(path, shrunk, {cv::IMWRITE_PNG_COMPRESSION, 1});
    std::vector<unsigned char> png;
    // The data URL carries a second encoding with the default settings, made from the decoded
    // file, not the bytes of the file itself.
    cv::imencode(".png", cv::imread(path), png);
    mark_coordinate_on_image(point, path, marked);
    return {"data:image/png;base64," + base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())),
            cv::imread(path, cv::IMREAD_COLOR).size()};
}

TEST(StepImagesTest, TheStepsImagesAreByteForByteThoseOfTheStraightforwardPath) {
    for (auto [width, height] : {std::pair{1920, 1080}, {2880, 1800}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        testing::TemporaryDirectory directory;
        auto file = [&](const std::string& name) { return directory.file(name); };
        RgbImage screen = fixed_screen(width, height);
        set_desktop_automation(std::make_shared<testing::RecordingAutomation>(
            std::make_shared<testing::OperationRecord>(), screen));
        const Json point = Json::array({700, 400});
        // The reference gets the same pixels but its own file names, so it neither prepares nor
        // overwrites what the product writes under imgs and labels.
        Straightforward expected = straightforward_step(screen, file("expected.png"), file("expected_label.png"), point);

        testing::CoutCapture quiet;
        ASSERT_TRUE(capture_screen_and_save(file("imgs/screen.png")).first);
        EXPECT_EQ(testing::read_file(file("imgs/screen.png")), testing::read_file(file("expected.png")));

        // From here on the product's reads can only have taken what it kept.
        testing::spoil_keeping_identity(file("imgs/screen.png"));
        EXPECT_EQ(read_local_image(file("imgs/screen.png")), expected.data_url);
        EXPECT_EQ(image_size(file("imgs/screen.png")), expected.size);
        {
            // The writer's life ends with this block, before the marked copy is read below.
            // Nothing else here waits for the copy to be written.
            MarkedCopyWriter writer;
            writer.start(point, file("imgs/screen.png"), file("labels/screen_label1.png"));
        }
        EXPECT_EQ(testing::read_file(file("labels/screen_label1.png")), testing::read_file(file("expected_label.png")));
        set_desktop_automation(nullptr);
    }
}

}  // namespace
}  // namespace tenvik
