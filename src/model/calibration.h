#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "screen/coordinate_convention.h"

namespace tenvik {

struct CalibrationTarget {
    std::string name;  // what the model is asked to point at
    double x = 0;      // its centre in pixels of the calibration image
    double y = 0;
};

// A synthetic screen of distinct shapes at known places, the size of a
// default screenshot (1280x720).
struct CalibrationScreen {
    cv::Mat image;
    std::vector<CalibrationTarget> targets;
    double tolerance = 0;  // how far from a centre a point still lies on its target
};

CalibrationScreen make_calibration_screen();

// A model's answer: the point it gave, nullopt when it gave none.
using CalibrationAnswer = std::optional<std::pair<double, double>>;

// How one convention reads the answers.
struct ConventionFit {
    CoordinateConvention convention;
    std::vector<std::optional<double>> distances;  // per target, in image pixels; nullopt without an answer
    double worst = 0;
    bool fits = false;  // every answer lands on its target
};

// The candidate conventions (the configured one, relative on 1000, 999, 100
// and 1, image pixels, and the resize grid with the configured or default
// parameters), each with how far its reading of the answers lands from the
// targets; best first (fitting ones by their worst distance).
std::vector<ConventionFit> fit_conventions(const CalibrationScreen& screen, const std::vector<CalibrationAnswer>& answers,
                                           const CoordinateConvention& configured);

// The point a reply gives: its "coordinates" as [x, y], or the centre of
// [x1, y1, x2, y2]; nullopt when it has none.
CalibrationAnswer answer_point(const std::string& reply_text);

}  // namespace tenvik
