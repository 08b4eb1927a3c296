/*
 * Takes a point given by a model to screen pixels, and a screen point back to screenshot pixels.
 * map_model_point clamps the inputs, applies the convention, then leaves the screenshot by
 * per-axis ratio or by the scale; map_coordinates follows the same path without a screen size, so
 * it ends in the scale branch. Both directions ask ratios_differ, so one geometry gets the same
 * branch each way.
 */
#include "screen/coordinate_mapping.h"

#include <cmath>
#include <stdexcept>

#include "common/text_form.h"

namespace tenvik {

namespace {

constexpr double kInputLimit = 100000;
constexpr double kOutputLimit = 100000;

double limited_input(const Json& value) {
    // NaN stands in for anything that is not a number, so strings, null and a real NaN all fail at
    // the one check below.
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

bool has_area(const std::optional<PixelSize>& size) { return size && size->width != 0 && size->height != 0; }

// True when the screenshot's sides were shrunk by different factors, which
// happens when a shrunk side was rounded to whole pixels. Where they agree
// the scale is exact, and the results stay what they have always been.
bool ratios_differ(const ScreenshotGeometry& geometry) {
    if (!has_area(geometry.screenshot) || !has_area(geometry.screen)) return false;
    // Cross-multiplied in 64 bits, which avoids both rounding and int overflow. A 1920 x 1080
    // screen shrunk to 1000 x 563 gives 1920 * 563 = 1080960 against 1080 * 1000 = 1080000, so the
    // ratios differ.
    return static_cast<long long>(geometry.screen->width) * geometry.screenshot->height !=
           static_cast<long long>(geometry.screen->height) * geometry.screenshot->width;
}

}  // namespace

std::pair<Json, Json> map_model_point(const Json& x, const Json& y, const CoordinateConvention& convention,
                                      const ScreenshotGeometry& geometry) {
    double x_abs = limited_input(x);
    double y_abs = limited_input(y);
    if (has_area(geometry.screenshot)) {
        const PixelSize& shot = *geometry.screenshot;
        if (convention.kind == ConventionKind::relative) {
            // With a full scale of 1000, x = 500 on a screenshot 1920 wide becomes 960.
            x_abs = x_abs / convention.full_scale * shot.width;
            y_abs = y_abs / convention.full_scale * shot.height;
        } else {
            PixelSize space = model_pixel_space(shot, convention);
            if (space != shot) {
                x_abs = x_abs / space.width * shot.width;
                y_abs = y_abs / space.height * shot.height;
            }
        }
    }
    // Checked for both branches below, even though the ratio branch does not use the scale.
    if (geometry.scale == 0) throw std::domain_error("缩放比例为0，无法映射坐标");
    if (ratios_differ(geometry)) {
        // For 1000 x 563 from 1920 x 1080, y = 563 lands on 1080; dividing by 1000 / 1920 would
        // give 1080.96.
        return {limited_output(x_abs * geometry.screen->width / geometry.screenshot->width),
                limited_output(y_abs * geometry.screen->height / geometry.screenshot->height)};
    }
    return {limited_output(x_abs / geometry.scale), limited_output(y_abs / geometry.scale)};
}

std::pair<Json, Json> map_coordinates(const Json& x, const Json& y, double scale, std::optional<int> img_width,
                                      std::optional<int> img_height) {
    ScreenshotGeometry geometry{scale, std::nullopt, std::nullopt};
    if (img_width && img_height) geometry.screenshot = PixelSize{*img_width, *img_height};
    return map_model_point(x, y, CoordinateConvention{}, geometry);
}

std::pair<long long, long long> screen_to_screenshot_pixels(double x, double y, const ScreenshotGeometry& geometry) {
    if (ratios_differ(geometry)) {
        return {static_cast<long long>(x * geometry.screenshot->width / geometry.screen->width),
                static_cast<long long>(y * geometry.screenshot->height / geometry.screen->height)};
    }
    return {static_cast<long long>(x * geometry.scale), static_cast<long long>(y * geometry.scale)};
}

}  // namespace tenvik
