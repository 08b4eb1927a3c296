#pragma once

namespace tenvik {

// Starts noting which window the user works in, so that a run started from
// the window can give the focus back to it; before the first window shows.
// A failure is logged and costs only that.
void follow_the_users_window();

// Tells the platform which windows are the program's own: every top-level
// window the program shows now (the control window, the log console, a
// message box), so that a run's input never goes into them.
void register_own_windows();

// While a run is active the program's windows take no keyboard focus when
// clicked or shown: the keys the run presses keep going to the window it
// works in. Buttons, the log view and its scroll bar still answer the mouse.
void let_own_windows_take_focus(bool take);

}  // namespace tenvik
