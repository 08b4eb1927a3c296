#include "screen/target_marking.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <vector>

#include "common/log_print.h"
#include "common/paths.h"
#include "screen/frame_cache.h"
#include "screen/image_codec.h"
#include "screen/screen_paths.h"

namespace tenvik {

namespace {

// A point value as an integer, a real truncated toward zero; a text must be a
// whole decimal number. Anything else cannot be marked.
long long to_integer(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<long long>::max()))
            throw std::out_of_range("坐标值无法转换为整数");
        return static_cast<long long>(number);
    }
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        auto first = text.find_first_not_of(" \t\n\r\f\v");
        auto last = text.find_last_not_of(" \t\n\r\f\v");
        if (first == std::string::npos) throw std::invalid_argument("坐标值为空");
        const char* begin = text.data() + first + (text[first] == '+' ? 1 : 0);
        const char* end = text.data() + last + 1;
        long long result = 0;
        auto [stop, error] = std::from_chars(begin, end, result);
        if (error != std::errc() || stop != end) throw std::invalid_argument("坐标值无法转换为整数");
        return result;
    }
    throw std::invalid_argument("坐标值无法转换为整数");
}

// The points held by coordinates: a list of points (each a list of exactly
// two values; other elements skipped) or a single point of two values.
std::vector<std::pair<long long, long long>> points_of(const Json& coordinates) {
    if (!coordinates.is_array() || coordinates.empty()) throw std::invalid_argument("没有坐标");
    std::vector<std::pair<long long, long long>> points;
    if (coordinates[0].is_array()) {
        for (const auto& element : coordinates)
            if (element.is_array() && element.size() == 2)
                points.emplace_back(to_integer(element[0]), to_integer(element[1]));
    } else if (coordinates.size() == 2) {
        points.emplace_back(to_integer(coordinates[0]), to_integer(coordinates[1]));
    }
    return points;
}

// Draws on a copy of the screenshot and writes it; false when nothing is
// inside it or the copy cannot be written.
bool draw_and_write(const cv::Mat& screenshot, const std::vector<cv::Point>& inside, const std::string& output,
                    int point_radius, BgrColor point_color, int thickness) {
    if (inside.empty()) return false;
    cv::Mat image = screenshot.clone();
    const cv::Scalar label_color(0, 0, 255);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const cv::Point& point = inside[i];
        cv::circle(image, point, point_radius, cv::Scalar(point_color.blue, point_color.green, point_color.red),
                   thickness);
        std::string label = "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
        if (inside.size() > 1) label = "P" + std::to_string(i + 1) + " " + label;
        cv::Point corner(point.x - 30 + 40 * static_cast<int>(i), point.y - 20);
        cv::putText(image, label, corner, cv::FONT_HERSHEY_SIMPLEX, 1, label_color, 2);
    }
    create_parent_directory(output);
    return write_image(output, image, {kPngCompressionParameter, 1});
}

// Reads the screenshot (kept or decoded) and picks the points inside it;
// nullopt when it cannot be read.
std::optional<std::pair<cv::Mat, std::vector<cv::Point>>> screenshot_and_points(const Json& coordinates,
                                                                                const std::string& input) {
    if (!path_exists(input)) return std::nullopt;
    cv::Mat image = read_image(input);
    if (image.empty()) return std::nullopt;
    std::vector<cv::Point> inside;
    for (auto [x, y] : points_of(coordinates))
        if (x >= 0 && x < image.cols && y >= 0 && y < image.rows)
            inside.emplace_back(static_cast<int>(x), static_cast<int>(y));
    return std::make_pair(image, inside);
}

}  // namespace

std::function<bool()> prepare_marking(const Json& coordinates, const std::optional<std::string>& input_path,
                                      const std::optional<std::string>& output_path, int point_radius,
                                      BgrColor point_color, int thickness) {
    std::string input = resolve_screen_path(input_path, "screen.png");
    std::string output = resolve_screen_path(output_path, "screen_label.png");
    // Marking only leaves a picture behind for people; its failure must not end a step.
    auto nothing_marked = [] { return false; };
    try {
        auto read = screenshot_and_points(coordinates, input);
        if (!read) return nothing_marked;
        return [screenshot = std::move(read->first), inside = std::move(read->second), output, point_radius,
                point_color, thickness] {
            try {
                return draw_and_write(screenshot, inside, output, point_radius, point_color, thickness);
            } catch (const std::runtime_error& e) {
                // A copy that cannot be written is told, with the file and the reason.
                log_print("标记图片保存失败:", e.what());
                return false;
            } catch (...) {
                return false;
            }
        };
    } catch (...) {
        return nothing_marked;
    }
}

bool mark_coordinate_on_image(const Json& coordinates, const std::optional<std::string>& input_path,
                              const std::optional<std::string>& output_path, int point_radius, BgrColor point_color,
                              int thickness) {
    return prepare_marking(coordinates, input_path, output_path, point_radius, point_color, thickness)();
}

}  // namespace tenvik
