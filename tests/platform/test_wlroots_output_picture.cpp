// ctest-labels: unit posix
#include <gtest/gtest.h>
#include <wayland-client-protocol.h>

#include <stdexcept>
#include <vector>

#include "platform/wlroots/output_layout.h"
#include "platform/wlroots/output_picture.h"

namespace tenvik {
namespace {

using wlroots::OutputGeometry;
using wlroots::OutputLayout;
using wlroots::OutputPicture;

// A 3 x 2 buffer whose pixel (x, y) has red 10 * y + x, in the byte order of
// the format (XRGB8888 keeps blue first), with a spare byte per row.
std::vector<unsigned char> buffer_3x2(std::uint32_t format) {
    std::vector<unsigned char> bytes(2 * 13, 0xEE);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            unsigned char* p = &bytes[y * 13 + x * 4];
            unsigned char red = static_cast<unsigned char>(10 * y + x);
            bool blue_first = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
            p[blue_first ? 2 : 0] = red;
            p[1] = 200;
            p[blue_first ? 0 : 2] = 100;
        }
    }
    return bytes;
}

// The reds of the image's rows.
std::vector<std::vector<int>> reds(const RgbImage& image) {
    std::vector<std::vector<int>> rows(image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) rows[y].push_back(image.pixels[(y * image.width + x) * 3]);
    }
    return rows;
}

// Buffer pixel (x, y) is 10 * y + x; the layout shows it turned or flipped
// (a quarter turn as sway shows an output with "transform 90").
TEST(WlrootsOutputPicture, IsPlacedAsTheLayoutShowsIt) {
    struct Case {
        const char* name;
        unsigned transform;
        bool y_inverted;
        std::vector<std::vector<int>> shown;
    };
    const Case cases[] = {
        {"normal", WL_OUTPUT_TRANSFORM_NORMAL, false, {{0, 1, 2}, {10, 11, 12}}},
        {"bottom row first", WL_OUTPUT_TRANSFORM_NORMAL, true, {{10, 11, 12}, {0, 1, 2}}},
        {"a quarter turn", WL_OUTPUT_TRANSFORM_90, false, {{10, 0}, {11, 1}, {12, 2}}},
        {"half a turn", WL_OUTPUT_TRANSFORM_180, false, {{12, 11, 10}, {2, 1, 0}}},
        {"three quarters", WL_OUTPUT_TRANSFORM_270, false, {{2, 12}, {1, 11}, {0, 10}}},
        {"flipped", WL_OUTPUT_TRANSFORM_FLIPPED, false, {{2, 1, 0}, {12, 11, 10}}},
        {"flipped, a quarter turn", WL_OUTPUT_TRANSFORM_FLIPPED_90, false, {{0, 10}, {1, 11}, {2, 12}}},
        {"flipped, three quarters", WL_OUTPUT_TRANSFORM_FLIPPED_270, false, {{12, 2}, {11, 1}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = buffer_3x2(WL_SHM_FORMAT_XRGB8888);
        bool turned = c.transform % 2 == 1;
        RgbImage image{turned ? 2 : 3, turned ? 3 : 2, std::vector<unsigned char>(18)};
        wlroots::place_output_picture({bytes.data(), WL_SHM_FORMAT_XRGB8888, 3, 2, 13, c.transform, c.y_inverted},
                                      image, {0, 0, image.width, image.height});
        EXPECT_EQ(reds(image), c.shown);
    }
}

TEST(WlrootsOutputPicture, ReadsBothByteOrdersAndRefusesOthers) {
    for (std::uint32_t format : {WL_SHM_FORMAT_XRGB8888, WL_SHM_FORMAT_ARGB8888, WL_SHM_FORMAT_XBGR8888,
                                 WL_SHM_FORMAT_ABGR8888}) {
        std::vector<unsigned char> bytes = buffer_3x2(format);
        // Placed at (1, 0) of a wider image: the rest stays black.
        RgbImage image{4, 2, std::vector<unsigned char>(24)};
        wlroots::place_output_picture({bytes.data(), format, 3, 2, 13, 0, false}, image, {1, 0, 3, 2});
        EXPECT_EQ(reds(image), (std::vector<std::vector<int>>{{0, 0, 1, 2}, {0, 10, 11, 12}})) << format;
        EXPECT_EQ(image.pixels[(4 + 1) * 3 + 1], 200) << format;
        EXPECT_EQ(image.pixels[(4 + 1) * 3 + 2], 100) << format;
    }
    std::vector<unsigned char> bytes = buffer_3x2(WL_SHM_FORMAT_XRGB8888);
    RgbImage image{3, 2, std::vector<unsigned char>(18)};
    EXPECT_THROW(wlroots::place_output_picture({bytes.data(), WL_SHM_FORMAT_RGB565, 3, 2, 13, 0, false}, image,
                                               {0, 0, 3, 2}),
                 std::runtime_error);
}

// Outputs go on the grid as the other desktops place monitors; a pixel goes
// back to the logical layout that the virtual pointer takes.
TEST(WlrootsOutputLayout, PixelsGoBackToLogicalPlaces) {
    // A 1280x1024 output at scale 1 left of a 1920x1080 one at 1.5 (1280x720 logical).
    OutputLayout layout({{"left", 1280, 1024, 0, 0, 0, 1280, 1024}, {"main", 1920, 1080, 0, 1280, 0, 1280, 720}});
    EXPECT_EQ(layout.monitors(), (std::vector<Monitor>{{{0, 0, 1280, 1024}, false}, {{1920, 0, 1920, 1080}, false}}));
    EXPECT_EQ(layout.width(), 3840);
    EXPECT_EQ(layout.logical_width(), 2560);
    EXPECT_EQ(layout.logical_height(), 1024);
    wlroots::LayoutPoint point = layout.logical_point(1, {1920 + 1919, 1079});
    EXPECT_DOUBLE_EQ(point.x, 1280 + 1919 / 1.5);
    EXPECT_DOUBLE_EQ(point.y, 1079 / 1.5);
    point = layout.logical_point(0, {5, 7});
    EXPECT_DOUBLE_EQ(point.x, 5);
    EXPECT_DOUBLE_EQ(point.y, 7);

    // The layout box need not start at (0, 0), and a turned output is as tall as its mode is wide.
    OutputLayout shifted({{"turned", 1920, 1080, WL_OUTPUT_TRANSFORM_90, -1080, -100, 1080, 1920}});
    EXPECT_EQ(shifted.monitors(), (std::vector<Monitor>{{{0, 0, 1080, 1920}, false}}));
    point = shifted.logical_point(0, {10, 20});
    EXPECT_DOUBLE_EQ(point.x, 10);
    EXPECT_DOUBLE_EQ(point.y, 20);

    EXPECT_THROW(OutputLayout({{"off", 0, 0, 0, 0, 0, 0, 0}}), std::runtime_error);
}

}  // namespace
}  // namespace tenvik
