#pragma once

#include <optional>

#include "common/json.h"

namespace tenvik {

// The six members of one step reply, as read from a decoded reply. A present
// member keeps its value whatever its kind; an absent one takes its default.
struct MathResponse {
    Json current_status;
    Json whether_completed;
    Json element_info;
    Json coordinates;
    Json action;
    Json type_information;
};

// The structured response format for the model service: a JSON schema of an
// object with the six required members, coordinates an array, the rest strings.
Json math_response_schema();

// Reads the six members. Throws with a clear text when the decoded reply is
// not an object (or nothing was decoded).
MathResponse read_step_reply(const std::optional<Json>& decoded);

}  // namespace tenvik
