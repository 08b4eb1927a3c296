#pragma once

#include <optional>
#include <string>

#include "report/run_ending.h"

namespace tenvik {

// Carries out one task step by step; returns how the run ended and its result
// text. A failure inside a step is logged and passed on. Without a limit the
// start-up default applies.
RunEnding carry_out_task(const std::string& user_content,
                         std::optional<long long> max_visual_model_iterations = std::nullopt);

// The same, giving the run's result text only.
std::string auto_control_computer(const std::string& user_content,
                                  std::optional<long long> max_visual_model_iterations = std::nullopt);

}  // namespace tenvik
