#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/desktop_automation.h"

namespace tenvik::testing {

// The control window of a running control_app.exe, with its widgets found
// where they are drawn: their places move with the fonts the system has (Wine
// registers them anew for a later run), so fixed offsets would hit the wrong
// widget. Points are on the screen (the primary monitor's origin).
struct ControlWindow {
    HWND handle = nullptr;
    POINT activate{};      // the window's margin, on no widget: activating gives the key field the focus
    POINT task_box{};
    POINT start_button{};
    POINT stop_button{};   // the start button's mirror image: the row's two buttons share its width
};

// Waits until the control window and the log console are shown and the start
// button is drawn; nullopt when that does not happen within the time.
std::optional<ControlWindow> wait_for_control_window(DesktopAutomation& automation, double timeout_seconds);

// A click at a point on the screen, through the product's own input.
void click_on_screen(DesktopAutomation& automation, POINT point);

// Types ASCII text key by key into what has the focus.
void type_text(DesktopAutomation& automation, const std::string& text);

}  // namespace tenvik::testing
