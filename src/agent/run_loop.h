#pragma once

#include <optional>
#include <string>

namespace tenvik {

// Carries out one task step by step; returns the run's result text. A failure
// inside a step is logged and passed on. Without a limit the start-up default applies.
std::string auto_control_computer(const std::string& user_content,
                                  std::optional<long long> max_visual_model_iterations = std::nullopt);

}  // namespace tenvik
