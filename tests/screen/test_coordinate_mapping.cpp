// ctest-labels: unit
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "common/text_form.h"
#include "screen/capture_stages.h"
#include "screen/coordinate_mapping.h"

namespace tenvik {
namespace {

constexpr double kScale1920 = 0.6666666666666666;  // 1280 / 1920

struct MappingCase {
    Json x;
    Json y;
    double scale;
    std::optional<int> width;
    std::optional<int> height;
    // As messages render them: a real keeps its point, a bound is the integer 0 or 100000.
    const char* expected_x;
    const char* expected_y;
};

TEST(MapCoordinates, GivesExactScreenPixels) {
    const double inf = std::numeric_limits<double>::infinity();
    const MappingCase cases[] = {
        {500, 500, kScale1920, 1280, 720, "960.0", "540.0"},
        {333, 777, kScale1920, 1280, 720, "639.36", "839.1600000000001"},
        {333.0, 777.0, kScale1920, 1280, 720, "639.36", "839.1600000000001"},
        // The far edge maps just beyond the last pixel and is not pulled back.
        {1000, 1000, 1.0, 1280, 800, "1280.0", "800.0"},
        {-5, 10, 1.0, 1280, 800, "0", "8.0"},
        {0, 0, 1.0, 1280, 800, "0", "0"},
        {0.0, -0.0, 1.0, 1280, 800, "0", "0"},
        {100000000, 5, 1.0, 1280, 800, "100000", "4.0"},
        {-100000000, inf, 1.0, 1280, 800, "0", "80000.0"},
        // Exactly at the upper bound, and just below it.
        {1000, 999.9999, 1.0, 100000, 100000, "100000", "99999.99"},
        // Inputs are limited to +-100000 before the size applies: 100000 / 1000 * 500.
        {200000, 5, 1.0, 500, 500, "50000.0", "2.5"},
        // Without a size the normalised values are taken as screenshot pixels.
        {500, 500, 0.5, std::nullopt, std::nullopt, "1000.0", "1000.0"},
        {500, 500, 0.5, 0, 720, "1000.0", "1000.0"},
        {500, 500, 0.5, 1280, 0, "1000.0", "1000.0"},
        {500, 500, 0.5, 1280, std::nullopt, "1000.0", "1000.0"},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(to_text_form(c.x) + ", " + to_text_form(c.y));
        auto [x_r, y_r] = map_coordinates(c.x, c.y, c.scale, c.width, c.height);
        EXPECT_EQ(to_text_form(x_r), c.expected_x);
        EXPECT_EQ(to_text_form(y_r), c.expected_y);
    }
}

TEST(MapCoordinates, BoundsAreIntegersAndOtherValuesReals) {
    auto [low, inside] = map_coordinates(-5, 10, 1.0, 1280, 800);
    EXPECT_TRUE(low.is_number_integer());
    EXPECT_EQ(low, 0);
    EXPECT_TRUE(inside.is_number_float());
    auto [high, unused] = map_coordinates(100000000, 5, 1.0, 1280, 800);
    EXPECT_TRUE(high.is_number_integer());
    EXPECT_EQ(high, 100000);
}

TEST(MapCoordinates, FailsForNonNumbersAndAScaleOfZero) {
    const Json not_numbers[] = {"500", nullptr, true, Json::array({1}), std::numeric_limits<double>::quiet_NaN()};
    for (const Json& value : not_numbers) {
        SCOPED_TRACE(to_text_form(value));
        EXPECT_THROW(map_coordinates(value, 500, 1.0, 1280, 800), std::exception);
        EXPECT_THROW(map_coordinates(500, value, 1.0, 1280, 800), std::exception);
    }
    EXPECT_THROW(map_coordinates(500, 500, 0.0, 1280, 800), std::exception);
    EXPECT_THROW(map_coordinates(500, 500, 0.0), std::exception);
}

// The geometry a capture of a screen this size makes with this max_png, the
// screenshot shrunk by the capture's own code.
ScreenshotGeometry captured(PixelSize screen, int max_png) {
    cv::Mat image(screen.height, screen.width, CV_8UC3, cv::Scalar(0, 0, 0));
    double scale = shrink_to_longest_edge(image, max_png);
    return {scale, PixelSize{image.cols, image.rows}, screen};
}

std::string geometry_text(const ScreenshotGeometry& g) {
    return std::to_string(g.screen->width) + "x" + std::to_string(g.screen->height) + " -> " +
           std::to_string(g.screenshot->width) + "x" + std::to_string(g.screenshot->height);
}

// What a model that answers exactly in the convention says for a screen point:
// where it appears on the screenshot, in the convention's units.
double model_answer(double screen_value, int screen_side, int shot_side, int space_side,
                    const CoordinateConvention& convention) {
    double on_shot = screen_value * shot_side / screen_side;
    if (convention.kind == ConventionKind::relative) return on_shot / shot_side * convention.full_scale;
    return on_shot * space_side / shot_side;
}

// The resize rule with a small patch and a low pixel limit, so that the grid shrinks too.
CoordinateConvention small_grid() {
    CoordinateConvention convention = convention_of_kind(ConventionKind::smart_resize_pixels);
    convention.factor = 14;
    convention.max_pixels = 200704;
    return convention;
}

TEST(MapModelPoint, EveryConventionLandsWithinHalfAPixelOnEveryScreenAndMaxPng) {
    const PixelSize screens[] = {{1366, 768}, {1600, 900}, {1920, 1080}, {1080, 1920}, {2880, 1800}};
    const int max_pngs[] = {1280, 100, 10};
    const CoordinateConvention conventions[] = {
        {},
        relative_convention(999),
        relative_convention(1),
        relative_convention(100),
        convention_of_kind(ConventionKind::image_pixels),
        convention_of_kind(ConventionKind::smart_resize_pixels),
        small_grid(),
    };
    for (PixelSize screen : screens) {
        const double points[][2] = {{0.5, 0.5},
                                    {screen.width * 0.99, screen.height * 0.99},
                                    {screen.width / 3.0, screen.height * 0.77},
                                    {screen.width - 1.5, 17.25}};
        for (int max_png : max_pngs) {
            ScreenshotGeometry geometry = captured(screen, max_png);
            for (const CoordinateConvention& convention : conventions) {
                PixelSize space = model_pixel_space(*geometry.screenshot, convention);
                for (const auto& point : points) {
                    SCOPED_TRACE(geometry_text(geometry) + " " + describe_convention(convention) + " at " +
                                 std::to_string(point[0]) + ", " + std::to_string(point[1]));
                    double x = model_answer(point[0], screen.width, geometry.screenshot->width, space.width,
                                            convention);
                    double y = model_answer(point[1], screen.height, geometry.screenshot->height, space.height,
                                            convention);
                    auto [x_r, y_r] = map_model_point(x, y, convention, geometry);
                    EXPECT_NEAR(x_r.get<double>(), point[0], 0.5);
                    EXPECT_NEAR(y_r.get<double>(), point[1], 0.5);
                }
            }
        }
    }
}

// The shrunk height is rounded to whole pixels, so one scale for both axes drifted:
// 990/1000 of 1080 landed at 1064 with max_png 100 and at 1140, off the screen, with 10.
TEST(MapModelPoint, EachAxisGoesByItsOwnRatioWhereTheShrunkSideWasRounded) {
    for (int max_png : {100, 10}) {
        ScreenshotGeometry geometry = captured({1920, 1080}, max_png);
        SCOPED_TRACE(geometry_text(geometry));
        auto [x, y] = map_model_point(500, 990, CoordinateConvention{}, geometry);
        EXPECT_NEAR(x.get<double>(), 960, 1e-9);
        EXPECT_NEAR(y.get<double>(), 1069.2, 1e-9);
    }
}

// Where both sides shrank alike the results stay exactly what the scale gives,
// so the default's messages do not change.
TEST(MapModelPoint, WhereTheRatiosAgreeTheDefaultGivesTheScalesExactValues) {
    ScreenshotGeometry geometry = captured({1920, 1080}, 1280);
    ASSERT_EQ(geometry.scale, kScale1920);
    for (auto [x, y] : {std::pair{500, 500}, std::pair{333, 777}, std::pair{1000, 3}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        auto with_screen = map_model_point(x, y, CoordinateConvention{}, geometry);
        auto by_scale = map_coordinates(x, y, kScale1920, 1280, 720);
        EXPECT_EQ(to_text_form(with_screen.first), to_text_form(by_scale.first));
        EXPECT_EQ(to_text_form(with_screen.second), to_text_form(by_scale.second));
    }
    auto [x, y] = map_model_point(333, 777, CoordinateConvention{}, geometry);
    EXPECT_EQ(to_text_form(x), "639.36");
    EXPECT_EQ(to_text_form(y), "839.1600000000001");
}

TEST(MapModelPoint, WithoutAScreenshotSizeValuesAreScreenshotPixelsInEveryConvention) {
    ScreenshotGeometry geometry{0.5, std::nullopt, std::nullopt};
    for (const CoordinateConvention& convention :
         {relative_convention(1), convention_of_kind(ConventionKind::smart_resize_pixels)}) {
        auto [x, y] = map_model_point(300, 200, convention, geometry);
        EXPECT_EQ(to_text_form(x), "600.0");
        EXPECT_EQ(to_text_form(y), "400.0");
    }
}

TEST(ScreenToScreenshotPixels, InvertsTheMappingForTheMarkedCopy) {
    // Ratios agree: the scale, truncated.
    EXPECT_EQ(screen_to_screenshot_pixels(959.9, 540.0, {0.5, std::nullopt, std::nullopt}), (std::pair<long long, long long>{479, 270}));
    EXPECT_EQ(screen_to_screenshot_pixels(960.0, 540.0, captured({1920, 1080}, 1280)),
              (std::pair<long long, long long>{640, 360}));
    // 1920x1080 at 100 is 100x56: the last screen row is its row 55, where the scale gave 56, below the image.
    ScreenshotGeometry rounded = captured({1920, 1080}, 100);
    EXPECT_EQ(screen_to_screenshot_pixels(1919.0, 1079.0, rounded), (std::pair<long long, long long>{99, 55}));
    EXPECT_EQ(screen_to_screenshot_pixels(960.0, 540.0, rounded), (std::pair<long long, long long>{50, 28}));
}

}  // namespace
}  // namespace tenvik
