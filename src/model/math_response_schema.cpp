#include "model/step_reply.h"

namespace tenvik {

Json math_response_schema() {
    Json properties = Json::object();
    for (const char* name : {"current_status", "whether_completed", "element_info", "coordinates", "action",
                             "type_information"}) {
        properties[name] = Json{{"type", "string"}};
    }
    // The record puts no constraint on the elements: a point or a pair of points.
    properties["coordinates"] = Json{{"type", "array"}, {"items", Json::object()}};
    Json required = Json::array();
    for (const auto& [name, ignored] : properties.items()) required.push_back(name);
    return Json{{"title", "MathResponse"},
                {"type", "object"},
                {"properties", properties},
                {"required", required},
                {"additionalProperties", false}};
}

}  // namespace tenvik
