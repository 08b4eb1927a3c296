#pragma once

#include "platform/screen_types.h"

namespace tenvik::win {

// The whole virtual screen (every monitor) through GDI, as RGB.
RgbImage capture_virtual_screen();

}  // namespace tenvik::win
