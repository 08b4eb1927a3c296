/*
 * Takes a screenshot, crops it to the chosen monitor, shrinks it when optimising and writes it to
 * a file. The path and its directory are settled before the try block, so a directory error
 * reaches the caller, while later standard exceptions become a logged message and a false result.
 * Without optimising, the image keeps its size and progress is printed.
 */
#include "screen/screen_capture.h"

#include <filesystem>
#include <stdexcept>

#include "common/local_time.h"
#include "common/log_print.h"
#include "common/paths.h"
#include "platform/desktop_automation.h"
#include "screen/capture_area.h"
#include "screen/capture_stages.h"
#include "screen/screen_paths.h"

namespace tenvik {

std::pair<bool, double> capture_screen_and_save(const std::optional<std::string>& save_path, bool optimize_for_speed,
                                                int max_png, std::string* failure, CaptureSizes* sizes,
                                                const Json& monitor) {
    std::string path = resolve_screen_path(save_path, "screen.png");
    std::string created = create_parent_directory(path);
    if (!created.empty() && !optimize_for_speed) log_print("创建文件夹:", created);

    double scale = 1.0;
    // Holds scale by reference, so a write that fails after shrinking returns the shrunk scale,
    // not 1.0.
    auto failed = [&](const std::string& message) {
        log_print(message);
        if (failure) *failure = message;
        return std::make_pair(false, scale);
    };
    try {
        double start_time = 0;
        if (!optimize_for_speed) {
            log_print("正在执行截屏...");
            start_time = monotonic_seconds();
        }
        DesktopAutomation& desktop = desktop_automation();
        std::optional<ScreenRect> area = capture_area(monitor, desktop);
        RgbImage screenshot = desktop.screenshot();
        if (area) screenshot = crop_to_area(screenshot, *area);
        cv::Mat image = screenshot_to_bgr(screenshot);
        // Taken before shrinking changes image: with max_png 1280, a 2560 x 1440 capture is
        // recorded as that screen size beside a 1280 x 720 screenshot, scale 0.5.
        PixelSize screen_size{image.cols, image.rows};
        if (optimize_for_speed) scale = shrink_to_longest_edge(image, max_png);
        bool success = write_screenshot(path, image, optimize_for_speed);
        if (!success) return failed("保存图像失败");
        // Filled only after the write succeeded; a failed write leaves the caller's value as it
        // was.
        if (sizes) *sizes = {screen_size, {image.cols, image.rows}, area};
        if (!optimize_for_speed) {
            double file_size = static_cast<double>(std::filesystem::file_size(native_path(path))) / 1024;
            log_print("截屏成功！");
            log_print("保存路径:", absolute_path(path));
            log_print("图像尺寸:", image.cols, "x", image.rows, "像素");
            log_print("文件大小:", format_fixed2(file_size), "KB");
            log_print("处理耗时:", format_fixed2(monotonic_seconds() - start_time), "秒");
        }
        return {true, scale};
    } catch (const std::exception& e) {
        return failed("截屏过程中发生错误: " + std::string(e.what()));
    }
}

}  // namespace tenvik
