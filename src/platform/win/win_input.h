#pragma once

#include <vector>

#include "platform/screen_types.h"
#include "platform/win/win_key_codes.h"

namespace tenvik::win {

// Synthetic input through SendInput. Points are screenshot pixels: (0, 0) is
// the virtual screen's top left corner. Failures throw with the system's message.

enum class MouseButton { Left, Right };

ScreenPoint pointer_position();
// Absolute over the virtual desktop.
void place_pointer(ScreenPoint point);
// Button events carry the point they are meant for: a move sent on its own
// can be overtaken (under Wine, by a late pointer event of an earlier move),
// and a press must never land where the pointer was before.
void send_button(MouseButton button, bool down, ScreenPoint at);
void send_clicks(MouseButton button, int count, ScreenPoint at);
// 120 units make one wheel notch; positive scrolls up.
void send_wheel(int amount);
// All keys in one injection, in the given order.
void send_keys(const std::vector<KeyCode>& keys, bool down);

}  // namespace tenvik::win
