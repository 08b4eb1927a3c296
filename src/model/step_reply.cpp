/*
 * Turns a decoded reply into a MathResponse, refusing anything but an object and filling in
 * defaults for absent members. Member kinds are not checked here, so users of the result must do
 * so.
 */
#include "model/step_reply.h"

#include <stdexcept>
#include <string>

namespace tenvik {

namespace {

// A present member keeps its value whatever its kind, null included.
Json member_or(const Json& reply, const char* name, Json absent_value) {
    auto found = reply.find(name);
    return found != reply.end() ? *found : absent_value;
}

std::string kind_name(const std::optional<Json>& decoded) {
    return decoded ? decoded->type_name() : "nothing";
}

}  // namespace

MathResponse read_step_reply(const std::optional<Json>& decoded) {
    if (!decoded || !decoded->is_object()) {
        throw std::runtime_error("模型回复不是JSON对象，无法读取步骤回复（得到: " + kind_name(decoded) + "）");
    }
    const Json& reply = *decoded;
    // The values are matched to the struct's fields by position. All are Json, so a swapped pair
    // would still compile.
    return MathResponse{
        member_or(reply, "current_status", "未知状态"),
        member_or(reply, "whether_completed", "difficult"),
        member_or(reply, "element_info", "未知元素"),
        member_or(reply, "coordinates", Json::array({0, 0})),
        member_or(reply, "action", "未知操作"),
        member_or(reply, "type_information", ""),
    };
}

}  // namespace tenvik
