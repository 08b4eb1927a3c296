/*
 * Finds the control window's widgets by looking at a screenshot and turns them into points a test
 * can click. wait_for_control_window polls until both windows exist and locate_widgets recognises
 * the start button; click_on_screen can then be given the points found. Two coordinate systems
 * meet here: window positions count from the primary monitor's origin, while screenshot pixels and
 * the arguments of move_to count from the virtual screen's top left corner.
 */
#include "support/win/control_window_driver.h"

#include <algorithm>

#include "platform/win/utf16.h"
#include "support/wait_until.h"

namespace tenvik::testing {

namespace {

HWND find_window(const std::string& title) { return FindWindowW(nullptr, widen(title).c_str()); }

bool saturated_blue(const RgbImage& shot, int x, int y) {
    // Three bytes a pixel, red first. (20, 110, 250) passes, with 250 > 150 and 250 - 20 > 100;
    // white fails, its difference being 0.
    const unsigned char* pixel = &shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 3];
    return pixel[2] > 150 && pixel[2] - pixel[0] > 100;
}

// The start button is the only tall run of saturated blue down the window's
// left side (placeholder text and borders are shorter or paler). The task box
// has a fixed height of 120 and sits one layout spacing (8) above the buttons.
std::optional<ControlWindow> locate_widgets(HWND window, const RgbImage& shot) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // With a second monitor 1920 pixels wide on the left, SM_XVIRTUALSCREEN is -1920, and a window
    // at x 100 is probed at column 100 + 30 + 1920 = 2050.
    int column = origin.x + 30 - GetSystemMetrics(SM_XVIRTUALSCREEN);
    int top = origin.y - GetSystemMetrics(SM_YVIRTUALSCREEN);
    if (column < 0 || column >= shot.width) return std::nullopt;
    int best_start = 0, best_length = 0;
    for (int y = std::max(top, 0), run = 0; y < std::min(top + static_cast<int>(client.bottom), shot.height); ++y) {
        run = saturated_blue(shot, column, y) ? run + 1 : 0;
        // A run from y 400 to 431 has length 32 at its last row, so its start is 431 - 32 + 1 =
        // 400.
        if (run > best_length) best_length = run, best_start = y - run + 1;
    }
    // Too short a run counts as no button yet, and the caller polls again.
    if (best_length < 25) return std::nullopt;
    int button_top = best_start - top;
    int button_middle = origin.y + button_top + best_length / 2;
    return ControlWindow{window,
                         {origin.x + 5, origin.y + 5},
                         {origin.x + client.right / 2, origin.y + button_top - 8 - 60},
                         {origin.x + 60, button_middle},
                         {origin.x + client.right - 60, button_middle}};
}

}  // namespace

std::optional<ControlWindow> wait_for_control_window(DesktopAutomation& automation, double timeout_seconds) {
    std::optional<ControlWindow> found;
    wait_until(
        [&] {
            HWND window = find_window("Tenvik电脑");
            if (!window || !find_window("后台日志")) return false;
            found = locate_widgets(window, automation.screenshot());
            return found.has_value();
        },
        timeout_seconds);
    return found;
}

void click_on_screen(DesktopAutomation& automation, POINT point) {
    automation.move_to(point.x - GetSystemMetrics(SM_XVIRTUALSCREEN), point.y - GetSystemMetrics(SM_YVIRTUALSCREEN), 0);
    automation.click();
}

void type_text(DesktopAutomation& automation, const std::string& text) {
    for (char character : text) automation.press(std::string(1, character));
}

}  // namespace tenvik::testing
