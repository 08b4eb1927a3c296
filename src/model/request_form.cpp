/*
 * Reads the request settings from a configuration section and maps response format kinds to their
 * names and back. Both directions go through one table, so the accepted spellings and the reported
 * names cannot drift apart.
 */
#include "model/request_form.h"

#include <stdexcept>

#include "common/text_form.h"

namespace tenvik {

namespace {

// A new kind needs a row in the table below, or it can neither be configured nor named.
struct FormatName {
    ResponseFormatKind kind;
    const char* name;
};
constexpr FormatName kFormatNames[] = {
    {ResponseFormatKind::json_schema, "json_schema"},
    {ResponseFormatKind::json_object, "json_object"},
    {ResponseFormatKind::none, "none"},
};

}  // namespace

RequestForm request_form_from(const Json& api_section) {
    RequestForm form;
    auto format = api_section.find("response_format");
    if (format != api_section.end()) {
        const FormatName* match = nullptr;
        for (const FormatName& candidate : kFormatNames) {
            // The kind is tested before the text is fetched, so a number or null matches nothing
            // and reaches the error below with its value shown.
            if (format->is_string() && format->get<std::string>() == candidate.name) match = &candidate;
        }
        if (!match) {
            throw std::runtime_error("配置文件的 api_config.response_format 必须是 json_schema、json_object 或 none，当前为 " +
                                     to_text_form(*format));
        }
        form.response_format = match->kind;
    }
    auto thinking = api_section.find("send_thinking");
    if (thinking != api_section.end()) {
        if (!thinking->is_boolean()) {
            throw std::runtime_error("配置文件的 api_config.send_thinking 必须是 true 或 false，当前为 " +
                                     to_text_form(*thinking));
        }
        form.send_thinking = thinking->get<bool>();
    }
    return form;
}

std::string response_format_name(ResponseFormatKind kind) {
    for (const FormatName& candidate : kFormatNames) {
        if (candidate.kind == kind) return candidate.name;
    }
    // Reached only for a kind without a table row.
    throw std::logic_error("unknown response format");
}

}  // namespace tenvik
