#pragma once

#include <functional>

namespace tenvik {

// How far (in screen pixels, on either axis) the pointer may be from where
// the run's own last move left it before the user counts as having taken it.
constexpr int kHandsOffTolerance = 5;

// What an entry does while a run is paused: it returns when the user goes on,
// throws StopRequested when the user ends the run, and throws another failure
// when nobody can answer.
using PauseHandler = std::function<void()>;

// Replaces the handler; an empty function restores the console's.
void set_pause_handler(PauseHandler handler);

// Right after a step's screenshot: while the run has not moved the pointer,
// its place now is what the step's check compares with, so that a user who
// takes the mouse during the model's answer is noticed in the first step too.
void note_hands_off_reference();

// Hands off: when it is on for the run and the user has moved the pointer
// away from where the run's own last move left it (or from the place noted
// at the screenshot), logs why, waits through
// the pause handler and returns true: the step then acts no further, and the
// run goes on with a fresh screenshot. False when the run may act.
bool pause_if_user_moved_pointer();

}  // namespace tenvik
