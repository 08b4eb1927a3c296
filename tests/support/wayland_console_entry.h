#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"

namespace tenvik::testing {

// What the console entry's tests on a headless Wayland desktop share: a
// 1920 x 1080 main monitor showing the Wayland-native input window.

// The normalised coordinate of a physical pixel of the 1920 x 1080 screen.
Json at(double x, double y);

// The input window's line: "<kind> <button> <x> <y>".
std::string input_line(const std::string& kind, int button, int x, int y);

long count_lines(const std::vector<std::string>& lines, const std::string& wanted);
long count_starting(const std::vector<std::string>& lines, const std::string& prefix);

// Starts the console entry in `work` on a task, against the fake model
// server, with the built-in settings (`defaults`, which the settings
// library holds) but screenshots unshrunk so that their pixels can be
// checked; `adjust` changes the settings further.
std::unique_ptr<ProgramRun> start_console_entry(const TemporaryDirectory& work, const FakeChatServer& server,
                                                const Json& defaults, const std::function<void(Json&)>& adjust = {});

// A task of every action a step reply may name, and a check that each
// arrived in the input window where it was meant, once.
Json every_action_script();
void expect_every_action_arrived(InputProbe& probe);

// A task of two clicks, one near a corner, and a check that both landed on
// the physical pixel meant.
Json two_clicks_script();
void expect_two_clicks_landed(InputProbe& probe);

// The first screenshot the model was sent shows the window's own pixels, in
// physical pixels at the desktop's scale.
void expect_window_in_first_screenshot(const FakeChatServer& server, double scale);

}  // namespace tenvik::testing
