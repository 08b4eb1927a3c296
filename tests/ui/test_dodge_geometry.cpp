// ctest-labels: unit
//
// Where a window goes to get out of a target's way, in device pixels, and
// how Qt's scaled geometry maps to them.
#include <gtest/gtest.h>

#include "ui/device_pixels.h"
#include "ui/dodge_geometry.h"

namespace tenvik {
namespace {

// A window with a frame of one pixel and a title bar of twenty, as a window manager draws it.
WindowPlace place(QRect client, QRect available) {
    return {client, client.adjusted(-1, -21, 1, 1), available};
}

TEST(DodgeGeometry, ANearPointOrAPointOnTheWindowMakesItDodge) {
    struct Case {
        const char* name;
        QRect client;
        QPointF target;
        bool dodges;
    };
    const QRect screen(0, 0, 1920, 1040);
    const Case cases[] = {
        {"near the centre", QRect(100, 100, 520, 320), {700.0, 500.0}, true},
        {"exactly at the threshold", QRect(100, 100, 520, 320), {859.0, 259.0}, false},
        // A large window: the corner is beyond the threshold, but a click there hits the window.
        {"on a large window's corner", QRect(100, 100, 1200, 900), {1290.0, 990.0}, true},
        {"on its title bar", QRect(100, 100, 1200, 900), {1290.0, 85.0}, true},
        {"beside a large window", QRect(100, 100, 1200, 900), {1310.0, 990.0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(must_dodge(place(c.client, screen), c.target), c.dodges) << c.name;
    }
}

TEST(DodgeGeometry, TheJumpIsSixHundredPixelsHeldWithinTheAvailableArea) {
    const QRect screen(0, 0, 1920, 1040);
    EXPECT_EQ(jumped_position(place(QRect(100, 100, 520, 320), screen)), QPoint(699, 699));
    EXPECT_EQ(jumped_position(place(QRect(1300, 700, 520, 320), screen)), QPoint(699, 99));
    // On a monitor right of the first one, measured from its own corner.
    EXPECT_EQ(jumped_position(place(QRect(2020, 100, 520, 320), QRect(1920, 0, 1920, 1040))), QPoint(2619, 699));
}

// The jump that would leave the target under the window gives way to the
// corner of the area nearest to it that leaves the target free; with no such
// corner the jump stands (and the run refuses to press there).
TEST(DodgeGeometry, AJumpOntoTheTargetGivesWayToAFreeCorner) {
    struct Case {
        const char* name;
        QRect client;
        QRect available;
        QPointF target;
        QPoint position;
    };
    const Case cases[] = {
        {"the jump clears the target", QRect(100, 100, 520, 320), QRect(0, 0, 1920, 1040), {359, 259}, {699, 699}},
        // 1024x768: the window jumps back to (0, 0), where the target still is.
        {"a small screen", QRect(100, 100, 520, 320), QRect(0, 0, 1024, 768), {300, 200}, {0, 426}},
        {"a large log console", QRect(700, 100, 1200, 800), QRect(0, 0, 1920, 1080), {1000, 200}, {0, 258}},
        // Wherever it stands on this screen, it covers the target.
        {"a console too large", QRect(700, 100, 1200, 800), QRect(0, 0, 1920, 1080), {1000, 500}, {99, 0}},
        {"nowhere to go", QRect(0, 21, 640, 459), QRect(0, 0, 640, 480), {320, 240}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(position_clear_of(place(c.client, c.available), c.target), c.position) << c.name;
    }
}

// Qt keeps a screen's corner in device pixels and scales from there, by one
// factor for all screens (QT_SCALE_FACTOR) or one per screen.
TEST(DevicePixels, LogicalGeometryMapsToDevicePixelsFromTheScreensCorner) {
    struct Case {
        const char* name;
        ScreenScale screen;
        QRect logical;
        QRect device;
    };
    const Case cases[] = {
        {"unscaled", {QRect(0, 0, 1920, 1080), 1.0}, QRect(100, 100, 520, 320), QRect(100, 100, 520, 320)},
        {"1.5", {QRect(0, 0, 1280, 720), 1.5}, QRect(100, 100, 300, 200), QRect(150, 150, 450, 300)},
        {"2", {QRect(0, 0, 960, 540), 2.0}, QRect(100, 100, 300, 200), QRect(200, 200, 600, 400)},
        // A monitor at (0, 56) with its own factor 2, and one at (1280, 0) at 1.5.
        {"second monitor at 2", {QRect(0, 56, 640, 512), 2.0}, QRect(100, 100, 300, 200), QRect(200, 144, 600, 400)},
        {"monitor at 1280 at 1.5", {QRect(1280, 0, 1280, 720), 1.5}, QRect(1400, 100, 300, 200),
         QRect(1460, 150, 450, 300)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.screen.to_device(c.logical), c.device) << c.name;
        EXPECT_EQ(c.screen.to_logical(c.device.topLeft()), c.logical.topLeft()) << c.name;
    }
}

}  // namespace
}  // namespace tenvik
