#pragma once

// The screen module: capture, coordinate mapping and target marking.
#include "screen/coordinate_mapping.h"
#include "screen/screen_capture.h"
#include "screen/target_marking.h"
