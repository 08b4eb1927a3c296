// The per-step screenshot pipeline, stage by stage, on virtual screens of
// 1920x1080 and 2880x1800 showing a desktop-like picture: screenshot,
// RGB->BGR, shrink, PNG write (level 1), read back, PNG encode in memory,
// base64. Prints the median of each stage and of the whole over N runs, and
// the same pipeline in Python (PIL + OpenCV) on the same screen for a ratio.
//
// Usage: bench_capture_pipeline [runs]   (default 20)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/json.h"
#include "platform/desktop_automation.h"
#include "support/scoped_directory.h"
#include "support/screen_content.h"
#include "support/virtual_display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxPng = 1280;

const std::vector<std::string> kStages = {"screenshot", "rgb_to_bgr", "shrink",  "png_write",
                                          "read_back",  "png_encode", "base64", "total"};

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

// One step's pipeline; every stage is timed on its own.
void run_pipeline_once(const std::string& path, Timings& timings, std::size_t& encoded_size) {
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
    timed("rgb_to_bgr", [&] {
        cv::Mat rgb(screenshot.height, screenshot.width, CV_8UC3, screenshot.pixels.data());
        cv::cvtColor(rgb, image, cv::COLOR_RGB2BGR);
    });
    timed("shrink", [&] {
        int max_edge = std::max(image.rows, image.cols);
        if (max_edge > kMaxPng) {
            double scale = static_cast<double>(kMaxPng) / max_edge;
            cv::Mat shrunk;
            cv::resize(image, shrunk, cv::Size(), scale, scale);
            image = shrunk;
        }
    });
    timed("png_write", [&] {
        if (!cv::imwrite(path, image, {cv::IMWRITE_PNG_COMPRESSION, 1})) throw std::runtime_error("write failed");
    });
    cv::Mat read_back;
    timed("read_back", [&] { read_back = cv::imread(path); });
    std::vector<unsigned char> png;
    timed("png_encode", [&] { cv::imencode(".png", read_back, png); });
    std::string encoded;
    timed("base64", [&] {
        encoded = tenvik::base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    });
    timings["total"].push_back(total);
    encoded_size = encoded.size();
}

// Runs the Python pipeline on the current display and adds its times; false when it cannot run.
bool run_python(int runs, const std::filesystem::path& scratch, Timings& timings) {
    const std::string script = std::string(TENVIK_BENCH_DIR) + "/capture_pipeline.py";
    const std::string result_file = (scratch / "python.json").string();
    const std::string command = "/usr/bin/python3 '" + script + "' " + std::to_string(runs) + " '" +
                                (scratch / "python.png").string() + "' '" + result_file + "' > /dev/null";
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
    const std::string path = scratch.file("screen.png");

    // The two sides take turns, so that a change in the machine's load hits both alike.
    constexpr int kRounds = 4;
    Timings timings;
    Timings python;
    bool python_ran = true;
    std::size_t encoded_size = 0;
    Timings warm_up;
    run_pipeline_once(path, warm_up, encoded_size);
    for (int round = 0; round < kRounds; ++round) {
        int runs_this_round = runs / kRounds + (round < runs % kRounds ? 1 : 0);
        for (int i = 0; i < runs_this_round; ++i) run_pipeline_once(path, timings, encoded_size);
        if (python_ran && runs_this_round > 0) python_ran = run_python(runs_this_round, scratch.path(), python);
    }
    tenvik::set_desktop_automation(nullptr);

    std::printf("\n%dx%d, %d runs: file %.0f KB, base64 %.0f KB\n", width, height, runs,
                static_cast<double>(std::filesystem::file_size(path)) / 1024, encoded_size / 1024.0);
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
    return 0;
}
