#pragma once

#include "platform/desktop_automation.h"

namespace tenvik::win {

// The whole virtual screen (every monitor) through GDI, as RGB.
RgbImage capture_virtual_screen();

}  // namespace tenvik::win
