// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/monitor_layout.h"

namespace tenvik {
namespace {

using screencast::DisplayLayout;
using screencast::LogicalMonitor;
using screencast::PlacedMonitor;

// Mutter's layout as it tells it, to the whole-desktop grid of physical
// pixels whose top left corner is (0, 0).
TEST(MutterMonitorPlacement, EveryMonitorAtItsPhysicalSizeOnOneGrid) {
    struct Case {
        const char* name;
        DisplayLayout layout;
        // Expected rectangles as left, top, width and height, in the order of layout.monitors.
        std::vector<ScreenRect> areas;
    };
    // The last value of each layout tells whether places are logical. With mixed scales 1 and 2,
    // B's logical left edge 1920 becomes 1920 * 2 = 3840 while A stays 1920 wide, which leaves a
    // gap but no overlap. Places may be negative: B at -1280, -200 becomes 0, 0 and pushes A to
    // 1280, 200. Turns 1 and 3 swap the sides, so 1920x1080 becomes 1080x1920.
    const Case cases[] = {
        {"one monitor at scale 2, physical layout", {{{"A", 0, 0, 2, 0, true, 3840, 2160}}, false}, {{0, 0, 3840, 2160}}},
        {"one monitor at scale 1.5, logical layout", {{{"A", 0, 0, 1.5, 0, true, 1920, 1080}}, true},
         {{0, 0, 1920, 1080}}},
        {"side by side, physical layout",
         {{{"A", 0, 0, 1, 0, true, 1920, 1080}, {"B", 1920, 0, 2, 0, false, 2560, 1440}}, false},
         {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}}},
        {"one scale, logical layout: no gaps",
         {{{"A", 0, 0, 2, 0, true, 3840, 2160}, {"B", 1920, 0, 2, 0, false, 2560, 1440}}, true},
         {{0, 0, 3840, 2160}, {3840, 0, 2560, 1440}}},
        {"mixed scales, logical layout: places times the largest scale, never overlapping",
         {{{"A", 0, 0, 1, 0, true, 1920, 1080}, {"B", 1920, 0, 2, 0, false, 3840, 2160}}, true},
         {{0, 0, 1920, 1080}, {3840, 0, 3840, 2160}}},
        {"a monitor left of and above the primary one moves the origin",
         {{{"A", 0, 0, 1, 0, true, 1920, 1080}, {"B", -1280, -200, 1, 0, false, 1280, 1024}}, false},
         {{1280, 200, 1920, 1080}, {0, 0, 1280, 1024}}},
        {"a monitor turned by a quarter is as tall as its mode is wide",
         {{{"A", 0, 0, 1, 1, true, 1920, 1080}, {"B", 1080, 0, 1, 3, false, 1280, 1024}}, false},
         {{0, 0, 1080, 1920}, {1080, 0, 1024, 1280}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PlacedMonitor> placed = screencast::place_monitors(c.layout);
        // Fatal, unlike the checks below, because the loop indexes c.areas by the size of placed.
        ASSERT_EQ(placed.size(), c.areas.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // Results must keep the input's order, since monitors are matched by index.
            EXPECT_EQ(placed[i].connector, c.layout.monitors[i].connector);
            EXPECT_EQ(placed[i].monitor.area, c.areas[i]) << i;
            // The primary flag travels with its monitor, even when another one takes the corner at
            // 0, 0.
            EXPECT_EQ(placed[i].monitor.primary, c.layout.monitors[i].primary);
        }
    }
}

}  // namespace
}  // namespace tenvik
