#pragma once

#include <string>

#include "common/json.h"
#include "screen/pixel_size.h"

namespace tenvik {

// How a model writes the point it means, in terms of the image it was sent.
enum class ConventionKind {
    relative,             // v / full_scale of the image's width and height
    image_pixels,         // pixels of the image as sent
    smart_resize_pixels,  // pixels of the model's own resize of it
};

struct CoordinateConvention {
    ConventionKind kind = ConventionKind::relative;
    double full_scale = 1000;
    // The resize rule's patch factor and pixel bounds.
    long long factor = 28;
    long long min_pixels = 4 * 28 * 28;
    long long max_pixels = 16384 * 28 * 28;

    // Relative on 0..1000: what the agent has always asked for, with no
    // wording of its own in the request.
    bool is_default() const { return kind == ConventionKind::relative && full_scale == 1000; }
};

// The relative convention on this full scale.
CoordinateConvention relative_convention(double full_scale);
// A convention of this kind with its default parameters.
CoordinateConvention convention_of_kind(ConventionKind kind);

// The convention described by the settings value of
// api_config.coordinate_convention; absent members take their defaults.
// Throws a text naming the member when the value is not usable.
CoordinateConvention coordinate_convention_from(const Json& value);

// The convention of the active settings; the default when
// api_config.coordinate_convention is absent.
CoordinateConvention active_coordinate_convention();

// The settings value that describes the convention, with every member.
Json convention_setting(const CoordinateConvention& convention);

// True when both read a point alike.
bool same_convention(const CoordinateConvention& a, const CoordinateConvention& b);

// The setting's name for the kind: "relative", "image_pixels", "smart_resize_pixels".
std::string convention_kind_name(ConventionKind kind);

// The full scale as people write it: 1000, 1, 0.5.
std::string full_scale_text(const CoordinateConvention& convention);

// One line naming the convention and its parameters, for people.
std::string describe_convention(const CoordinateConvention& convention);

// The size of the grid an image of this size is resized to by the models'
// "smart resize" rule: each side rounded to a multiple of the factor, the
// whole then scaled into the pixel bounds.
PixelSize smart_resize_grid(PixelSize image, const CoordinateConvention& convention);

// The size of the space a model's pixel answer lives in for an image of this
// size: the image itself, or its resize grid. For the relative convention,
// the image itself.
PixelSize model_pixel_space(PixelSize image, const CoordinateConvention& convention);

}  // namespace tenvik
