#pragma once

// The pointer on the current DISPLAY, seen and moved from a connection of the
// test's own, as the user would (support/x11/x11_pointer.cpp).
#include "support/user_hands.h"
