// ctest-labels: unit
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

#include "common/text_form.h"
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

}  // namespace
}  // namespace tenvik
