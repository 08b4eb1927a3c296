/*
 * Reads, compares and describes the rule by which a model's coordinates are to be understood, and
 * computes the pixel grid they refer to. coordinate_convention_from checks a settings value and
 * fills a CoordinateConvention, starting from the struct's defaults; convention_setting goes the
 * other way. kKindNames ties each kind to its settings name in both directions. model_pixel_space
 * picks between the image's own size and smart_resize_grid, which works from the factor and pixel
 * bounds of the convention.
 */
#include "screen/coordinate_convention.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/number_format.h"
#include "common/text_form.h"
#include "settings/config.h"

namespace tenvik {

namespace {

const char* const kSettingName = "api_config.coordinate_convention";

struct KindName {
    ConventionKind kind;
    const char* name;
};
// Used for parsing and for naming: a new kind needs a row here, or its name is refused and
// convention_kind_name throws. describe_convention has a switch of its own to extend.
constexpr KindName kKindNames[] = {
    {ConventionKind::relative, "relative"},
    {ConventionKind::image_pixels, "image_pixels"},
    {ConventionKind::smart_resize_pixels, "smart_resize_pixels"},
};

// Builds the error without throwing it, so that the throw stays visible at the caller.
std::runtime_error bad_member(const std::string& member, const std::string& need, const Json& value) {
    return std::runtime_error(std::string("配置文件的 ") + kSettingName + "." + member + " 必须是" + need +
                              "，当前为 " + to_text_form(value));
}

long long integer_member(const Json& object, const char* member, long long fallback, long long minimum) {
    auto found = object.find(member);
    // Only an absent member takes the fallback; a null, a text or a fraction is refused below.
    if (found == object.end()) return fallback;
    if (!found->is_number_integer() || found->get<long long>() < minimum)
        throw bad_member(member, "不小于" + std::to_string(minimum) + "的整数", *found);
    return found->get<long long>();
}

// Python's round(): halves go to the even neighbour, as the rule's reference code does.
long long rounded_to_factor(double value, long long factor) {
    double quotient = value / static_cast<double>(factor);
    double rounded = std::round(quotient);
    // std::round moves halves away from zero, so an odd result steps back to the even neighbour.
    // With factor 28, 70 is 2.5 factors, rounds to 3 and becomes 2, giving 56; 98 is 3.5, rounds
    // to 4 and stays, giving 112. The step down fits positive values, which image sides are.
    if (std::fabs(quotient - std::trunc(quotient)) == 0.5 && std::fmod(rounded, 2) != 0) rounded -= 1;
    return static_cast<long long>(rounded) * factor;
}

long long floored_to_factor(double value, long long factor) {
    return static_cast<long long>(std::floor(value / static_cast<double>(factor))) * factor;
}

long long ceiled_to_factor(double value, long long factor) {
    return static_cast<long long>(std::ceil(value / static_cast<double>(factor))) * factor;
}

}  // namespace

// Takes the scale as given; the check for a finite number above 0 is made only when settings are
// read.
CoordinateConvention relative_convention(double full_scale) {
    CoordinateConvention convention;
    convention.full_scale = full_scale;
    return convention;
}

CoordinateConvention convention_of_kind(ConventionKind kind) {
    CoordinateConvention convention;
    convention.kind = kind;
    return convention;
}

CoordinateConvention coordinate_convention_from(const Json& value) {
    if (!value.is_object()) {
        throw std::runtime_error(std::string("配置文件的 ") + kSettingName + " 必须是JSON对象，当前为 " +
                                 to_text_form(value));
    }
    CoordinateConvention convention;
    auto type = value.find("type");
    if (type != value.end()) {
        // Stays null both for an unknown name and for a value that is no string, so the two share
        // one error.
        const KindName* match = nullptr;
        if (type->is_string()) {
            for (const KindName& candidate : kKindNames) {
                if (type->get<std::string>() == candidate.name) match = &candidate;
            }
        }
        if (!match) throw bad_member("type", " relative、image_pixels 或 smart_resize_pixels", *type);
        convention.kind = match->kind;
    }
    auto full_scale = value.find("full_scale");
    if (full_scale != value.end()) {
        // The type is tested first, because get<double> on a non-number would throw an error that
        // does not name the member.
        if (!full_scale->is_number() || !std::isfinite(full_scale->get<double>()) || full_scale->get<double>() <= 0)
            throw bad_member("full_scale", "大于0的数", *full_scale);
        convention.full_scale = full_scale->get<double>();
    }
    // These members are checked whatever the type is, so a bad factor is refused even under
    // "relative".
    convention.factor = integer_member(value, "factor", convention.factor, 1);
    convention.min_pixels = integer_member(value, "min_pixels", convention.min_pixels, 1);
    // A max_pixels that is given must be at least the min_pixels just read, so min_pixels has to
    // be read first.
    convention.max_pixels = integer_member(value, "max_pixels", convention.max_pixels, convention.min_pixels);
    return convention;
}

// Reads the settings afresh on each call, so a reloaded section takes effect at the next one. A
// bad value throws here too.
CoordinateConvention active_coordinate_convention() {
    auto member = API_CONFIG.find("coordinate_convention");
    if (member == API_CONFIG.end()) return {};
    return coordinate_convention_from(*member);
}

Json convention_setting(const CoordinateConvention& convention) {
    Json value{{"type", convention_kind_name(convention.kind)}};
    if (convention.kind == ConventionKind::relative) {
        // A whole scale is stored as an integer, so 1000 is written without a decimal point.
        if (std::floor(convention.full_scale) == convention.full_scale) {
            value["full_scale"] = static_cast<long long>(convention.full_scale);
        } else {
            value["full_scale"] = convention.full_scale;
        }
    }
    if (convention.kind == ConventionKind::smart_resize_pixels) {
        value["factor"] = convention.factor;
        value["min_pixels"] = convention.min_pixels;
        value["max_pixels"] = convention.max_pixels;
    }
    return value;
}

// Compares only the parameters the kind uses: two image_pixels conventions are alike even when
// their factors differ.
bool same_convention(const CoordinateConvention& a, const CoordinateConvention& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == ConventionKind::relative) return a.full_scale == b.full_scale;
    if (a.kind == ConventionKind::image_pixels) return true;
    return a.factor == b.factor && a.min_pixels == b.min_pixels && a.max_pixels == b.max_pixels;
}

std::string convention_kind_name(ConventionKind kind) {
    for (const KindName& candidate : kKindNames) {
        if (candidate.kind == kind) return candidate.name;
    }
    throw std::logic_error("unknown coordinate convention");
}

std::string full_scale_text(const CoordinateConvention& convention) {
    double value = convention.full_scale;
    // The limit keeps the cast within the range of long long; larger and fractional values go
    // through format_real.
    if (std::floor(value) == value && value < 1e15) return std::to_string(static_cast<long long>(value));
    return format_real(value);
}

std::string describe_convention(const CoordinateConvention& convention) {
    switch (convention.kind) {
        case ConventionKind::relative:
            return "relative：相对坐标，0 到 " + full_scale_text(convention) + " 跨满截图" +
                   (convention.is_default() ? "（默认）" : "");
        case ConventionKind::image_pixels: return "image_pixels：发送给模型的截图的像素坐标";
        case ConventionKind::smart_resize_pixels:
            return "smart_resize_pixels：模型缩放网格的像素坐标（factor " + std::to_string(convention.factor) +
                   "，min_pixels " + std::to_string(convention.min_pixels) + "，max_pixels " +
                   std::to_string(convention.max_pixels) + "）";
    }
    throw std::logic_error("unknown coordinate convention");
}

PixelSize smart_resize_grid(PixelSize image, const CoordinateConvention& convention) {
    const long long factor = convention.factor;
    const double height = image.height;
    const double width = image.width;
    // Each side is rounded on its own, but never below one factor. With the default parameters,
    // 1920x1080 becomes 69 by 39 factors, that is 1932x1092, which lies inside the bounds and is
    // returned as it is.
    long long grid_height = std::max(factor, rounded_to_factor(height, factor));
    long long grid_width = std::max(factor, rounded_to_factor(width, factor));
    if (grid_height * grid_width > convention.max_pixels) {
        // Scales from the image's own size, not from the rounded grid, and rounds down to get
        // under the bound. With max_pixels 1000000, 1920x1080 gives beta 1.44, sides of about
        // 1333.3 and 750, and a grid of 1316x728. The max with factor keeps a very thin image from
        // getting a side of 0.
        double beta = std::sqrt(height * width / static_cast<double>(convention.max_pixels));
        grid_height = std::max(factor, floored_to_factor(height / beta, factor));
        grid_width = std::max(factor, floored_to_factor(width / beta, factor));
    } else if (grid_height * grid_width < convention.min_pixels) {
        // Rounds up so that the product reaches the minimum: 28x28 under the default 3136 gives
        // beta 2 and 56x56. A positive side rounds up to at least one factor, so no max is needed.
        double beta = std::sqrt(static_cast<double>(convention.min_pixels) / (height * width));
        grid_height = ceiled_to_factor(height * beta, factor);
        grid_width = ceiled_to_factor(width * beta, factor);
    }
    // Width comes first in PixelSize, although the height is computed first above.
    return {static_cast<int>(grid_width), static_cast<int>(grid_height)};
}

// Relative conventions get the image's size as well, so callers need no case of their own for
// them.
PixelSize model_pixel_space(PixelSize image, const CoordinateConvention& convention) {
    if (convention.kind == ConventionKind::smart_resize_pixels) return smart_resize_grid(image, convention);
    return image;
}

}  // namespace tenvik
