// The executor's own time for one point action (mapping, reading the
// screenshot's size, messages, the facility calls) beyond its fixed waits and
// pointer durations: waits are only recorded and moves take 0 s. Runs with
// the recording facility and, when DISPLAY is set, with the real X11 one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "agent/action_executor.h"
#include "common/sleeper.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/recording_automation.h"
#include "support/recording_sleeper.h"
#include "support/scoped_directory.h"

namespace {

void measure(const char* facility_name, int rounds) {
    using namespace tenvik;
    std::vector<double> milliseconds;
    {
        testing::CoutCapture quiet;
        for (int round = 0; round < rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            move_mouse_to_coordinates(Json::array({500, 500}), "click", "", 0.0, 0.6666666666666666);
            milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    double sum = 0;
    for (double value : milliseconds) sum += value;
    std::printf("%-10s rounds %d  mean %.3f ms  median %.3f ms  p95 %.3f ms  max %.3f ms\n", facility_name, rounds,
                sum / rounds, milliseconds[rounds / 2], milliseconds[rounds * 95 / 100], milliseconds.back());
}

}  // namespace

int main() {
    using namespace tenvik;
    testing::TemporaryDirectory directory;
    std::string screenshot = directory.file("screen.png");
    cv::imwrite(screenshot, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(40, 80, 120)), {cv::IMWRITE_PNG_COMPRESSION, 1});
    SCREENSHOT_CONFIG = Json{{"input_path", screenshot}};
    auto record = std::make_shared<testing::OperationRecord>();
    set_sleeper(std::make_shared<testing::RecordingSleeper>(record));

    std::printf("point action overhead (click, 1280x720 screenshot, waits recorded, 0 s moves)\n");
    set_desktop_automation(std::make_shared<testing::RecordingAutomation>(record));
    measure("recording", 200);
    if (std::getenv("DISPLAY")) {
        set_desktop_automation(make_native_desktop_automation());
        measure("x11", 200);
    }
    return 0;
}
