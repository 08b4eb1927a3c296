/*
 * Walks the top-level windows from the top down: whichever of the two comes first is the upper
 * one, and the lower one must still exist.
 */
#include <windows.h>

#include "support/window_stacking.h"

namespace tenvik::testing {

bool shown_above(NativeWindowHandle upper, NativeWindowHandle lower) {
    HWND upper_window = reinterpret_cast<HWND>(upper);
    HWND lower_window = reinterpret_cast<HWND>(lower);
    // Top first.
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (window == upper_window) return IsWindow(lower_window);
        if (window == lower_window) return false;
    }
    return false;
}

}  // namespace tenvik::testing
