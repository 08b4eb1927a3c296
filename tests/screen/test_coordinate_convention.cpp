// ctest-labels: unit
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "screen/coordinate_convention.h"
#include "settings/config.h"

namespace tenvik {
namespace {

// Each member is optional by itself, so an empty object gives the default convention, and naming a
// type does not require its parameters.
TEST(CoordinateConventionSetting, AbsentMembersTakeTheirDefaults) {
    CoordinateConvention plain = coordinate_convention_from(Json::object());
    EXPECT_EQ(plain.kind, ConventionKind::relative);
    EXPECT_EQ(plain.full_scale, 1000);
    EXPECT_EQ(plain.factor, 28);
    EXPECT_EQ(plain.min_pixels, 3136);
    EXPECT_EQ(plain.max_pixels, 12845056);
    EXPECT_TRUE(plain.is_default());

    CoordinateConvention ratio = coordinate_convention_from(Json::parse(R"({"type": "relative", "full_scale": 1})"));
    EXPECT_EQ(ratio.full_scale, 1);
    // A scale of 1 is still the relative kind but no longer the default. The default depends on
    // the values, not only on the kind.
    EXPECT_FALSE(ratio.is_default());
    // Written as 1000.0 the scale is a floating-point number in JSON, yet it must count as the
    // same default.
    EXPECT_TRUE(coordinate_convention_from(Json::parse(R"({"type": "relative", "full_scale": 1000.0})")).is_default());

    CoordinateConvention grid = coordinate_convention_from(
        Json::parse(R"({"type": "smart_resize_pixels", "factor": 32, "min_pixels": 100, "max_pixels": 5000})"));
    EXPECT_EQ(grid.kind, ConventionKind::smart_resize_pixels);
    EXPECT_EQ(grid.factor, 32);
    EXPECT_EQ(grid.min_pixels, 100);
    EXPECT_EQ(grid.max_pixels, 5000);
    EXPECT_EQ(coordinate_convention_from(Json::parse(R"({"type": "image_pixels"})")).kind,
              ConventionKind::image_pixels);
}

TEST(CoordinateConventionSetting, RefusesValuesThatNameNoConventionWithTheMembersName) {
    struct Refused {
        const char* value;
        const char* named;
    };
    // A scale without a type is still checked, because the type then defaults to relative. The
    // factor must be a whole number of at least 1, while a scale may be a fraction. For the
    // crossed bounds 10000 and 9999 the message names max_pixels.
    const Refused cases[] = {
        {R"("relative")", "api_config.coordinate_convention 必须是JSON对象"},
        {R"({"type": "pixels"})", "coordinate_convention.type"},
        {R"({"type": 1})", "coordinate_convention.type"},
        {R"({"full_scale": 0})", "coordinate_convention.full_scale"},
        {R"({"full_scale": -1000})", "coordinate_convention.full_scale"},
        {R"({"full_scale": "1000"})", "coordinate_convention.full_scale"},
        {R"({"type": "smart_resize_pixels", "factor": 0})", "coordinate_convention.factor"},
        {R"({"type": "smart_resize_pixels", "factor": 28.5})", "coordinate_convention.factor"},
        {R"({"type": "smart_resize_pixels", "min_pixels": 10000, "max_pixels": 9999})",
         "coordinate_convention.max_pixels"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.value);
        try {
            coordinate_convention_from(Json::parse(c.value));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Only the member's name is searched for, so the wording around it can change without
            // breaking the test.
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

TEST(CoordinateConventionSetting, ComesFromTheActiveModelSectionAndIsTheDefaultWhenAbsent) {
    // The active section is a global shared with other tests, so it is saved here and put back at
    // the end. The checks between are not fatal, so a failed one does not skip the restoring.
    Json saved = API_CONFIG;
    API_CONFIG = DEFAULT_CONFIG["api_config"];
    EXPECT_TRUE(active_coordinate_convention().is_default());
    API_CONFIG["coordinate_convention"] = Json::parse(R"({"type": "image_pixels"})");
    EXPECT_EQ(active_coordinate_convention().kind, ConventionKind::image_pixels);
    API_CONFIG = saved;
}

TEST(SmartResizeGrid, RoundsEachSideToTheFactorAndKeepsTheAreaWithinTheBounds) {
    struct GridCase {
        PixelSize image;
        long long factor;
        long long min_pixels;
        long long max_pixels;
        PixelSize grid;
    };
    // In the first case 1280 / 28 is 45.7 and 720 / 28 is 25.7; rounding to 46 and 26 gives 1288
    // by 728. With a factor of 14 the quotients 91.4 and 51.4 round down, giving 1274 by 714. For
    // 1920 by 1080 the rounded area exceeds 1003520, so both sides are divided by about 1.437 and
    // floored to 47 and 26 factors. For 10 by 10 both sides are scaled by 5.6 to 56, exactly two
    // factors.
    const GridCase cases[] = {
        {{1280, 720}, 28, 3136, 12845056, {1288, 728}},
        {{1280, 720}, 14, 3136, 12845056, {1274, 714}},
        // Halves go to the even multiple: 45.5 and 46.5 factors both give 46.
        {{1274, 728}, 28, 3136, 12845056, {1288, 728}},
        {{1302, 728}, 28, 3136, 12845056, {1288, 728}},
        // Above the largest area: scaled down, each side floored to the factor.
        {{1920, 1080}, 28, 3136, 1003520, {1316, 728}},
        // Below the smallest: scaled up, each side ceiled to the factor.
        {{10, 10}, 28, 3136, 12845056, {56, 56}},
        {{10, 6}, 28, 3136, 12845056, {84, 56}},
        {{70, 10}, 28, 3136, 12845056, {168, 28}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.image.width) + "x" + std::to_string(c.image.height) + " factor " +
                     std::to_string(c.factor));
        // Starts from the defaults of this kind and then replaces the three parameters that the
        // case varies.
        CoordinateConvention convention = convention_of_kind(ConventionKind::smart_resize_pixels);
        convention.factor = c.factor;
        convention.min_pixels = c.min_pixels;
        convention.max_pixels = c.max_pixels;
        EXPECT_EQ(smart_resize_grid(c.image, convention), c.grid);
        // For this kind the model's coordinates refer to the resized grid, so both functions must
        // agree.
        EXPECT_EQ(model_pixel_space(c.image, convention), c.grid);
    }
    // Here the model counts pixels of the picture it was sent, so the size passes through without
    // rounding to a factor.
    EXPECT_EQ(model_pixel_space({1280, 720}, convention_of_kind(ConventionKind::image_pixels)),
              (PixelSize{1280, 720}));
}

TEST(CoordinateConventionSetting, DescriptionsNameTheSettingAndItsParameters) {
    // An empty initializer is the default convention, and only then does the text carry the mark
    // for default at its end.
    EXPECT_EQ(describe_convention({}), "relative：相对坐标，0 到 1000 跨满截图（默认）");
    // The scale is printed without trailing zeros: 0.5 here, and 1000 above with no decimal point.
    EXPECT_EQ(describe_convention(relative_convention(0.5)), "relative：相对坐标，0 到 0.5 跨满截图");
    EXPECT_EQ(describe_convention(convention_of_kind(ConventionKind::smart_resize_pixels)),
              "smart_resize_pixels：模型缩放网格的像素坐标（factor 28，min_pixels 3136，max_pixels 12845056）");
    EXPECT_EQ(convention_kind_name(ConventionKind::image_pixels), "image_pixels");
}

}  // namespace
}  // namespace tenvik
