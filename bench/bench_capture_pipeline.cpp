// The image work of one step, stage by stage, on virtual screens of 1920x1080
// and 2880x1800 showing a desktop-like picture, done by the product's own
// functions in the order a step calls them: screenshot, RGB->BGR, shrink,
// PNG write (the capture), read back, PNG encode in memory and base64 (the
// model query), the executor's size read, and the marked copy (its start,
// which first waits for the previous step's copy; the copy itself is drawn
// and written on the second thread while the next step goes on). Prints the
// median of each stage and of the whole over N runs, and the same pipeline
// in Python (PIL + OpenCV, every read decoding the file, all on one thread)
// on the same screen for a ratio; then the process's peak resident memory.
//
// Usage: bench_capture_pipeline [runs]   (default 20)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/json.h"
#include "model/model_query.h"
#include "platform/desktop_automation.h"
#include "screen/capture_stages.h"
#include "screen/frame_cache.h"
#include "screen/marked_copy_writer.h"
#include "support/scoped_directory.h"
#include "support/screen_content.h"
#include "support/virtual_display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxPng = 1280;

const std::vector<std::string> kStages = {"screenshot", "rgb_to_bgr", "shrink",    "png_write",   "read_back",
                                          "png_encode", "base64",     "size_read", "marked_copy", "total"};

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Stage name -> the time of each run in milliseconds.
using Timings = std::map<std::string, std::vector<double>>;

// The steps of one run, sharing one writer of marked copies as a run does.
class Steps {
public:
    explicit Steps(const std::filesystem::path& scratch)
        : path_((scratch / "screen.png").string()), labels_(scratch / "labels") {}

    // One step's image work; every stage is timed on its own.
    void run_once(Timings& timings) {
        double total = 0;
        auto timed = [&](const std::string& stage, auto&& work) {
            Clock::time_point start = Clock::now();
            work();
            double elapsed = milliseconds_since(start);
            timings[stage].push_back(elapsed);
            total += elapsed;
        };

        tenvik::RgbImage screenshot;
        cv::Mat image;
        timed("screenshot", [&] { screenshot = tenvik::desktop_automation().screenshot(); });
        timed("rgb_to_bgr", [&] { image = tenvik::screenshot_to_bgr(screenshot); });
        timed("shrink", [&] { tenvik::shrink_to_longest_edge(image, kMaxPng); });
        timed("png_write", [&] {
            if (!tenvik::write_screenshot(path_, image, true)) throw std::runtime_error("write failed");
        });
        cv::Mat read_back;
        timed("read_back", [&] { read_back = tenvik::read_image(path_); });
        std::vector<unsigned char> png;
        timed("png_encode", [&] { png = tenvik::encode_png_for_upload(read_back); });
        timed("base64", [&] {
            encoded_size_ =
                tenvik::base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())).size();
        });
        std::optional<cv::Size> size;
        timed("size_read", [&] { size = tenvik::image_size(path_); });
        if (!size) throw std::runtime_error("size read failed");
        const tenvik::Json point = tenvik::Json::array({size->width / 2, size->height / 2});
        std::string label = (labels_ / ("screen_label" + std::to_string(++step_) + ".png")).string();
        timed("marked_copy", [&] { marked_copies_.start(point, path_, label); });
        timings["total"].push_back(total);
    }

    // The run ends: the last copy is written.
    void finish() { marked_copies_.wait(); }

    const std::string& path() const { return path_; }
    std::size_t encoded_size() const { return encoded_size_; }

private:
    std::string path_;
    std::filesystem::path labels_;
    tenvik::MarkedCopyWriter marked_copies_;
    int step_ = 0;
    std::size_t encoded_size_ = 0;
};

// Runs the Python pipeline on the current display and adds its times; false when it cannot run.
bool run_python(int runs, const std::filesystem::path& scratch, Timings& timings) {
    const std::string script = std::string(TENVIK_BENCH_DIR) + "/capture_pipeline.py";
    const std::string result_file = (scratch / "python.json").string();
    const std::string command = "/usr/bin/python3 '" + script + "' " + std::to_string(runs) + " '" +
                                (scratch / "python").string() + "' '" + result_file + "' > /dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream file(result_file);
    const tenvik::Json parsed = tenvik::Json::parse(file);
    for (const auto& [stage, values] : parsed.items()) {
        for (const tenvik::Json& value : values) timings[stage].push_back(value.get<double>());
    }
    return true;
}

void bench_screen(int width, int height, int runs) {
    tenvik::testing::VirtualDisplay display(width, height);
    tenvik::testing::paint_desktop_scene();
    tenvik::set_desktop_automation(tenvik::make_native_desktop_automation());
    tenvik::testing::TemporaryDirectory scratch;
    std::filesystem::create_directories(scratch.path() / "python");

    // The two sides take turns, so that a change in the machine's load hits both alike.
    constexpr int kRounds = 4;
    Timings timings;
    Timings python;
    bool python_ran = true;
    Steps steps(scratch.path());
    Timings warm_up;
    steps.run_once(warm_up);
    for (int round = 0; round < kRounds; ++round) {
        int runs_this_round = runs / kRounds + (round < runs % kRounds ? 1 : 0);
        for (int i = 0; i < runs_this_round; ++i) steps.run_once(timings);
        // The copy under way is the C++ side's work, not Python's.
        steps.finish();
        if (python_ran && runs_this_round > 0) python_ran = run_python(runs_this_round, scratch.path(), python);
    }
    tenvik::set_desktop_automation(nullptr);

    std::printf("\n%dx%d, %d runs: file %.0f KB, base64 %.0f KB\n", width, height, runs,
                static_cast<double>(std::filesystem::file_size(steps.path())) / 1024, steps.encoded_size() / 1024.0);
    std::printf("  %-12s %10s %10s %8s\n", "stage", "C++ ms", "Python ms", "ratio");
    for (const std::string& stage : kStages) {
        double ours = median(timings[stage]);
        if (python_ran && python.count(stage)) {
            double theirs = median(python[stage]);
            std::printf("  %-12s %10.2f %10.2f %8.2f\n", stage.c_str(), ours, theirs, ours / theirs);
        } else {
            std::printf("  %-12s %10.2f %10s %8s\n", stage.c_str(), ours, "-", "-");
        }
    }
    if (!python_ran) std::printf("  (Python pipeline not run: /usr/bin/python3 with PIL and OpenCV needed)\n");
}

double peak_resident_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    try {
        bench_screen(1920, 1080, runs);
        bench_screen(2880, 1800, runs);
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
    std::printf("\npeak resident memory: %.1f MB\n", peak_resident_megabytes());
    return 0;
}
