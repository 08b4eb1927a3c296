#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "screen/capture_area.h"
#include "support/recording_automation.h"

namespace tenvik {
namespace {

// As Windows reports a primary monitor with a smaller one placed left of it:
// the primary first, the left one at the grid's origin.
const Monitor kPrimary{{1280, 0, 1920, 1080}, true};
const Monitor kLeft{{0, 56, 1280, 1024}, false};
// The list uses the user's numbering, so kLeft comes first as number 1 although it is reported
// second. Only the primary monitor carries the extra mark.
const std::string kListed = "本机的显示器: 1: 1280x1024，位于 (0, 56)；2: 1920x1080，位于 (1280, 0)，主显示器";

testing::RecordingAutomation desktop_with(std::vector<Monitor> monitors) {
    testing::RecordingAutomation desktop(std::make_shared<testing::OperationRecord>());
    desktop.set_monitors(std::move(monitors));
    return desktop;
}

TEST(CaptureAreaTest, TheSettingChoosesTheWholeDesktopThePrimaryOrANumberFromTheLeft) {
    struct Case {
        Json setting;
        // An empty optional means no restriction: the whole desktop is captured.
        std::optional<ScreenRect> area;
    };
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"all", std::nullopt},
        {"primary", kPrimary.area},
        {1, kLeft.area},
        {"1", kLeft.area},
        {2, kPrimary.area},
        {"2", kPrimary.area},
    };
    // The primary is reported first but lies at x 1280, right of the other at x 0. So number 1
    // must give kLeft, which fails if the report order is used for numbering.
    testing::RecordingAutomation desktop = desktop_with({kPrimary, kLeft});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.dump());
        EXPECT_EQ(capture_area(c.setting, desktop), c.area);
    }
}

TEST(CaptureAreaTest, AValueThatNamesNoMonitorIsRefusedListingTheMonitors) {
    testing::RecordingAutomation desktop = desktop_with({kPrimary, kLeft});
    const std::string invalid = "（可用 \"all\"、\"primary\" 或显示器编号 1 到 2）。" + kListed;
    struct Case {
        Json setting;
        std::string message;
    };
    // A 3 is a proper number with no monitor behind it and gets a short message. Values that could
    // never be a number or name, including 0, -1 and the wrongly cased Primary, get the one
    // listing the accepted forms. The dump in the message keeps the quotes, so the text forms can
    // be told from numbers.
    const Case cases[] = {
        {3, "没有编号为 3 的显示器。" + kListed},
        {"3", "没有编号为 3 的显示器。" + kListed},
        {0, "screenshot_config 的 monitor 设置无效: 0" + invalid},
        {-1, "screenshot_config 的 monitor 设置无效: -1" + invalid},
        {1.5, "screenshot_config 的 monitor 设置无效: 1.5" + invalid},
        {true, "screenshot_config 的 monitor 设置无效: true" + invalid},
        {"left", "screenshot_config 的 monitor 设置无效: \"left\"" + invalid},
        {"", "screenshot_config 的 monitor 设置无效: \"\"" + invalid},
        {"Primary", "screenshot_config 的 monitor 设置无效: \"Primary\"" + invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.dump());
        try {
            capture_area(c.setting, desktop);
            // Reached only when no exception was thrown, which would otherwise let the case pass
            // silently.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(CaptureAreaTest, WithoutAMonitorMarkedPrimaryTheFirstReportedStandsIn) {
    Monitor right{{1920, 0, 1280, 1024}, false};
    Monitor left{{0, 0, 1920, 1080}, false};
    testing::RecordingAutomation desktop = desktop_with({right, left});
    EXPECT_EQ(capture_area("primary", desktop), right.area);
    EXPECT_EQ(capture_area(1, desktop), left.area);
}

TEST(CaptureAreaTest, MonitorsAtTheSameLeftEdgeAreNumberedFromTheTop) {
    Monitor lower{{0, 1080, 1920, 1080}, false};
    Monitor upper{{0, 0, 1920, 1080}, true};
    // The lower monitor is reported first, and both have x 0, so only the top edge can put them in
    // this order.
    std::vector<Monitor> numbered = numbered_monitors({lower, upper});
    ASSERT_EQ(numbered.size(), 2u);
    EXPECT_EQ(numbered[0], upper);
    EXPECT_EQ(numbered[1], lower);
}

// A 4x3 screenshot whose every byte differs.
RgbImage numbered_screenshot() {
    RgbImage image;
    image.width = 4;
    image.height = 3;
    // Values run from 0 to 35, three bytes per pixel and twelve per row without padding, so each
    // byte tells its position.
    for (int i = 0; i < 4 * 3 * 3; ++i) image.pixels.push_back(static_cast<unsigned char>(i));
    return image;
}

TEST(CaptureAreaTest, CroppingKeepsExactlyTheAreasPixels) {
    RgbImage part = crop_to_area(numbered_screenshot(), {1, 1, 2, 2});
    EXPECT_EQ(part.width, 2);
    EXPECT_EQ(part.height, 2);
    // Rows 1 and 2, pixels 1 and 2 of each: bytes from (row * 4 + 1) * 3.
    std::vector<unsigned char> expected{15, 16, 17, 18, 19, 20, 27, 28, 29, 30, 31, 32};
    EXPECT_EQ(part.pixels, expected);
    // An area exactly as large as the screenshot is the upper limit and must be accepted
    // unchanged.
    EXPECT_EQ(crop_to_area(numbered_screenshot(), {0, 0, 4, 3}).pixels, numbered_screenshot().pixels);
}

TEST(CaptureAreaTest, AnAreaBeyondTheScreenshotIsRefused) {
    // The four areas break one rule each: 3 + 2 exceeds the width 4, 2 + 2 exceeds the height 3, x
    // is negative, and the width is zero.
    for (ScreenRect area : {ScreenRect{3, 0, 2, 1}, ScreenRect{0, 2, 1, 2}, ScreenRect{-1, 0, 1, 1},
                            ScreenRect{0, 0, 0, 1}}) {
        SCOPED_TRACE(area_text(area));
        EXPECT_THROW(crop_to_area(numbered_screenshot(), area), std::runtime_error);
    }
    try {
        crop_to_area(numbered_screenshot(), {3, 0, 2, 1});
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "显示器区域 2x1，位于 (3, 0) 不在屏幕截图 4x3 之内");
    }
}

}  // namespace
}  // namespace tenvik
