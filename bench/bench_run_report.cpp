// What the run report costs the run's thread per step: closing a step (the
// PNG copy into the report's folder) and rewriting the page, which grows with
// every step. An 80-step run (the console entry's limit) with a 1280x720
// screenshot, once a flat one and once noise (the PNG size of a busy screen
// and beyond).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "common/json.h"
#include "report/run_report.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"

namespace {

using namespace tenvik;

void measure(const char* name, const cv::Mat& screen, int steps) {
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory inside(directory.path());
    std::string screenshot = directory.file("screen.png");
    cv::imwrite(screenshot, screen, {cv::IMWRITE_PNG_COMPRESSION, 1});
    std::string reply(400, 'x');
    std::vector<double> milliseconds;
    {
        testing::CoutCapture quiet;
        RunReport report("当前时间为:2025-03-07 09:05\n用户任务为:打开记事本", steps);
        for (int step = 0; step < steps; ++step) {
            auto start = std::chrono::steady_clock::now();
            report.begin_step(step);
            if (step > 0) {
                milliseconds.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            report.capture_done(true, screenshot);
            report.reply_received(reply);
            report.reply_decoded(Json{{"current_status", reply}, {"coordinates", Json::array({500, 500})}});
            report.action_done("鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n");
        }
        report.finish(RunEndKind::completed, "完成");
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::size_t n = milliseconds.size();
    auto page = std::filesystem::directory_iterator(directory.path() / "runs")->path() / "report.html";
    std::printf("%-6s png %7.0f KiB  per step: median %.2f ms  p95 %.2f ms  max %.2f ms  page at %d steps %.0f KiB\n",
                name, std::filesystem::file_size(screenshot) / 1024.0, milliseconds[n / 2], milliseconds[n * 95 / 100],
                milliseconds.back(), steps, std::filesystem::file_size(page) / 1024.0);
}

}  // namespace

int main() {
    {
        testing::CoutCapture quiet;
        reload_config();  // the built-in defaults: reports on
    }
    std::printf("run report cost on the run's thread per step (picture copy + page rewrite), 80 steps\n");
    measure("flat", cv::Mat(720, 1280, CV_8UC3, cv::Scalar(40, 80, 120)), 80);
    cv::Mat noise(720, 1280, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    measure("noise", noise, 80);
    return 0;
}
