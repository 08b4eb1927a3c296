#pragma once

#include <string>

#include "common/json.h"

namespace tenvik::testing {

// A fake model server answer whose content is a step reply in a ```json
// fence, as models write them.
inline Json scripted_step(const std::string& status, const std::string& completed, const Json& coordinates,
                          const std::string& action = "click", const std::string& type_information = "") {
    Json reply{{"current_status", status},   {"whether_completed", completed}, {"element_info", "目标"},
               {"coordinates", coordinates}, {"action", action},               {"type_information", type_information}};
    return Json{{"content", "```json\n" + reply.dump() + "\n```"}};
}

// The path of a program built from src/ (e.g. "agent/vl_model_test_doubao2").
inline std::string built_program(const std::string& relative) {
    const char* binary_dir = std::getenv("TENVIK_BINARY_DIR");
    return std::string(binary_dir ? binary_dir : ".") + "/src/" + relative;
}

}  // namespace tenvik::testing
