/*
 * Finds out which coordinate convention a model answers in, by means of a drawn picture whose
 * shapes sit at known pixels. The picture comes with its targets, each reply text is reduced to a
 * point or to nothing, and every candidate convention then maps those points back onto the picture
 * and is ranked by its distances from the targets. Answers are paired with targets by index, so
 * they must be kept in target order, with an empty entry for a reply that gave no point.
 */
#include "model/calibration.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "model/reply_parser.h"
#include "screen/coordinate_mapping.h"

namespace tenvik {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTargetRadius = 26;

// The configured convention goes first and later duplicates are dropped, so it keeps its leading
// place, which decides ties in the ranking. A configured smart-resize convention also serves as
// the grid entry, in place of the default one of that kind.
std::vector<CoordinateConvention> candidates(const CoordinateConvention& configured) {
    CoordinateConvention grid = configured.kind == ConventionKind::smart_resize_pixels
                                    ? configured
                                    : convention_of_kind(ConventionKind::smart_resize_pixels);
    std::vector<CoordinateConvention> all{configured,
                                          relative_convention(1000),
                                          relative_convention(999),
                                          relative_convention(100),
                                          relative_convention(1),
                                          convention_of_kind(ConventionKind::image_pixels),
                                          grid};
    std::vector<CoordinateConvention> distinct;
    for (const CoordinateConvention& convention : all) {
        bool known = std::any_of(distinct.begin(), distinct.end(),
                                 [&](const CoordinateConvention& seen) { return same_convention(seen, convention); });
        if (!known) distinct.push_back(convention);
    }
    return distinct;
}

// A missing, non-numeric or non-finite entry gives nullopt, so no NaN or infinity reaches the
// distances and their sorting.
std::optional<double> number_at(const Json& list, std::size_t index) {
    if (index >= list.size() || !list[index].is_number()) return std::nullopt;
    double value = list[index].get<double>();
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

}  // namespace

CalibrationScreen make_calibration_screen() {
    CalibrationScreen screen;
    screen.image = cv::Mat(kHeight, kWidth, CV_8UC3, cv::Scalar(236, 236, 236));
    // The tolerance equals the half-width of the shapes: it covers the whole circle, but not the
    // square's corners, which lie about 37 pixels from its centre.
    screen.tolerance = kTargetRadius;
    // Away from the corners, the centre and each other, so that the
    // conventions read the answers far apart.
    screen.targets = {{"红色圆形", 214, 163}, {"蓝色正方形", 1071, 131}, {"绿色三角形", 347, 571}, {"黑色十字", 1003, 589}};
    const CalibrationTarget& circle = screen.targets[0];
    // OpenCV colours are in blue, green, red order, so this is the red that the target's name
    // promises.
    cv::circle(screen.image, cv::Point(circle.x, circle.y), kTargetRadius, cv::Scalar(40, 40, 220), cv::FILLED);
    const CalibrationTarget& square = screen.targets[1];
    cv::rectangle(screen.image, cv::Point(square.x - kTargetRadius, square.y - kTargetRadius),
                  cv::Point(square.x + kTargetRadius, square.y + kTargetRadius), cv::Scalar(200, 90, 30), cv::FILLED);
    const CalibrationTarget& triangle = screen.targets[2];
    // The target is the middle of the triangle's height; its centroid lies about 9 pixels lower,
    // still well within the tolerance.
    std::vector<cv::Point> corners{cv::Point(triangle.x, triangle.y - kTargetRadius),
                                   cv::Point(triangle.x - kTargetRadius, triangle.y + kTargetRadius),
                                   cv::Point(triangle.x + kTargetRadius, triangle.y + kTargetRadius)};
    cv::fillConvexPoly(screen.image, corners, cv::Scalar(60, 170, 40));
    const CalibrationTarget& cross = screen.targets[3];
    cv::line(screen.image, cv::Point(cross.x - kTargetRadius, cross.y), cv::Point(cross.x + kTargetRadius, cross.y),
             cv::Scalar(20, 20, 20), 9);
    cv::line(screen.image, cv::Point(cross.x, cross.y - kTargetRadius), cv::Point(cross.x, cross.y + kTargetRadius),
             cv::Scalar(20, 20, 20), 9);
    return screen;
}

std::vector<ConventionFit> fit_conventions(const CalibrationScreen& screen, const std::vector<CalibrationAnswer>& answers,
                                           const CoordinateConvention& configured) {
    ScreenshotGeometry geometry{1.0, PixelSize{screen.image.cols, screen.image.rows}, std::nullopt};
    std::vector<ConventionFit> fits;
    for (const CoordinateConvention& convention : candidates(configured)) {
        ConventionFit fit{convention, {}, 0, true};
        for (std::size_t i = 0; i < screen.targets.size(); ++i) {
            // A short answer list counts as unanswered targets. A gap rules out a fit but leaves
            // the worst distance alone, and since it affects every candidate alike, the ranking
            // still rests on the answers that did arrive.
            const CalibrationAnswer answer = i < answers.size() ? answers[i] : std::nullopt;
            if (!answer) {
                fit.distances.push_back(std::nullopt);
                fit.fits = false;
                continue;
            }
            auto [x, y] = map_model_point(answer->first, answer->second, convention, geometry);
            // For the circle at (214, 163), an answer mapped to (220, 171) is off by 6 and 8, a
            // distance of 10, which is within 26.
            double distance = std::hypot(x.get<double>() - screen.targets[i].x, y.get<double>() - screen.targets[i].y);
            fit.distances.push_back(distance);
            fit.worst = std::max(fit.worst, distance);
            if (distance > screen.tolerance) fit.fits = false;
        }
        fits.push_back(fit);
    }
    // Fitting conventions come first, then the smaller worst distance. Stability matters: equal
    // candidates keep their order, so the configured one wins a tie.
    std::stable_sort(fits.begin(), fits.end(), [](const ConventionFit& a, const ConventionFit& b) {
        if (a.fits != b.fits) return a.fits;
        return a.worst < b.worst;
    });
    return fits;
}

// Text that fails to parse, is not an object or has no usable coordinates array gives nullopt, not
// an exception, so one bad reply costs only its own target.
CalibrationAnswer answer_point(const std::string& reply_text) {
    std::optional<Json> decoded;
    try {
        decoded = parse_json(reply_text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!decoded || !decoded->is_object()) return std::nullopt;
    auto coordinates = decoded->find("coordinates");
    if (coordinates == decoded->end() || !coordinates->is_array()) return std::nullopt;
    const Json& list = *coordinates;
    // A point in a list of its own, [[x, y]], is the point.
    if (list.size() == 1 && list[0].is_array()) return answer_point(Json{{"coordinates", list[0]}}.dump());
    auto x = number_at(list, 0);
    auto y = number_at(list, 1);
    if (!x || !y) return std::nullopt;
    // Four numbers are read as opposite corners of a box and give its centre: [190, 140, 238, 186]
    // becomes (214, 163). If the third or fourth is unusable, the first two stand as the point.
    if (list.size() >= 4) {
        auto x2 = number_at(list, 2);
        auto y2 = number_at(list, 3);
        if (x2 && y2) return std::pair{(*x + *x2) / 2, (*y + *y2) / 2};
    }
    return std::pair{*x, *y};
}

}  // namespace tenvik
