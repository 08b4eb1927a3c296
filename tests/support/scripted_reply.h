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

}  // namespace tenvik::testing
