#pragma once

#include <string>

#include "common/json.h"

namespace tenvik {

// How the structured reply is asked for.
enum class ResponseFormatKind { json_schema, json_object, none };

// Which optional members a request carries, for servers that refuse some.
struct RequestForm {
    ResponseFormatKind response_format = ResponseFormatKind::json_schema;
    bool send_thinking = true;

    bool operator==(const RequestForm&) const = default;
};

// The form set by api_config.response_format ("json_schema", "json_object"
// or "none") and api_config.send_thinking (true or false) of the given
// section; absent keys keep the defaults. Throws a text naming the key when
// a value is not one of these.
RequestForm request_form_from(const Json& api_section);

// The setting's name for the kind.
std::string response_format_name(ResponseFormatKind kind);

}  // namespace tenvik
