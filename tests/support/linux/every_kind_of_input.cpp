/*
 * Puts an automation facility through a table of gestures and compares the lines the probe's
 * window reported with the exact lines expected, case by case. The cases share one window and one
 * pointer and run in table order, so a case starts where the last one left the pointer. The
 * clipboard is written in the paste case and read back through the window.
 */
#include "support/every_kind_of_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tenvik::testing {

void expect_every_kind_of_input_to_arrive(DesktopAutomation& facility, Clipboard& clipboard, InputProbe& probe) {
    // The first three cases press where this leaves the pointer; the drag then moves it away for
    // good, so a new case that reports a position has to stand before it or move first.
    facility.move_to(400, 300, 0.05);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> received;
        // The window reads the clipboard while later keys arrive.
        bool any_order = false;
    };
    const std::string pasted = "你好，Wayland！é€ 😀";
    // Lines are compared exactly, counts included: scroll(500) must give four notches up and
    // scroll(-240) two down.
    const Case cases[] = {
        {"right click", [&] { facility.right_click(); }, {"press 3 400 300", "release 3 400 300"}},
        {"double click", [&] { facility.double_click(); },
         {"press 1 400 300", "release 1 400 300", "press 1 400 300", "double 1 400 300", "release 1 400 300"}},
        {"long press",
         [&] {
             facility.mouse_down();
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             // The press has to be seen while the button is still held, not together with its
             // release.
             EXPECT_TRUE(probe.wait_for_lines(1));
             facility.mouse_up();
         },
         {"press 1 400 300", "release 1 400 300"}},
        {"drag",
         [&] {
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
        SCOPED_TRACE(c.name);
        probe.clear();
        c.act();
        // The result is ignored on purpose: after a timeout the comparison below fails and prints
        // what did arrive.
        probe.wait_for_lines(c.received.size());
        std::vector<std::string> lines = probe.lines();
        std::vector<std::string> expected = c.received;
        // Sorting both sides drops the order but still catches a missing or doubled line.
        if (c.any_order) {
            std::sort(lines.begin(), lines.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace tenvik::testing
