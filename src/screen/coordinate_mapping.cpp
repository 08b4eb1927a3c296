#include "screen/coordinate_mapping.h"

#include <cmath>
#include <stdexcept>

#include "common/text_form.h"

namespace tenvik {

namespace {

constexpr double kInputLimit = 100000;
constexpr double kOutputLimit = 100000;

double limited_input(const Json& value) {
    double number = value.is_number() ? value.get<double>() : std::nan("");
    // NaN (which a reply may carry) is no position either.
    if (std::isnan(number)) throw std::invalid_argument("坐标值不是数字: " + to_text_form(value));
    if (number < -kInputLimit) return -kInputLimit;
    if (number > kInputLimit) return kInputLimit;
    return number;
}

Json limited_output(double value) {
    if (value <= 0) return 0;
    if (value >= kOutputLimit) return static_cast<long long>(kOutputLimit);
    return value;
}

}  // namespace

std::pair<Json, Json> map_coordinates(const Json& x, const Json& y, double scale, std::optional<int> img_width,
                                      std::optional<int> img_height) {
    double x_abs = limited_input(x);
    double y_abs = limited_input(y);
    if (img_width && img_height && *img_width != 0 && *img_height != 0) {
        x_abs = x_abs / 1000 * *img_width;
        y_abs = y_abs / 1000 * *img_height;
    }
    if (scale == 0) throw std::domain_error("缩放比例为0，无法映射坐标");
    return {limited_output(x_abs / scale), limited_output(y_abs / scale)};
}

}  // namespace tenvik
