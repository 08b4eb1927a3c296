#pragma once

#include "platform/desktop_session.h"

namespace tenvik {

// On a Wayland desktop the program has backends for, the windows go through
// Xwayland (Qt's xcb platform) where the session has one: only an X11 window
// may keep itself on top of others and move itself, which the control
// window's dodging needs. Without Xwayland they are Wayland windows. A
// platform the user chose (QT_QPA_PLATFORM) is kept. Call before the
// QApplication is made.
void choose_window_system(const DesktopSession& session = desktop_session());

// Logs, once, what the windows cannot do on this desktop: on Wayland they
// cannot be kept out of screenshots, and without Xwayland they can neither
// stay on top nor dodge.
void announce_window_limits(const DesktopSession& session = desktop_session());

}  // namespace tenvik
