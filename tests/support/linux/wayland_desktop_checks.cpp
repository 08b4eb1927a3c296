/*
 * Checks a Wayland desktop from both ends: the screenshot must show the input window's known
 * picture at the right pixels, and clicks, keys, scrolling and pasting must come back as lines
 * from the probe. Screenshots and click targets are in physical pixels, while the picture is
 * defined per logical pixel, so the scale is applied in between. The checks clear the probe before
 * acting, so that lines left from an earlier step do not count.
 */
#include "support/wayland_desktop_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/input_window_picture.h"

namespace tenvik::testing {

// Returns the first left press after the move, or "no press" if none came in time, so a caller can
// compare the text and see either outcome in the failure. A release that arrives late from the
// previous click does no harm, as lines with another prefix are skipped.
std::string click_at(DesktopAutomation& facility, InputProbe& probe, int x, int y) {
    probe.clear();
    facility.move_to(x, y, 0);
    facility.click();
    if (!probe.wait_for("press 1 ")) return "no press";
    for (const std::string& line : probe.lines()) {
        if (line.starts_with("press 1 ")) return line;
    }
    return "no press";
}

void expect_screen_seen_and_clicked_in_physical_pixels(DesktopAutomation& facility, InputProbe& probe, double scale) {
    RgbImage shot = facility.screenshot();
    // Fatal, because the pixel reads below rely on this size.
    ASSERT_EQ(shot.width, 1920);
    ASSERT_EQ(shot.height, 1080);
    // At scale 1.5 the logical screen is 1280 x 720, at 1.25 it is 1536 x 864.
    const int logical_width = static_cast<int>(std::lround(1920 / scale));
    const int logical_height = static_cast<int>(std::lround(1080 / scale));
    const std::pair<int, int> logical_points[] = {
        {0, 0},   {logical_width - 1, 0}, {0, logical_height - 1}, {logical_width - 1, logical_height - 1},
        {logical_width / 2, logical_height / 2}, {300, 200}, {511, 257}, {257, 511},
    };
    // At scale 1.5 logical x = 1279 starts at 1918.5, so physical column 1919 is read, the last
    // one in the image. Column 1918 would be half covered by the neighbour and could show a blend.
    for (auto [x, y] : logical_points) {
        // The first physical pixel wholly inside the logical one.
        int px = static_cast<int>(std::ceil(x * scale));
        int py = static_cast<int>(std::ceil(y * scale));
        EXPECT_EQ(text(pixel(shot, px, py)), text(window_colour(x, y))) << "logical " << x << "," << y;
    }
    // The four corners, the centre and some odd points; (7, 1001) and (1001, 7) would expose
    // swapped axes.
    const std::pair<int, int> targets[] = {{0, 0},       {1919, 1079}, {1919, 0},   {0, 1079},
                                           {960, 540},   {1235, 677},  {7, 1001},   {1001, 7}};
    for (auto [x, y] : targets) EXPECT_EQ(click_at(facility, probe, x, y), press_line(1, x, y));
}

void expect_every_kind_of_input_to_arrive(DesktopAutomation& facility, Clipboard& clipboard, InputProbe& probe) {
    // The right click, double click and long press below expect this position in their lines.
    facility.move_to(400, 300, 0.05);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> received;
        // The window reads the clipboard while later keys arrive.
        bool any_order = false;
    };
    // Mixes characters of two, three and four bytes in UTF-8, so a loss or cut in the clipboard's
    // encoding changes the text.
    const std::string pasted = "你好，Wayland！é€ 😀";
    // The number after a pressed key is the modifier state before that key took effect: Control_L
    // itself shows 0, the v pressed under it 4, and a 1 pressed under Shift arrives as exclam with
    // 1.
    const Case cases[] = {
        {"right click", [&] { facility.right_click(); }, {"press 3 400 300", "release 3 400 300"}},
        {"double click", [&] { facility.double_click(); },
         {"press 1 400 300", "release 1 400 300", "press 1 400 300", "double 1 400 300", "release 1 400 300"}},
        {"long press",
         [&] {
             facility.mouse_down();
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             // Proves that the press was delivered on its own, before the button is let go.
             EXPECT_TRUE(probe.wait_for_lines(1));
             facility.mouse_up();
         },
         {"press 1 400 300", "release 1 400 300"}},
        {"drag",
         [&] {
             // Sets the drag's starting point, which the expected press line repeats; the release
             // must carry the end point.
             facility.move_to(600, 300, 0);
             facility.drag_to(800, 450, 0.2);
         },
         {"press 1 600 300", "release 1 800 450"}},
        {"scroll", [&] { facility.scroll(500); facility.scroll(-240); },
         {"wheel up", "wheel up", "wheel up", "wheel up", "wheel down", "wheel down"}},
        {"paste and enter",
         [&] {
             clipboard.set_text(pasted);
             facility.hotkey({"ctrl", "v"});
             // As the executor waits before Enter: the paste is read meanwhile.
             EXPECT_TRUE(probe.wait_for("pasted "));
             facility.press("enter");
         },
         {"key Control_L 0", "key v 4", "pasted " + pasted, "keyup v", "keyup Control_L", "key Return 0",
          "enter " + pasted, "keyup Return"},
         true},
        {"chord", [&] { facility.hotkey({"ctrl", "b"}); },
         {"key Control_L 0", "key b 4", "keyup b", "keyup Control_L"}},
        {"capital letter names its key", [&] { facility.press("A"); }, {"key a 0", "keyup a"}},
        {"key held down", [&] {
             facility.key_down("shift");
             facility.press("1");
             facility.key_up("shift");
         },
         {"key Shift_L 0", "key exclam 1", "keyup exclam", "keyup Shift_L"}},
    };
    for (const Case& c : cases) {
        // Names the case in the failures of its checks, which would otherwise look alike.
        SCOPED_TRACE(c.name);
        probe.clear();
        c.act();
        // A timeout here needs no check of its own, as too few lines make the comparison fail.
        probe.wait_for_lines(c.received.size());
        std::vector<std::string> lines = probe.lines();
        std::vector<std::string> expected = c.received;
        // Compares the lines as a bag: the order is free, yet a lost or repeated key still fails.
        if (c.any_order) {
            std::sort(lines.begin(), lines.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace tenvik::testing
